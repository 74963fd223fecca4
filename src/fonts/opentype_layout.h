// The GSUB and GPOS tables of an OpenType font as objects: script list, feature list, lookup
// list and the lookup subtables shaping understands. A table loaded from a font keeps its bytes
// and is written back from them unless it was changed; a table built in memory is encoded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"
#include "rtl/set.h"

namespace qv {

struct THtLayout;
class TOTFFont;

enum TOpentypeFeature : uint8_t {
  ofAalt, ofAbvf, ofAbvm, ofAbvs, ofAfrc, ofAkhn, ofBlwf, ofBlwm, ofBlws, ofCalt, ofCase, ofCcmp, ofCfar, ofChws,
  ofCjct, ofClig, ofCpct, ofCpsp, ofCswh, ofCurs, ofC2pc, ofC2sc, ofDist, ofDlig, ofDnom, ofDtls, ofExpt, ofFalt,
  ofFin2, ofFin3, ofFina, ofFlac, ofFrac, ofFwid, ofHalf, ofHaln, ofHalt, ofHist, ofHkna, ofHlig, ofHngl, ofHojo,
  ofHwid, ofInit, ofIsol, ofItal, ofJalt, ofJp78, ofJp83, ofJp90, ofJp04, ofKern, ofLfbd, ofLiga, ofLjmo, ofLnum,
  ofLocl, ofLtra, ofLtrm, ofMark, ofMed2m, ofMedi, ofMgrk, ofMkmk, ofMset, ofNalt, ofNlck, ofNukt, ofNumr, ofOnum,
  ofOpbd, ofOrdn, ofOrnm, ofPalt, ofPcap, ofPkna, ofPnum, ofOref, ofPres, ofPstf, ofPsts, ofOwid, ofQwid, ofRand,
  ofRclt, ofRkrf, ofRlig, ofRtbd, ofRtla, ofRtlm, ofRuby, ofRvrn, ofSalt, ofSinf, ofSize, ofSmpl, ofSsty, ofSubs,
  ofSups, ofSwsh, ofTitl, ofTjmo, ofTnam, ofTNum, ofTrad, ofTwid, ofUnic, ofValt, ofVatu, ofVchw, ofVert, ofVHal,
  ofVjmo, ofVkna, ofVkrn, ofVPal, ofVrt2, ofZero, ofOther
};
inline constexpr int32_t kOpentypeFeatureCount = int32_t(ofOther) + 1;
using TOpentypeFeatures = rtl::Set<TOpentypeFeature, 128>;
// The tag texts in enumeration order ("med2m" and "othe" as the names say).
extern const char* const OpentypeFeatureTags[kOpentypeFeatureCount];

enum TOTFStylisticFeature : uint8_t {
  ss01, ss02, ss03, ss04, ss05, ss06, ss07, ss08, ss09, ss10,
  ss11, ss12, ss13, ss14, ss15, ss16, ss17, ss18, ss19, ss20
};
using TOTFStylisticFeatures = rtl::Set<TOTFStylisticFeature, 32>;

struct TFeatureDictionaryRec {
  uint32_t Tag = 0;
  TOpentypeFeature Feature = ofOther;
};
// Tag (first four letters, big-endian) to feature, built once (thread-safe).
const std::map<uint32_t, TFeatureDictionaryRec>& FeatureDictionary();
// The feature of a tag, ofOther for tags outside the dictionary.
TOpentypeFeature FeatureOfTag(uint32_t Tag);

struct TCoverageTable {
  uint16_t Format = 1;
  uint16_t Count = 0;             // glyphs of format 1, ranges of format 2 (as read)
  std::vector<uint16_t> Glyphs;   // ascending
  // Position of Glyph in Glyphs, -1 when absent.
  int32_t IndexOf(uint32_t Glyph) const;
};
void AddCoverageGlyph(TCoverageTable& Coverage, uint16_t Glyph);

struct TClassRange {
  uint16_t Start = 0, End = 0, Class = 0;
};
// A class definition, kept as ascending ranges whatever its format; glyphs outside are class 0.
struct TClassDefinition {
  uint16_t Format = 2;
  std::vector<TClassRange> Ranges;
  uint16_t ClassOf(uint32_t Glyph) const;
};

struct TKerningValueRecord {
  uint16_t ValueFormat = 0;
  int16_t XPlacement = 0, YPlacement = 0, XAdvance = 0, YAdvance = 0;
  uint16_t XPlaDevice = 0, YPlaDevice = 0, XAdvDevice = 0, YAdvDevice = 0;
};
int32_t ValueRecordSize(uint16_t ValueFormat);
void ReadValueRecord(TKerningValueRecord& Rec, TFontDataReader& R, uint16_t ValueFormat);
void WriteValueRecord(const TKerningValueRecord& Rec, TBytes& Out);

struct TGlyphAnchor {
  uint16_t Format = 1;
  int16_t X = 0, Y = 0;
  uint16_t Word1 = 0, Word2 = 0;  // anchor point (format 2) or device offsets (format 3)
  bool Present = false;           // false for a null offset
};

struct TOTFLang {
  uint32_t Tag = 0;  // 0 for the default language system
  uint16_t RequiredFeature = 0xFFFF;
  uint16_t LookupOrder = 0;
  std::vector<uint16_t> FeatureIndices;
};

class TOTFScript {
 public:
  explicit TOTFScript(uint32_t ATag = 0) : Tag(ATag) {}
  uint32_t Tag = 0;
  int32_t DefaultLang = -1;      // index into Langs (always the last one), -1 without
  std::vector<TOTFLang> Langs;
};

struct TFeatureTableHeader {
  uint16_t FeatureParams = 0;
  uint16_t LookupCount = 0;
  uint32_t Tag = 0;
  TOpentypeFeature Feature = ofOther;
  std::vector<uint16_t> LookupIndices;
};

struct TOTFGPOSTableHeader {
  uint16_t MajorVersion = 1, MinorVersion = 0;
  uint16_t ScriptListOffset = 0, FeatureListOffset = 0, LookupListOffset = 0;
  uint32_t FeatureVariationsOffset = 0;
};

class TOTFGPOSTable;

class TLookupSubtable {
 public:
  explicit TLookupSubtable(TOTFGPOSTable* ATable) : OwnerTable(ATable) {}
  virtual ~TLookupSubtable() = default;
  TOTFGPOSTable* OwnerTable = nullptr;
  // True when the subtable matched at Position and changed the run.
  virtual bool Apply(THtLayout& Layout, int32_t Position) { return false; }
  // Reads the subtable that starts at Offset of the table's bytes (R covers the whole table).
  virtual void LoadFromStream(TFontDataReader& R, size_t Offset) {}
  // Appends the subtable's encoding (offsets relative to its first byte).
  virtual void SaveToStream(TBytes& Out) const {}
  // The coverage of the glyph the subtable is applied at (null: any glyph may match).
  virtual const TCoverageTable* FirstCoverage() const { return nullptr; }
};

struct TLookupTableHeader {
  uint16_t LookupType = 0, LookupFlag = 0, SubTableCount = 0;
  std::vector<uint16_t> SubTableOffsets;
  uint16_t MarkFilteringSet = 0;
};

class TLookupTable {
 public:
  TLookupTableHeader Header;
  std::vector<std::unique_ptr<TLookupSubtable>> Subtables;
  // Bit set over glyphs at which some subtable may apply, built when a table is decoded (empty:
  // not known, every glyph is tried). Shaping skips the lookup for other glyphs.
  std::vector<uint64_t> GlyphFilter;
  void BuildGlyphFilter(uint32_t GlyphLimit);
  bool MayApplyAt(uint32_t Glyph) const {
    if (GlyphFilter.empty()) return true;
    size_t w = Glyph >> 6;
    return w < GlyphFilter.size() && ((GlyphFilter[w] >> (Glyph & 63)) & 1);
  }
};

// GPOS type 1.
class TSingleAdjustmentTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1, CoverageOffset = 0, ValueFormat = 0;
  std::vector<TKerningValueRecord> Values;
  TCoverageTable Coverage;
  const TCoverageTable* FirstCoverage() const override { return &Coverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

struct TKerningPairValueRecord {
  uint16_t SecondGlyph = 0;
  TKerningValueRecord Value1, Value2;
};

// GPOS type 2: glyph pairs (format 1) and class pairs (format 2).
class TDoubleAdjustmentTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1, CoverageOffset = 0, ValueFormat1 = 0, ValueFormat2 = 0;
  std::vector<std::vector<TKerningPairValueRecord>> PairSets;  // format 1, by coverage index
  TClassDefinition ClassDef1, ClassDef2;                        // format 2
  uint16_t Class1Count = 0, Class2Count = 0;
  std::vector<TKerningPairValueRecord> ClassValues;             // Class1Count x Class2Count
  TCoverageTable Coverage;
  const TCoverageTable* FirstCoverage() const override { return &Coverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

struct TMarkRecord {
  uint16_t Class = 0;
  TGlyphAnchor Anchor;
};

// GPOS type 4.
class TMarktoBaseAdjustmentTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1, MarkClassCount = 0;
  TCoverageTable MarkCoverage, BaseCoverage;
  std::vector<TMarkRecord> MarkRecords;
  std::vector<std::vector<TGlyphAnchor>> BaseAnchors;  // by base, then mark class
  const TCoverageTable* FirstCoverage() const override { return &MarkCoverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

// GSUB type 1.
class TSingleSubLookupTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1;
  int16_t DeltaGlyphID = 0;
  std::vector<uint16_t> Substitutes;
  TCoverageTable Coverage;
  const TCoverageTable* FirstCoverage() const override { return &Coverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

// GSUB type 3.
class TAlternateSubAdjustmentTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1;
  std::vector<std::vector<uint16_t>> AlternateSets;
  TCoverageTable Coverage;
  const TCoverageTable* FirstCoverage() const override { return &Coverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

struct TLigature {
  uint16_t LigatureGlyph = 0;
  std::vector<uint16_t> Components;  // after the first
};
using TLigatureSet = std::vector<TLigature>;

// GSUB type 4.
class TLigatureSubAdjustmentTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1;
  std::vector<TLigatureSet> LigatureSets;
  TCoverageTable Coverage;
  const TCoverageTable* FirstCoverage() const override { return &Coverage; }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

struct TSequenceLookupRecord {
  uint16_t SequenceIndex = 0, LookupListIndex = 0;
};
struct TChainedSeqRule {
  std::vector<uint16_t> Backtrack, Input, Lookahead;  // Input: after the first glyph
  std::vector<TSequenceLookupRecord> SubstLookups;
};

// GSUB type 6, formats 1 and 3.
class TChainedSubTable : public TLookupSubtable {
 public:
  using TLookupSubtable::TLookupSubtable;
  uint16_t Format = 1;
  std::vector<std::vector<TChainedSeqRule>> RuleSets;  // format 1
  TCoverageTable Coverage;
  std::vector<TCoverageTable> BacktrackCoverages, InputCoverages, LookaheadCoverages;  // format 3
  std::vector<TSequenceLookupRecord> SubstLookups;
  const TCoverageTable* FirstCoverage() const override {
    if (Format == 1) return &Coverage;
    return Format == 3 && !InputCoverages.empty() ? &InputCoverages[0] : nullptr;
  }
  bool Apply(THtLayout& Layout, int32_t Position) override;
  void LoadFromStream(TFontDataReader& R, size_t Offset) override;
  void SaveToStream(TBytes& Out) const override;
};

class TOTFGPOSTable : public TOTFUnknownTable {
 public:
  explicit TOTFGPOSTable(TOTFFont* AFont);
  ~TOTFGPOSTable() override;

  TOTFGPOSTableHeader Header;
  std::vector<std::unique_ptr<TLookupTable>> Lookups;
  std::vector<TFeatureTableHeader> LayoutFeatures;
  std::map<uint32_t, std::unique_ptr<TOTFScript>> Scripts;  // by tag, ascending
  // Set by whoever changes the objects of a loaded table: the table is then encoded from them
  // instead of written from the bytes it was loaded from.
  bool Changed = false;

  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
  void MarkAllGlyphs() override {}
  // Decodes Data (the table's bytes).
  void Decode();
  virtual void LoadLookups(TFontDataReader& R, size_t Offset);
  virtual std::unique_ptr<TLookupSubtable> LookupClass(uint16_t LookupType);
  virtual void SaveLookups(TBytes& Out) const;
  // The table's encoding from its objects.
  TBytes Encode() const;
  // True when a feature tagged Tag has lookups.
  bool HasFeatureLookups(uint32_t Tag) const;
  // Glyph count of the owning font (65536 without one): coverage ranges expand within it.
  uint32_t GlyphLimit() const;
  // Glyphs that coverage ranges may still expand to while the table is decoded: a few bytes
  // of ranges must not become gigabytes of glyph lists.
  int64_t ExpandBudget = 0;
};

class TOTFGSUBTable : public TOTFGPOSTable {
 public:
  explicit TOTFGSUBTable(TOTFFont* AFont);
  std::unique_ptr<TLookupSubtable> LookupClass(uint16_t LookupType) override;
};

// Replaces the font's raw GSUB and GPOS tables by decoded ones (once; a table that fails to
// decode keeps its bytes and no lookups). Returns the tables through the font's references.
void LoadLayoutTables(TOTFFont& Font);
inline TOTFGPOSTable* LayoutTable(TOTFTable* T) { return dynamic_cast<TOTFGPOSTable*>(T); }

// Coverage reading and writing (shared by the subtables).
// Budget (optional) is the number of glyphs ranges may still expand to; it is reduced.
void LoadCoverage(TCoverageTable& Coverage, TFontDataReader& R, size_t Offset, uint32_t GlyphLimit,
                  int64_t* Budget = nullptr);
void SaveCoverage(const TCoverageTable& Coverage, TBytes& Out);

}  // namespace qv
