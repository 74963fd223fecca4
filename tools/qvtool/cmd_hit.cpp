// qvtool hit: the elements under a document point, topmost first (each after its descendants),
// one TAG[#ID] a line ("#text" for text), then the character boundary nearest the point in the
// text run under it ("char N", 1-based) or "char none".
#include <string>

#include "layout/document.h"
#include "layout/text_element.h"
#include "markup/node_list.h"
#include "painted_document.h"
#include "qvtool.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace {

int RunHit(const qvtool::Args& args) {
  std::vector<std::string> pos;
  int32_t w = 800;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--width" && i + 1 < args.size())
      w = qvtool::ParseWidth(args[++i]);
    else
      pos.push_back(args[i]);
  }
  if (pos.size() != 3) throw qvtool::UsageError("usage: hit FILE X Y [--width W]");
  const float x = qvtool::ParseCoordinate(pos[1]), y = qvtool::ParseCoordinate(pos[2]);
  auto doc = qvtool::PaintedDocument(pos[0], w);
  qv::TRef<qv::IHtNodeList> list = doc->ElementsFromPoint(x, y);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    auto* e = qv::AsElement(list->GetNode(i));
    if (!e) continue;
    qv::String line = e->IsText() ? qv::String(u"#text") : e->Tag();
    if (qv::String id = e->GetAttribute(u"id"); !id.empty()) line += u"#" + id;
    qvtool::PrintLine(line);
  }
  qv::THtLineBlock* run = nullptr;
  doc->GetLineBlockAt(x, y, qv::String(), qv::String(), run);
  if (run && run->E && run->E->IsText())
    qvtool::PrintLine(u"char " + rtl::IntToStr(static_cast<qv::TTextElement*>(run->E)->NearestSpace(x, y, run)));
  else
    qvtool::PrintLine(u"char none");
  return 0;
}

}  // namespace

QVTOOL_COMMAND("hit",
               "FILE X Y [--width W]: the elements under the document point, topmost first, one "
               "TAG[#ID] a line, then the nearest character boundary of the text run under it "
               "(char N, 1-based) or char none",
               RunHit);
