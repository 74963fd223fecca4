// Character maps: code ranges mapped linearly onto a base value (CID, glyph or code point)
// or onto a ligature string, with a direct table for the first 256 codes. And the abstract
// font program interface shared by the font classes.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_computed_style.h"  // THtFontStyles
#include "foundation/object.h"
#include "rtl/strings.h"

namespace qv {

struct THtCMapRec {
  uint32_t CStart = 0, CEnd = 0;  // inclusive
  uint32_t CBase = 0;             // the value of CStart
  String Name;                    // glyph name, may be empty
  String Ligature;                // when set, the range stands for this string
};
using THtCMAPRecs = std::vector<THtCMapRec>;
using PCMAPRec = THtCMapRec*;  // valid until the list changes

class THtCMap : public TObject {
 public:
  THtCMap();

  bool IsIdentity = false;   // codes without a range decode to themselves
  int32_t CIDShift = 0;      // added (mod 65536) to codes without a range by the byte decoders
  int32_t CodeSpaceBytes = 1;

  const THtCMAPRecs& List() const { return FList; }
  void AddRec(uint32_t AStartChar, uint32_t AEndChar, int32_t ACIDBase, const String& ALigature,
              const String& AName);
  PCMAPRec InsertRec(uint32_t AStartChar, uint32_t AEndChar, int32_t ACIDBase, const String& ALigature,
                     const String& AName);
  void Sort();
  void Clear();
  PCMAPRec Find(uint32_t C);
  const THtCMapRec* Find(uint32_t C) const;
  uint32_t Decode(uint32_t c) const;
  String DecodeBytes(const TBytes& B) const;
  String DecodeANSIBytes(const TBytes& B) const;
  void Assign(const THtCMap& ASource, int32_t LastChar);
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  bool FindLigature(const String& Liga, int32_t& Index) const;
  bool FindName(const String& Name, int32_t& Index) const;
  bool HasSupplementaryPlane() const;
  bool Unambiguous(int32_t LastChar) const;
  bool UnambiguousNames() const;
  int32_t BaseMin() const;
  int64_t CIDCount() const;

 protected:
  THtCMAPRecs FList;
  int32_t FMap[256];
  uint32_t FMapLow = 0, FMapHi = 0;  // window of the direct table, FMapHi exclusive
};

// The font program interface; the font subsystem's classes implement it.
class THtBaseFont : public TObject {
 public:
  String FontName, FamilyName;
  int32_t Ascent = 0, Descent = 0, UnderlinePosition = 0, UnderlineThickness = 0, ItalicAngle = 0,
          MissingWidth = 0;
  THtFontStyles Style;
  int32_t FirstChar = 0, LastChar = 0;
  bool IsTrueType = false;

  virtual int32_t GetGlyphCount() { return 0; }
  int32_t GlyphCount() { return GetGlyphCount(); }
  virtual int32_t GetWidths(int32_t GID) { return 0; }
  virtual uint32_t UnicodetoGID(uint32_t Code) { return 0; }
  virtual uint16_t GIDtoUnicode(uint16_t Code) { return 0; }
  virtual uint16_t GIDtoCID(uint16_t GID) { return 0; }
  virtual THtCMap* ToUnicode() { return nullptr; }
  // Sum of the widths of the UTF-16 units' glyphs, in the font's width units.
  float TextWidth(const String& Text);
};

}  // namespace qv
