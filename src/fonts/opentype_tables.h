// The core table classes of an sfnt font: head, hhea, hmtx, maxp, name, OS/2, post, kern,
// loca and glyf, and the class that keeps any other table as raw bytes. Each reads its table,
// holds it in fields that mirror the file layout, and writes it back; head, hhea, maxp, OS/2
// and glyf recompute their derived fields from the glyph and metric tables when written.
//
// The fixed records are packed in file layout: loading reads their bytes and calls Update,
// which swaps every field by its width; writing calls Update, writes and calls Update again.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "fonts/opentype_font.h"

namespace qv {

// Raw bytes, written back unchanged. The typed classes below set their own Tag when created, so
// a table built in memory is written under its tag; a raw table gets its tag from its creator.
class TOTFUnknownTable : public TOTFTable {
 public:
  using TOTFTable::TOTFTable;
  TBytes Data;
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
};

#pragma pack(push, 1)
struct TOTFFontHeader {
  uint16_t majorVersion, minorVersion;
  uint32_t fontRevision;
  uint32_t checkSumAdjustment, magicNumber;
  uint16_t flags, unitsPerEm;
  int64_t created, modified;
  int16_t xMin, yMin, xMax, yMax;
  uint16_t macStyle, lowestRecPPEM;
  int16_t fontDirectionHint, indexToLocFormat, glyphDataFormat;
};
static_assert(sizeof(TOTFFontHeader) == 54);

struct TOTFHHeader {
  uint16_t majorVersion, minorVersion;
  int16_t ascender, descender, lineGap;
  uint16_t advanceWidthMax;
  int16_t minLeftSideBearing, minRightSideBearing, xMaxExtent;
  int16_t caretSlopeRise, caretSlopeRun, caretOffset;
  int16_t reserved[4];
  int16_t metricDataFormat;
  uint16_t numberOfHMetrics;
};
static_assert(sizeof(TOTFHHeader) == 36);

struct TOTFMaxProfile {
  uint32_t version;
  uint16_t numGlyphs;
  uint16_t maxPoints, maxContours, maxCompositePoints, maxCompositeContours, maxZones, maxTwilightPoints,
      maxStorage, maxFunctionDefs, maxInstructionDefs, maxStackElements, maxSizeOfInstructions,
      maxComponentElements, maxComponentDepth;
};
static_assert(sizeof(TOTFMaxProfile) == 32);

struct TOS2Table {
  uint16_t version;
  int16_t xAvgCharWidth;
  uint16_t usWeightClass, usWidthClass, fsType;
  int16_t ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset;
  int16_t ySuperscriptXSize, ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset;
  int16_t yStrikeoutSize, yStrikeoutPosition, sFamilyClass;
  uint8_t panose[10];
  uint32_t ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4;
  uint32_t achVendID;
  uint16_t fsSelection, usFirstCharIndex, usLastCharIndex;
  int16_t sTypoAscender, sTypoDescender, sTypoLineGap;
  uint16_t usWinAscent, usWinDescent;
  uint32_t ulCodePageRange1, ulCodePageRange2;
  int16_t sxHeight, sCapHeight;
  uint16_t usDefaultChar, usBreakChar, usMaxContext, usLowerOpticalPointSize, usUpperOpticalPointSize;
};
static_assert(sizeof(TOS2Table) == 100);

struct TPostScriptHeader {
  uint32_t version;
  uint32_t italicAngle;
  int16_t underlinePosition, underlineThickness;
  uint32_t isFixedPitch, minMemType42, maxMemType42, minMemType1, maxMemType1;
};
static_assert(sizeof(TPostScriptHeader) == 32);
#pragma pack(pop)

class TOTFFontHeaderTable : public TOTFTable {
 public:
  explicit TOTFFontHeaderTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("head"); }
  TOTFFontHeader Header{};
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

class TOTFHHeaderTable : public TOTFTable {
 public:
  explicit TOTFHHeaderTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("hhea"); }
  TOTFHHeader Header{};
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

struct TOTFHMetricsRec {
  uint16_t advanceWidth = 0;
  int16_t lsb = 0;
};

class TOTFHMetricsTable : public TOTFTable {
 public:
  explicit TOTFHMetricsTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("hmtx"); }
  std::vector<TOTFHMetricsRec> HMetrics;
  std::vector<int16_t> LeftSideBearings;
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

class TOTFMaxProfileTable : public TOTFTable {
 public:
  explicit TOTFMaxProfileTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("maxp"); }
  TOTFMaxProfile Profile{};
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

struct TOTFNameTableRec {
  uint16_t format = 0, count = 0, stringOffset = 0;
};
struct TOTFNameRec {
  uint16_t platformID = 0, encodingID = 0, languageID = 0, nameID = 0, length = 0, offset = 0;
};
struct TOTFLangTagRec {
  uint16_t length = 0, offset = 0;
};

class TOTFNameTable : public TOTFTable {
 public:
  explicit TOTFNameTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("name"); }
  TOTFNameTableRec NameHeader;
  std::vector<TOTFNameRec> Records;
  std::vector<TBytes> Strings;  // one per record, as stored in the file
  uint16_t langTagCount = 0;
  std::vector<TOTFLangTagRec> LangTagRecords;

  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Clear();
  void AddRecord(uint16_t PlatformID, uint16_t EncodingID, uint16_t LanguageID, uint16_t NameID,
                 const TBytes& Bytes);
  bool HasName(uint16_t PlatformID, uint16_t NameID) const;
  // Stores Text in the encoding the record's platform asks for (UTF-16BE for platforms 0, 2
  // and 3 and for platform 1 with an encoding other than 0; one byte per character for
  // platform 1 encoding 0); other platforms keep their string.
  void SetString(int32_t Index, const String& Text);
  // The text of record Index decoded by its platform (UTF-16BE or the Macintosh Roman bytes).
  String GetString(int32_t Index) const;
  // The text of name NameID: the Windows Unicode English record first, then any Windows
  // Unicode record, then Unicode platform, then Macintosh Roman; empty when none.
  String FindName(uint16_t NameID) const;
};

class TOTFOS2Table : public TOTFTable {
 public:
  explicit TOTFOS2Table(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("OS/2"); }
  TOS2Table OS2{};
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

struct TPostScriptHeader2 {
  uint16_t numGlyphs = 0;
  std::vector<uint16_t> GlyphNameIndex;
  std::vector<TBytes> GlyphNames;  // one per name index above 257, in file order
};

class TOTFPostScriptTable : public TOTFTable {
 public:
  explicit TOTFPostScriptTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("post"); }
  TPostScriptHeader PostHeader{};
  TPostScriptHeader2 Header2;
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

struct TKernTableRec {
  uint16_t version = 0, length = 0, coverage = 0;
};
struct TKerningPairRec {
  uint32_t Key = 0;  // left glyph * 65536 + right glyph
  int16_t Value = 0;
};
struct TKernSubtable0Header {
  uint16_t nPairs = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
  std::vector<TKerningPairRec> Pairs;
};
struct TKernHeader {
  uint16_t version = 0, nTables = 0;
  std::vector<TKernTableRec> SubtableHeaders;
};

class TOTFKerningTable : public TOTFUnknownTable {
 public:
  explicit TOTFKerningTable(TOTFFont* AFont) : TOTFUnknownTable(AFont) { Tag = MakeTag("kern"); }
  TKernHeader KernHeader;
  std::vector<TKernSubtable0Header> Subtables;
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
};

class TOTFLocaTable : public TOTFTable {
 public:
  explicit TOTFLocaTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("loca"); }
  bool ShortOffsets = false;
  std::vector<uint16_t> Offsets16;  // offset / 2
  std::vector<uint32_t> Offsets32;
  // Entry i in bytes, whichever width is in use; 0 past the end.
  uint32_t GetOffset(size_t I) const;
  size_t EntryCount() const { return ShortOffsets ? Offsets16.size() : Offsets32.size(); }
  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
};

struct TOTFGlyphPoint {
  int16_t X = 0, Y = 0;
  uint8_t OnCurve = 0, EndOfContour = 0;
};

struct TOTFGlyph {
  int16_t numberOfContours = 0, xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::vector<uint16_t> EndPoints;
  uint16_t InstructionLength = 0;
  TBytes Instructions;
  TBytes Flags;
  std::vector<TOTFGlyphPoint> Points;  // the decoded outline of a glyph built from a path
  TBytes Data;                         // the bytes after the 10-byte header, as in the file
  bool Empty = true;
  bool Used = false;
  int32_t AdvanceWidth = std::numeric_limits<int32_t>::max();  // MaxInt while unknown
  int32_t LeftSideBearing = std::numeric_limits<int32_t>::max();
};

// Composite glyph component flags.
inline constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
inline constexpr uint16_t WE_HAVE_A_SCALE = 0x0008;
inline constexpr uint16_t MORE_COMPONENTS = 0x0020;
inline constexpr uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
inline constexpr uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;

class TOTFGlyphTable : public TOTFTable {
 public:
  explicit TOTFGlyphTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("glyf"); }
  std::vector<TOTFGlyph> Glyphs;

  int32_t Count() const { return int32_t(Glyphs.size()); }
  // True when the glyph data (10 + Data per glyph that is not Empty) stay below 65000 bytes.
  bool FitsShortOffsets() const;
  // Writes the 10-byte header (big-endian) and Data.
  void WriteGlyph(const TOTFGlyph& Glyph, TStream& Stream) const;

  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void Update() override;
  // Marks the components of used composite glyphs used (transitively) and empties every
  // glyph that is not used.
  void MarkAllGlyphs() override;
};

// The component glyph indexes of a composite glyph, read from its Data to the end.
std::vector<uint16_t> GetCompositeComponents(const TOTFGlyph& Glyph);

}  // namespace qv
