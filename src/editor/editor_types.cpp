/*
 * Converts editor options between set, bit value and name, tests tag and file names, and answers
 * questions about an element by walking up its parents. The option functions use the enum's
 * ordinal both as bit position and as index into one name table, so enum and table must keep the
 * same order.
 */
#include "editor/editor_types.h"

#include "foundation/geometry_colour.h"
#include "layout/document.h"
#include "layout/element.h"

namespace qv {

namespace {
// A name left out would still compile and leave a null pointer in the last entry.
const char16_t* const kOptionNames[EditorOptionCount] = {
    u"eoCaretVisible", u"eoSelectionDisabled", u"eoAnimateCaret", u"eoEmbedDroppedImages", u"eoEmbedPastedImages",
    u"eoEmbedPastedStyles", u"eoClearPastedFormatting", u"eoProportionalImageResize", u"eoAddColMarks",
    u"eoAddRowMarks", u"eoUrlDetection", u"eoEnterSoftBreak", u"eoSelectionToolbar", u"eoHighlightCurrentBlock",
    u"eoPasteTextAsPara", u"eoPasteTextBlockAsPara", u"eoContextToolbar", u"eoDisableBlockJoinOnPaste"};
}  // namespace

// 13061 is 8192 + 4096 + 512 + 256 + 4 + 1, so it gives the options with ordinals 0, 2, 8, 9, 12
// and 13.
THtEditorOptions EditorOptionsFromBits(uint32_t Bits) {
  THtEditorOptions o;
  for (int32_t i = 0; i < EditorOptionCount; ++i)
    if (Bits & (1u << i)) o.Include(THtEditorOption(i));
  return o;
}

uint32_t EditorOptionsToBits(const THtEditorOptions& O) {
  uint32_t bits = 0;
  for (int32_t i = 0; i < EditorOptionCount; ++i)
    if (O.Contains(THtEditorOption(i))) bits |= 1u << i;
  return bits;
}

// O is left untouched when no name matches.
bool EditorOptionByName(const String& Name, THtEditorOption& O) {
  for (int32_t i = 0; i < EditorOptionCount; ++i)
    if (Name == kOptionNames[i]) {
      O = THtEditorOption(i);
      return true;
    }
  return false;
}

String EditorOptionName(THtEditorOption O) {
  // The enum's byte can hold values past the table; they give an empty name.
  return int32_t(O) < EditorOptionCount ? String(kOptionNames[O]) : String();
}

bool IsPlainTagName(const String& Tag) {
  if (Tag.empty() || Tag.size() > 64) return false;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(Tag[0])) return false;
  for (char16_t c : Tag)
    if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'-') return false;
  return true;
}

bool IsImageFileName(const String& FileName) {
  const size_t dot = FileName.rfind(u'.');
  if (dot == String::npos) return false;
  // Taken from the last dot, so "a.b.PNG" is tested as ".png".
  String ext = FileName.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return ext == u".jpg" || ext == u".jpeg" || ext == u".bmp" || ext == u".png" || ext == u".gif" || ext == u".wmf";
}

uint32_t BackgroundUnder(TElement* E) {
  THtDocument* doc = E ? E->Document : nullptr;
  for (TElement* e = E; e && e != doc; e = e->GetParent()) {
    if (e->IsText()) continue;
    const uint32_t c = e->BackgroundColor();
    // A fully transparent colour lets the parent's show. 0x1FFFFFFF has a non-zero alpha byte and
    // would pass the first test, so it is excluded by value.
    if ((c >> 24) != 0 && c != 0x1FFFFFFFu) return c;
  }
  return doc ? doc->DefaultBackgroundColor : 0xFFFFFFFFu;
}

uint32_t CaretColorOver(uint32_t Background) {
  return ColorToHSB(Background).Brightness < 50 ? 0xFFFFFFFFu : 0xFF000000u;
}

TElement* NearestCell(TElement* E) {
  // From a cell of a nested table this reaches the cell around that table.
  for (TElement* e = E ? E->GetParent() : nullptr; e; e = e->GetParent())
    if (e->Tag() == u"td" || e->Tag() == u"th") return e;
  return nullptr;
}

bool InSubtree(const TElement* E, const TElement* Root) {
  for (const TElement* e = E; e; e = e->GetParent())
    if (e == Root) return true;
  return false;
}

}  // namespace qv
