// PDF fonts: the standard widths of fonts without a Widths array, and the naming of a font's
// family and style from its BaseFont and FontDescriptor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "canvas/cmap.h"
#include "css/css_computed_style.h"  // THtFontStyles
#include "rtl/strings.h"

namespace qv {

class TPDFDictionary;

enum TPDFBaseEncoding { pbeUnicode, pbeWinAnsi, pbeMacRoman };

// A code map of a PDF font, with the standard encoding it starts from.
class TPDFCMap : public THtCMap {
 public:
  TPDFBaseEncoding BaseEncoding = pbeUnicode;
  // The one-code record of Code, made when missing; a range that holds Code is split around it.
  PCMAPRec OwnRecord(uint32_t Code);
  // Takes every record and setting of Source.
  void CopyFrom(const THtCMap& Source);
  // The records, for changes that keep their codes (and so their order).
  THtCMAPRecs& Records() { return FList; }
};

// What an Encoding dictionary's map needs to know of its font.
struct TPDFEncodingFont {
  int32_t LastChar = 0;
  bool Type1 = false;       // the font's Subtype is Type1
  bool HasProgram = false;  // the font carries its own program
  // Set when the program is a CFF or Type 1 program: whether it has a glyph of that name.
  std::function<bool(const String& GlyphName)> ProgramHasGlyph;
};

// The map of an Encoding dictionary: its BaseEncoding (WinAnsiEncoding or MacRomanEncoding;
// anything else starts from no map) up to the font's LastChar, then its Differences. Two codes
// whose glyphs are not the same are never given one character: the later one takes the next
// private value from max(LastChar + 1, 256) on.
std::unique_ptr<TPDFCMap> CreateEncodingMap(const TPDFDictionary& Encoding, const TPDFEncodingFont& Font);

// Fills Widths with the standard widths of BaseFont (codes 30 to 255; FirstChar 30, LastChar 255)
// when BaseFont is one of the standard Helvetica, Times or Courier names; otherwise leaves them
// unchanged and returns false.
bool SetStandardWidths(const String& BaseFont, std::vector<int32_t>& Widths, int32_t& FirstChar,
                       int32_t& LastChar);

// Whether a ToUnicode map can stand in for the encoding map up to LastChar (65535 when 0): it
// covers every code the encoding maps, and no two codes with different glyphs give one value
// (the bullet, "~" and the space may repeat).
bool ToUnicodeMatchesEncoding(const THtCMap& ToUnicode, const THtCMap& Encoding, int32_t LastChar);

// An encoding map made from a ToUnicode map for a font with its own program: records keep their
// values where these are new, and a repeated value is moved past the code offset (to the record's
// index, or for fonts other than Type1 to its first code when that stays below 65520), so that
// each code keeps a glyph of its own. Type1 ligature records stay; other fonts leave them as
// they are too but do not note their values.
std::unique_ptr<TPDFCMap> BuildEncodingFromToUnicode(const THtCMap& ToUnicode, int32_t CodeOffset, bool Type1);

// Both nil, or the same number of records with equal CBase values in order.
bool SameCMapRanges(const THtCMap* A, const THtCMap* B);

// The CID of the glyph numbered N: FirstCID + N without a CIDSet (16-bit arithmetic); with one,
// the N-th CID the set holds (most significant bit first), CID 0 standing first when the set
// leaves it out; 0 when the set holds fewer.
uint16_t GlyphToCID(const TBytes& CIDSet, int32_t FirstCID, uint16_t N);

// What an Encoding name selects: the base encoding, the shared map (never freed by the caller;
// nil for the identity encodings), and the bytes per code. A name that is no standard encoding
// and no predefined CMap leaves Warning set ("Unknow PDF encoding " and the name, for the log)
// and Fallback on: the font then decodes through its program's own encoding, or through Map,
// StandardEncoding, when it has no program.
struct TPDFNamedEncoding {
  TPDFBaseEncoding Base = pbeUnicode;
  const THtCMap* Map = nullptr;
  int32_t CodeLength = 1;
  bool Symbol = false;    // a Symbol encoding: a ToUnicode map then reads one byte per code
  bool Fallback = false;
  String Warning;
};
TPDFNamedEncoding ResolveEncodingName(const String& Name);

// A simple font's widths: the Widths array (each number rounded, at most 65,536 entries), or the
// standard widths of BaseFont when the array is missing.
void LoadSimpleWidths(const TPDFDictionary& Font, const String& BaseFont, std::vector<int32_t>& Widths,
                      int32_t& FirstChar, int32_t& LastChar);
// The width of Code: its entry when the array holds one, else MissingWidth.
int32_t WidthOfCode(const std::vector<int32_t>& Widths, int32_t FirstChar, int32_t Code, int32_t MissingWidth);

// The offset added to raw codes that no map covers: small code ranges start at "!", ranges up to
// 1,074 codes at 255, anything else in the private use area (U+E000).
int32_t ChooseCodeOffset(int32_t FirstChar, int32_t LastChar);

// The metrics of a FontDescriptor: Ascent and Descent in thousandths of their sum, ItalicAngle,
// the underline, MissingWidth (600 when absent), and the style it gives; Flags and FontBBox are
// returned beside them.
struct TPDFDescriptorMetrics {
  int32_t Ascent = 0, Descent = 0, ItalicAngle = 0, UnderlinePosition = 0, UnderlineThickness = 50,
          MissingWidth = 600, Flags = 0;
  float BBox[4] = {0, 0, 0, 0};
  THtFontStyles Style;
};
TPDFDescriptorMetrics ReadDescriptorMetrics(const TPDFDictionary& Descriptor);

// Every character below 32 becomes "_".
String SanitizeFontName(const String& Name);

// The style a FontDescriptor gives: any ItalicAngle other than 0, or the Italic flag (bit 7 of
// Flags), makes the face italic; a FontWeight above 400 makes it bold.
void ApplyDescriptorStyle(double ItalicAngle, int32_t Flags, int32_t FontWeight, THtFontStyles& Style);

// Turns FontName into the name the page output uses and fills FamilyName and Style: a ",Bold",
// ",Italic" or ",BoldItalic" suffix sets the style; a font with its own program is named after the
// part before its first "-" and its object number, so that each font object names a family of its
// own; a font without one is mapped to a system family.
void ResolvePDFFontName(String& FontName, String& FamilyName, THtFontStyles& Style, bool HasProgram,
                        int32_t ObjectNumber);

// A font name written as a quoted CSS string: quotes, backslashes, "<" and control characters
// are escaped, so that no name ends the string or the style block it stands in.
String CSSFontFamilyString(const String& Name);

}  // namespace qv
