// Web fonts from the font programs a PDF embeds: every font that uses its own TrueType,
// OpenType, CFF or Type 1 program gets one @font-face rule under its FontName, whose character
// map sends the characters the page text uses to the program's glyphs.
//
// The program a font loaded is never changed: each web font is made from a copy of it (a
// TrueType program is written out once and read back per font; a CFF program keeps the fields
// it lends the builder only while the builder runs), so that fonts loaded for later pages find
// it as it was. Each font is converted once per document; the style sheet that is written again
// for every page takes the rules from the document's cache.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/cmap.h"
#include "foundation/fast_string.h"
#include "rtl/strings.h"

namespace qv {

class TCFFFont;
class TOTFFont;
class TPDFDocument;
class TPDFFont;
class TPDFFontStream;

// The working state of one font: the pairs (character, glyph) its web font maps and the set of
// glyphs it keeps (glyph g is bit g mod 8 of byte g div 8).
class TPDFWebFontGlyphs {
 public:
  // Empties the map and sizes the glyph set to GlyphCount div 8 + 1 bytes, all clear.
  void Clear(int32_t GlyphCount);
  // Sets the glyph's bit; for a TrueType Program whose glyph is composite its components'
  // bits are set too (one level).
  void MarkGlyph(const TOTFFont* Program, int32_t Glyph);
  void MarkGlyphOnly(int32_t Glyph);
  bool Marked(int32_t Glyph) const;
  // Adds the pair; the first pair of a character wins, and characters no cmap can hold (0xFFFF,
  // beyond U+10FFFF) are left out.
  void Add(uint32_t Character, uint32_t Glyph);
  bool HasCharacter(uint32_t Character) const;
  // The pairs sorted by character, runs of consecutive characters and glyphs as one record
  // (CStart..CEnd the characters, CBase the first glyph).
  void BuildMap(THtCMap& Map) const;
  int32_t PairCount() const { return int32_t(FPairs.size()); }

  TBytes UsedGlyphs;

 private:
  std::vector<std::pair<uint32_t, uint32_t>> FPairs;
  std::unordered_map<uint32_t, uint32_t> FIndex;  // character to its pair
};

// True when the font has no CIDSet, the CID's bit is set (most significant bit first) or the CID
// lies beyond the CIDSet's bytes.
bool InCIDSet(const TPDFFont& Font, uint32_t CID);

// The pairs and glyphs of Font over its TrueType or OpenType Program (composite and simple
// TrueType fonts). Program is the font's own copy: a simple font's subtable that gives codes
// their glyphs is taken out of its cmap.
void CollectTrueTypeGlyphs(TOTFFont& Program, TPDFFont& Font, TPDFWebFontGlyphs& Glyphs);
// The pairs and glyphs of Font over its CFF or Type 1 program; fills CFF.FWidths from the PDF
// widths of the codes reached (the caller restores the program afterwards).
void CollectCFFGlyphs(TCFFFont& CFF, TPDFFont& Font, TPDFWebFontGlyphs& Glyphs);

// The @font-face rule of one font of Program (empty when the program cannot make one: the text
// then shows in the family the font names). ProgramCopy holds the TrueType program as written
// out, made on first use.
String BuildWebFontRule(TPDFFontStream& Program, TPDFFont& Font, TBytes& ProgramCopy);

// The document's web fonts: one rule per font with a program, made once.
class TPDFWebFonts {
 public:
  // Appends the rule of every font of every program of the document's font store, each
  // followed by "\n", converting only the fonts not seen before.
  void AppendRules(TPDFDocument& Document, TFastString& Out);
  // How many fonts were converted so far.
  int32_t Conversions() const { return FConversions; }
  // The characters the rules of one document hold at most; the fonts beyond keep their fallback.
  static constexpr int64_t DefaultMaxRuleChars = int64_t(64) << 20;
  int64_t MaxRuleChars = DefaultMaxRuleChars;

 private:
  int64_t FRuleChars = 0;
  std::unordered_map<const TPDFFont*, String> FRules;
  std::unordered_map<const TPDFFontStream*, TBytes> FProgramCopies;
  int32_t FConversions = 0;
};

// Appends the document's @font-face rules to the style sheet being built (BuildCSS).
void BuildWebFonts(TPDFDocument& Document, TFastString& Out);

}  // namespace qv
