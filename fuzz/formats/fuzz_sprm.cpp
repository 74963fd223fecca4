// Fuzzes the property converters of the binary Word reader: the input is read as one grpprl,
// then handed to the character, paragraph and frame converters and, sprm by sprm, to the row
// routines on a fixed table row of three cells, which is then laid out.
#include <cstdint>
#include <memory>

#include "formats/word/doc_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  qv::TWordDocument d;
  d.Fonts.push_back({u"Arial", u""});
  qv::TWordStyleItem style;
  style.Sprms.Properties.push_back({0x4A30, {0, 0}});  // a style naming itself
  d.StyleSheet.Styles.push_back(style);
  qv::TWordPropertyList list;
  int64_t pos = 0;
  qv::TWordPropertyList::Read(list, qv::TWordBytes(data, int64_t(size)), pos, int64_t(size), false);
  d.StyleSheet.Styles[0].Sprms.Properties.insert(d.StyleSheet.Styles[0].Sprms.Properties.end(),
                                                  list.Properties.begin(), list.Properties.end());
  qv::TCSSStyleSet css;
  d.CharacterCSS(list, css);
  d.ParagraphCSS(list, false);
  d.ParagraphCSS(list, true);
  d.FrameCSS(list);

  d.Root = std::make_unique<qv::THtmlNode>();
  d.Root->Parse(u"<table><tr><td></td><td></td><td></td></tr><tr><td></td></tr></table>");
  auto* table = static_cast<qv::THtmlNode*>(d.Root->NodebyName(u"table"));
  d.CurrentNode = static_cast<qv::THtmlNode*>(table->GetNode(0));
  for (const qv::TWordProperty& p : list.Properties) {
    if (p.Op == 0xD608) d.ApplyTableDefinition(p);
    if (p.Op == 0xD613) d.ApplyTableBorders(p);
    if (p.Op >= 0xD61A && p.Op <= 0xD61D) d.ApplyCellBorderColors(p, u"top");
    if (p.Op == 0xD609) d.ApplyCellShading80(p);
    if (p.Op == 0xD612) d.ApplyCellShading(p);
  }
  d.CurrentNode = static_cast<qv::THtmlNode*>(table->GetNode(1));
  for (const qv::TWordProperty& p : list.Properties)
    if (p.Op == 0xD608) d.ApplyTableDefinition(p);
  d.LayoutTable(table);
  d.Root->InnerHTML();
  return 0;
}
