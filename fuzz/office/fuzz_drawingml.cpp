// Fuzz target of the DrawingML shapes: the input becomes a custom geometry or a preset with a
// document adjust list, drawn with TOOShape.AsSVG, or the content of a spreadsheet shape
// (xdr:sp) drawn by the shape renderer, each of its paragraphs also written alone. The first
// byte picks the form (and, for a preset, which one); the rest is the XML text. The svg must
// parse as XML with an svg root and carry no number that is not finite; the shape's and the
// paragraphs' HTML must nest properly. An unknown formula operator, and a geometry whose text
// does not read back, are the failures the drawing may raise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "html_check.h"
#include "office/drawing/mso_shape.h"
#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_renderer.h"
#include "office/drawing/shape_library.h"
#include "office/office_exceptions.h"
#include "office/oo_document.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

void Check(const String& SVG) {
  THtXMLNode Tree(SVG);
  if (Tree.Tag() != u"svg") std::abort();
  for (const char16_t* bad : {u"nan", u"inf", u"NaN", u"INF"})
    for (int32_t i = 0; i < Tree.GetCount(); ++i)
      if (Tree.GetNode(i)->Tag() == u"path" && Tree.GetNode(i)->GetAttribute(u"d").find(bad) != String::npos) std::abort();
}

void DrawShape(const THtXMLNode* Parsed) {
  static TOODocument doc;
  TXLSXShape shape(&doc);
  shape.Node = const_cast<THtXMLNode*>(Parsed);
  int32_t counter = 0;
  CheckHTML(ShapeToHTML(&shape, true, nullptr, counter, true, 3, 4));
  if (THtXMLNode* body = shape.NodebyName(u"xdr:txBody")) {
    int32_t n = 0;
    for (int32_t i = 0; i < body->GetCount(); ++i)
      if (THtXMLNode* p = body->GetNode(i); p && p->Tag() == u"a:p")
        CheckHTML(shape.ParagraphAsHTML(p, nullptr, ++n, nullptr));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartShapeLibrary(), GetShapeLibrary() != nullptr);
  (void)started;
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t mode = data[0];
  const String text = rtl::UTF8ToUTF16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const float w = float((mode >> 4) * 37 + 1), h = float((mode & 15) * 23 + 1);
  // The callers hand over elements of parsed documents: text that does not parse is no input.
  const bool shapeMode = (mode & 3) == 3;
  std::unique_ptr<THtXMLNode> parsed;
  try {
    if (shapeMode)
      parsed = std::make_unique<THtXMLNode>(u"<xdr:sp>" + text + u"</xdr:sp>");
    else
      parsed = std::make_unique<THtXMLNode>((mode & 1 ? u"<a:custGeom>" : u"<a:avLst>") + text +
                                            (mode & 1 ? u"</a:custGeom>" : u"</a:avLst>"));
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    int32_t counter = 0;
    if (shapeMode) {
      DrawShape(parsed.get());
    } else if (mode & 1) {
      TOOShape s(parsed->Code(), u"a:");
      Check(s.AsSVG(0, 0, w, h, u"#336699", u"#000000", u"1px", counter, 0, 0, 0, 0, String(), String(), mode % 5));
    } else {
      const THtXMLNode* root = GetShapeLibrary()->Root();
      const THtXMLNode* def = root->GetNode((mode >> 1) % root->GetCount());
      if (def->Tag().empty()) return 0;
      TOOShape s(def->Code(), String());
      s.AdjustValues = parsed.get();
      Check(s.AsSVG(0, 0, w, h, u"data:image/png;base64,AA", u"red", u"2px", counter, 100, -50, 3, 0, String(),
                    u"<div>t</div>", mode % 5));
    }
  } catch (const EHtOfficeException&) {
  } catch (const EHtXML&) {
    // The geometry is handed over as the text of its parsed element, and a tag name the XML
    // reader took in (one holding a "/") does not read back: the callers leave such a shape out.
  }
  return 0;
}
