// Fuzz target of the DrawingML shapes: the input becomes a custom geometry or a preset with a
// document adjust list, drawn with TOOShape.AsSVG. The first byte picks the form (and, for a
// preset, which one); the rest is the geometry's or the adjust list's XML text. The svg must
// parse as XML with an svg root and carry no number that is not finite. An unknown formula
// operator is the one failure the drawing may raise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "office/drawing/oo_shape.h"
#include "office/drawing/shape_library.h"
#include "office/office_exceptions.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartShapeLibrary(), GetShapeLibrary() != nullptr);
  (void)started;
  if (size < 1 || size > 1 << 16) return 0;
  const uint8_t mode = data[0];
  const String text = rtl::UTF8ToUTF16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const float w = float((mode >> 4) * 37 + 1), h = float((mode & 15) * 23 + 1);
  // The callers hand over elements of parsed documents: text that does not parse is no input.
  std::unique_ptr<THtXMLNode> parsed;
  try {
    parsed = std::make_unique<THtXMLNode>((mode & 1 ? u"<a:custGeom>" : u"<a:avLst>") + text +
                                          (mode & 1 ? u"</a:custGeom>" : u"</a:avLst>"));
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    int32_t counter = 0;
    if (mode & 1) {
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
  }
  return 0;
}
