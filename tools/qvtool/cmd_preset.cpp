// qvtool preset NAME [--width W] [--height H] [--fill COLOUR] [--stroke COLOUR] [--adjust NAME=VALUE]...:
// the "oo-shape" svg of one preset shape of the built-in library, drawn at W x H pixels (100 x
// 100 by default), filled with COLOUR (none when empty) and stroked 1px with the stroke colour
// (none by default). Used by the fidelity script that compares the presets with another
// renderer.
#include <cstdio>
#include <cstdlib>

#include "markup/attributes.h"
#include "markup/xml_node.h"
#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "office/office_exceptions.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

using namespace qv;

int RunPreset(const qvtool::Args& args) {
  std::string name, fill = "#4472C4", stroke;
  float w = 100, h = 100;
  String adjust = u"<a:avLst>";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size()) {
      w = float(std::atof(args[++i].c_str()));
    } else if (args[i] == "--height" && i + 1 < args.size()) {
      h = float(std::atof(args[++i].c_str()));
    } else if (args[i] == "--fill" && i + 1 < args.size()) {
      fill = args[++i];
    } else if (args[i] == "--stroke" && i + 1 < args.size()) {
      stroke = args[++i];
    } else if (args[i] == "--adjust" && i + 1 < args.size()) {
      const std::string a = args[++i];
      const size_t eq = a.find('=');
      if (eq == std::string::npos) throw qvtool::UsageError("--adjust takes NAME=VALUE");
      adjust += u"<a:gd name=\"" + EscapeXMLAttributeValue(rtl::UTF8ToUTF16(a.substr(0, eq))) + u"\" fmla=\"val " +
                EscapeXMLAttributeValue(rtl::UTF8ToUTF16(a.substr(eq + 1))) + u"\"/>";
    } else if (name.empty()) {
      name = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument " + args[i]);
    }
  }
  if (name.empty()) throw qvtool::UsageError("usage: preset NAME [--width W] [--height H] [--fill C] [--stroke C]");
  StartShapeLibrary();
  const THtXMLNode* def = GetShapeLibrary()->ShapeDefinition(rtl::UTF8ToUTF16(name));
  if (!def) {
    std::fprintf(stderr, "qvtool preset: unknown preset %s\n", name.c_str());
    return 1;
  }
  THtXMLNode adjustList(adjust + u"</a:avLst>");
  TOOShape shape(def->Code(), String());
  shape.AdjustValues = &adjustList;
  int32_t counter = 0;
  const String svg = shape.AsSVG(0, 0, w, h, rtl::UTF8ToUTF16(fill), rtl::UTF8ToUTF16(stroke), u"1px", counter, 0, 0, 0,
                                 0, String(), String(), 0);
  std::fputs(rtl::UTF16ToUTF8(svg).c_str(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace

QVTOOL_COMMAND("preset",
               "NAME [--width W] [--height H] [--fill COLOUR] [--stroke COLOUR] [--adjust NAME=VALUE]...: the svg "
               "of one preset shape of the built-in library at W x H pixels",
               RunPreset);
