/*
 * Maps PostScript glyph names to Unicode by trying, for each name component, the loaded list first
 * and the uniXXXX and uXXXX spellings second. NameToUnicode walks the components and GlyphCode
 * stops at the first; both cut the name at its first full stop. The records come in through
 * AddGlyphName, which passes ownership to the list.
 */
#include "fonts/glyph_names.h"

#include "fonts/font_stream.h"
#include "fonts/font_unit.h"
#include "foundation/number_routines.h"

namespace qv {

TAdobeGlyphList::TAdobeGlyphList(int32_t ACapacity)
    : THtObjectDictionary(ACapacity, true, FieldOffset(&TGlyphNameRec::Name)) {}

const TGlyphNameRec* TAdobeGlyphList::FindName(StringView Name) const {
  TObject* obj = nullptr;
  if (!TryGetValue(Name, obj)) return nullptr;
  // The cast relies on the list holding nothing but TGlyphNameRec objects, which is what
  // AddGlyphName adds.
  return static_cast<const TGlyphNameRec*>(obj);
}

bool TAdobeGlyphList::TryGetCode(StringView Name, uint16_t& Code) const {
  const TGlyphNameRec* r = FindName(Name);
  if (!r) return false;
  Code = r->Code;
  return true;
}

static bool IsHexDigit(Char C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'F') || (C >= u'a' && C <= u'f');
}

// One hexadecimal digit after the prefix is enough to match; the rest of the name is not checked
// here.
static bool IsUniName(StringView C) {
  return C.size() > 3 && C[0] == u'u' && C[1] == u'n' && C[2] == u'i' && IsHexDigit(C[3]);
}

static bool IsUName(StringView C) { return C.size() > 2 && C[0] == u'u' && IsHexDigit(C[1]); }

// The part of a glyph name before its first full stop.
static StringView CountedPart(StringView Name) {
  size_t dot = Name.find(u'.');
  return dot == StringView::npos ? Name : Name.substr(0, dot);
}

void TAdobeGlyphList::NameToUnicode(StringView Name, int32_t& Unicode, String& Text) const {
  Unicode = 0;
  Text.clear();
  if (Name.empty()) return;
  StringView part = CountedPart(Name);
  String units;
  auto add = [&](uint32_t u) {
    if (units.size() < 4) units.push_back(Char(u));
  };
  size_t pos = 0;
  bool last = false;
  while (!last && units.size() < 4) {
    // A blank separates components when no underscore remains from pos on.
    size_t end = part.find(u'_', pos);
    size_t next;
    if (end == StringView::npos) end = part.find(u' ', pos);
    if (end == StringView::npos) {
      end = part.size();
      last = true;
      next = end;
    } else {
      next = end + 1;
    }
    StringView comp = part.substr(pos, end - pos);
    pos = next;
    uint16_t code;
    if (TryGetCode(comp, code)) {
      add(code);
    } else if (IsUniName(comp)) {
      // Each group of four digits is one unit: uni00410042 gives 0x0041 and 0x0042.
      for (size_t i = 3; i < comp.size() && units.size() < 4; i += 4) add(uint32_t(HexToInt(comp.substr(i, 4))));
    } else if (IsUName(comp)) {
      uint32_t v = uint32_t(HexToInt(comp.substr(1)));
      if (v > 0xFFFF) {
        // Splits a value above 0xFFFF into a surrogate pair; 0xD7C0 is 0xD800 less the 0x40 that
        // 0x10000 >> 10 contributes. For u1F600 this gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        add(0xD7C0 + (v >> 10));
        add(0xDC00 + (v & 0x3FF));
      } else {
        add(v);
      }
    } else {
      // An unknown component keeps its place as a zero unit.
      add(0);
    }
  }
  if (units.empty()) return;
  Unicode = units[0];
  if (units.size() > 1) Text = units;
}

uint16_t TAdobeGlyphList::GlyphCode(StringView Name) const {
  StringView part = CountedPart(Name);
  size_t end = part.find(u'_');
  if (end == StringView::npos) end = part.find(u' ');
  StringView comp = end == StringView::npos ? part : part.substr(0, end);
  uint16_t code;
  if (TryGetCode(comp, code)) return code;
  if (IsUniName(comp)) return uint16_t(HexToInt(comp.substr(3, 4)));
  if (IsUName(comp)) return uint16_t(HexToInt(comp.substr(1)));
  return 0;
}

void AddGlyphName(TAdobeGlyphList& List, const String& Name, uint16_t Code) {
  List.AddObject(new TGlyphNameRec(Name, Code));
}

const TAdobeGlyphList& GlyphList() { return *FontData().GlyphList; }

}  // namespace qv
