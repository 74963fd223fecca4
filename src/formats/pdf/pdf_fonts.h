// PDF fonts: the font objects of a page's font resources, which split string bytes into codes,
// give each code its characters and its width and name the family the page output uses; the
// code maps of encodings, ToUnicode and embedded CMap programs; the embedded font programs,
// loaded once per stream; and the pieces they are built from (standard widths, Encoding
// dictionaries, FontDescriptor metrics, family names).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/cmap.h"
#include "canvas/matrix.h"
#include "css/css_computed_style.h"  // THtFontStyles
#include "rtl/strings.h"

namespace qv {

class TPDFDictionary;
class TPDFDocument;
class TPDFObject;
class TPDFStreamObject;
class TCFFFont;
class TOTFFont;
class TPDFFont;

enum TPDFBaseEncoding { pbeUnicode, pbeWinAnsi, pbeMacRoman };
enum TPDFFontType : uint8_t { pfType0, pfType1, pfType3, pfCIDType0, pfCIDType2, pfTrueType };
// How a font turns codes into characters: raw codes plus the code offset, through the encoding
// map, or through the ToUnicode map.
enum TPDFTextConversionMethod : uint8_t { ptmCID, ptmEncoding, ptmUnicode };
enum TPDFFontFormat : uint8_t { ffTrueType, ffCFF, ffType1 };

// The glyph buffer one show operator fills: the characters to show, the codes as read, and
// after each character the sum of the TJ numbers that follow it (index 0: before the first),
// in thousandths of the font size. Chars and Codes keep their capacity between uses; only the
// first CharCount and CodeCount entries are in use.
struct TPDFLine {
  TPDFLine();
  std::vector<char16_t> Chars;
  int32_t CharCount = 0;
  std::vector<uint16_t> Codes;
  int32_t CodeCount = 0;
  std::vector<int32_t> Adjustments;  // one more than the character capacity

  // Room for More characters (and codes) after those in use.
  void Reserve(int32_t More);
  void AppendChar(char16_t C) { Chars[size_t(CharCount++)] = C; }
  void AppendCode(uint16_t C) { Codes[size_t(CodeCount++)] = C; }
  void Clear() { CharCount = CodeCount = 0; }
  // The characters in use, as text.
  String Text() const { return String(Chars.data(), size_t(CharCount)); }
};

// One code space range of a CMap program: codes of Bytes bytes from Low to High.
struct TPDFCodeSpace {
  uint32_t Low = 0, High = 0;
  int32_t Bytes = 1;
};

// A code map of a PDF font, with the standard encoding it starts from.
class TPDFCMap : public THtCMap {
 public:
  TPDFBaseEncoding BaseEncoding = pbeUnicode;
  // The code space ranges of a CMap program, in the order written.
  std::vector<TPDFCodeSpace> CodeSpaces;

  // Appends the codes of Bytes and their characters to Line: codes of CodeLength bytes (a lone
  // last byte is a one-byte code), or, when CodeLength is above 1 and the map's code spaces have
  // codes of more than one length, of the length of the range the code's first byte falls in.
  // A code no record covers gives code + CIDShift; a record's value above U+FFFF gives a
  // surrogate pair; with Ligatures, a ligature record gives its whole text.
  void DecodeToLine(const TBytes& Bytes, TPDFLine& Line, int32_t CodeLength, bool Ligatures) const;
  // The same over any code map (the standard encodings are plain maps).
  static void DecodeMapToLine(const THtCMap& Map, const std::vector<TPDFCodeSpace>* Spaces, const TBytes& Bytes,
                              TPDFLine& Line, int32_t CodeLength, bool Ligatures);
  // Whether the code spaces hold codes of more than one length.
  bool MixedCodeSpaces() const;
  // The map of an Encoding dictionary for Font (CreateEncodingMap with what it needs of the font).
  static std::unique_ptr<TPDFCMap> CreateFromEncoding(const TPDFDictionary& Encoding, const TPDFFont& Font);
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

// CMap programs (ToUnicode streams and embedded CMaps).
//
// Reads the code space ranges, bfchar, bfrange, cidchar and cidrange blocks of a CMap program
// into Map and sorts its records once at the end. A "usecmap" of a predefined CMap adds that
// map's records (one level) for the codes the program leaves out. Reversed ranges are dropped;
// destination strings keep at most 15 UTF-16 units; data that ends inside a block keeps what
// was read.
void ParseCMapProgram(const TBytes& Data, TPDFCMap& Map);
// The code of a hex string of a CMap program: one to three bytes big-endian; four or more bytes
// are UTF-16BE text and give its last code point (a surrogate pair combined).
uint32_t HexTokenToCode(const TBytes& Hex);
// A destination of a bfrange array: one to three bytes give the value, a surrogate pair the
// combined value; other longer strings give a ligature text (at most 15 units) and the value 0.
uint32_t HexTokenToUnicode(const TBytes& Hex, String& Ligature);

// An embedded font program, made once per stream and shared by every font that names it.
class TPDFFontStream {
 public:
  // Keeps the stream and the format and loads the program.
  TPDFFontStream(TPDFStreamObject* AStream, TPDFFontFormat AFormat);
  ~TPDFFontStream();
  TPDFFontStream(const TPDFFontStream&) = delete;
  TPDFFontStream& operator=(const TPDFFontStream&) = delete;

  // Loads the program unless it is loaded, then releases the stream's decoded bytes. The
  // loaders' errors propagate.
  void Load();

  TPDFStreamObject* Stream;
  TPDFFontFormat Format;
  std::unique_ptr<TCFFFont> CFF;       // CFF and Type 1 programs
  std::unique_ptr<TOTFFont> OpenType;  // TrueType and OpenType programs
  std::vector<TPDFFont*> Fonts;        // the fonts that use it, in loading order; not owned

 private:
  void LoadCFF(const TBytes& Bytes);
  void LoadOpenType(const TBytes& Bytes);
};

// A simple font (Type1, TrueType, Type3) of a page's resources; TPDFType0Font is the composite
// one. LoadPDFFont makes and completes them; the fields are what the page output and the web-font
// builder read.
class TPDFFont : public THtBaseFont {
 public:
  // Stores the document, the dictionary, the type and the object number, the FontDescriptor,
  // FirstChar, LastChar, the Encoding entry and the sanitised FontName. Raises rtl::EInvalidCast
  // for a FontDescriptor that is not a dictionary.
  TPDFFont(TPDFDocument* ADocument, TPDFDictionary* AFontDict, TPDFFontType AFontType);
  ~TPDFFont() override;

  virtual int32_t WidthCount() const { return int32_t(Widths.size()); }
  // widths[Code - FirstChar] inside the array, else MissingWidth.
  int32_t GetWidths(int32_t Code) override;
  // The first code whose value range holds Value, through the ToUnicode map or, without one,
  // the encoding map; 0 when none.
  uint32_t UnicodetoGID(uint32_t Value) override;
  uint16_t GIDtoUnicode(uint16_t Glyph) override;
  uint16_t GIDtoCID(uint16_t N) override;
  THtCMap* ToUnicode() override { return ToUnicodeMap; }
  virtual void LoadWidths();
  virtual void LoadToUnicode();
  // Appends the codes of Bytes and their characters to Line, as the conversion method says.
  void DecodeText(const TBytes& Bytes, TPDFLine& Line) const;

  // The encoding map and the ToUnicode map as the font's own, copied first when they are
  // shared, so that a change never reaches a standard map or another font's map.
  TPDFCMap& OwnEncodingMap();
  TPDFCMap& OwnToUnicodeMap();
  // A map someone else owns (a standard map, a predefined CMap, a stream's CMap), or one of the
  // font's own.
  void SetSharedEncodingMap(const THtCMap* Map);
  void SetEncodingMap(std::unique_ptr<TPDFCMap> Map);
  void SetSharedToUnicodeMap(TPDFCMap* Map);
  void SetToUnicodeMap(std::unique_ptr<TPDFCMap> Map);

  std::vector<int32_t> Widths;
  TPDFCMap* ToUnicodeMap = nullptr;
  int32_t FirstCID = -1;
  TPDFDocument* Document;
  bool EncodingMapShared = false;
  bool ToUnicodeShared = false;
  int32_t ObjectNumber = 0;
  String BaseFont;
  TPDFDictionary* FontDict;
  TPDFDictionary* FontDescriptor = nullptr;
  TBytes CIDSet;
  TPDFObject* EncodingEntry = nullptr;
  int32_t SpaceWidth = 0;
  TPDFBaseEncoding BaseEncoding = pbeUnicode;
  TPDFFontType FontType;
  TPDFDictionary* CharProcs = nullptr;
  THtMatrixData FontMatrix;
  int32_t FontHeight = 1000;
  TPDFCMap* SystemFontMap = nullptr;  // the ToUnicode map when it was built from a system font
  TPDFFontStream* FontProgram = nullptr;
  int32_t Flags = 0;
  int32_t CodeLength = 1;
  int32_t CodeOffset = 0;
  int32_t SpaceCode = 65535;
  float FontBBox[4] = {0, 0, 0, 0};
  TPDFTextConversionMethod ConversionMethod = ptmCID;
  const THtCMap* EncodingMap = nullptr;
  // For the log: the message of an Encoding name that named no encoding, or of a program its
  // loader refused.
  String Warning;

 private:
  std::unique_ptr<TPDFCMap> FOwnEncoding, FOwnToUnicode;
};

// A composite font: its descendant CIDFont gives the FontDescriptor, the CID widths (DW and W),
// the CIDToGIDMap and the CIDSet. Codes are two bytes unless the CMap says otherwise.
class TPDFType0Font : public TPDFFont {
 public:
  // A descendant that is the font itself is refused (the font then has none). Raises
  // rtl::EInvalidCast for DescendantFonts that are not an array or whose first item is not a
  // dictionary.
  TPDFType0Font(TPDFDocument* ADocument, TPDFDictionary* AFontDict, TPDFFontType AFontType);
  // DW (1000 when absent) for every CID below the last one W lists, W's widths for the CIDs it
  // names; CIDs above 65,535 are dropped, and W's ranges stop after MaxRangeWidths widths.
  void LoadWidths() override;
  void SetWidth(int64_t CID, int32_t Width);
  // The decoded CIDToGIDMap stream of the descendant; Identity or no entry leaves it empty.
  void LoadCIDToGIDMap();
  // The decoded CIDSet stream of the FontDescriptor and the number of CIDs it holds.
  void LoadCIDSet();
  // The width of a CID: its entry in the widths array, else DW.
  int32_t GetWidths(int32_t CID) override;

  TPDFDictionary* DescendantFont = nullptr;
  int32_t CIDSetCount = 0;
  TBytes CIDToGIDMap;
  int32_t DefaultWidth = 1000;

  static constexpr int64_t MaxCID = 65535;
  // The widths the ranges of W may set together (256 times every CID).
  static constexpr int64_t MaxRangeWidths = int64_t(1) << 24;
};

// The fonts of one document: every font made (by object number; a font replaced under its
// number stays alive, since pages may still hold it), the embedded programs and the CMaps
// parsed from streams, each made once per stream.
class TPDFFontStore {
 public:
  std::map<int32_t, TPDFFont*> FontCache;
  std::vector<std::unique_ptr<TPDFFont>> Fonts;
  std::vector<std::unique_ptr<TPDFFontStream>> FontPrograms;
  std::unordered_map<const TPDFStreamObject*, TPDFFontStream*> ProgramOfStream;
  std::unordered_map<const TPDFStreamObject*, std::unique_ptr<TPDFCMap>> CMapOfStream;
  // Off in text-only mode: fonts then load without their programs.
  bool EmbeddedFonts = true;
  bool TextOnly = false;
  // How many times a CMap stream was parsed (each stream once).
  int32_t CMapParses = 0;
};

// The document's fonts, made on first use (embedded programs off in text-only mode).
TPDFFontStore& DocumentFonts(TPDFDocument& Document);
// The font loaded for the dictionary numbered ObjectNumber, or nil.
TPDFFont* CachedFont(TPDFDocument& Document, int32_t ObjectNumber);

// Makes the font of a font dictionary and stores it in the document's font cache under the
// dictionary's object number. Raises rtl::EInvalidCast for a value that is no dictionary.
TPDFFont* LoadPDFFont(TPDFDocument& Document, TPDFObject* FontDict);

// Every font a page names: those of its resources and of the form XObjects and patterns they
// draw, each resource dictionary once and at most MaxResourceDepth levels down; a font already in
// the cache under its object number is not loaded again. A font that fails to load is reported
// in Errors with its message. For tools and tests that look at a document's fonts.
struct TPDFPageFonts {
  std::vector<TPDFFont*> Fonts;
  std::vector<String> Errors;
  static constexpr int32_t MaxResourceDepth = 16;
};
void LoadPageFonts(TPDFDocument& Document, TPDFDictionary& PageDict, TPDFPageFonts& Result);

// The stream's CMap, parsed on first use and kept for the stream; fonts only refer to it.
TPDFCMap* LoadCMapStream(TPDFDocument& Document, TPDFStreamObject& Stream);

// A glyph-to-character map from the format 4 character map of the family's regular system
// font; nil when there is no such font or map.
std::unique_ptr<TPDFCMap> BuildSystemFontToUnicode(const String& FamilyName);
// The same from font file bytes.
std::unique_ptr<TPDFCMap> BuildFontFileToUnicode(const TBytes& FontFile);

}  // namespace qv
