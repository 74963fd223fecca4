// The glyph-name dictionary: PostScript glyph names to Unicode values, built once from the
// glyph list resource, with the lookups the font programs and the PDF importer use.
#pragma once

#include <cstdint>

#include "foundation/robin_hood_dictionary.h"
#include "rtl/strings.h"

namespace qv {

class TGlyphNameRec : public TObject {
 public:
  TGlyphNameRec(String AName, uint16_t ACode) : Name(std::move(AName)), Code(ACode) {}
  String Name;
  uint16_t Code = 0;
};

// An owning hash table of TGlyphNameRec keyed by Name; names compare exactly (A and a are
// different entries). Adding a present name replaces its entry.
class TAdobeGlyphList : public THtObjectDictionary {
 public:
  explicit TAdobeGlyphList(int32_t ACapacity = 65535);

  // The record of Name, or null.
  const TGlyphNameRec* FindName(StringView Name) const;
  // True and the listed value of Name.
  bool TryGetCode(StringView Name, uint16_t& Code) const;

  // Unicode of a glyph name, at most four UTF-16 units: a "." suffix is dropped, components
  // joined by "_" (or a blank) each give their units (listed name, uniXXXX..., uXXXX[XX]).
  // Unicode is the first unit; Text holds all units when there are more than one.
  void NameToUnicode(StringView Name, int32_t& Unicode, String& Text) const;
  // The single-code lookup: the listed value of the name's first component, else the value of
  // a uniXXXX or uXXXX name, else 0.
  uint16_t GlyphCode(StringView Name) const;
};

// Creates a TGlyphNameRec and adds it to List under Name, replacing an entry of that name.
void AddGlyphName(TAdobeGlyphList& List, const String& Name, uint16_t Code);

// The process-wide glyph list (the font data start on first use; see font_unit.h).
const TAdobeGlyphList& GlyphList();

}  // namespace qv
