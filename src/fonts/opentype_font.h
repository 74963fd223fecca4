// The in-memory model of one sfnt font (TrueType or OpenType) as a list of table objects, one
// per table tag: loading from sfnt, font collections and WOFF 1.0, writing back as sfnt or
// WOFF 1.0, and the set of glyphs a document uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/object.h"
#include "fonts/font_stream.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

class TOTFFont;
class TCFFFont;
class TOTFCMAPTable;
class TOTFFontHeaderTable;
class TOTFHHeaderTable;
class TOTFMaxProfileTable;
class TOTFNameTable;
class TOTFHMetricsTable;
class TOTFOS2Table;
class TOTFPostScriptTable;
class TOTFLocaTable;
class TOTFGlyphTable;
class TOTFKerningTable;
class TOTFUnknownTable;

struct TOTFOffsetTable {
  uint32_t Version = 0;  // 0x00010000 TrueType outlines, "OTTO" CFF outlines
  uint16_t NumTables = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
};

struct TOTFTableRec {
  uint32_t Tag = 0, CheckSum = 0, Offset = 0, Length = 0;
};

struct TWOFFHeader {
  uint32_t Signature = 0, Flavor = 0, Length = 0;
  uint16_t NumTables = 0, Reserved = 0;
  uint32_t TotalSfntSize = 0;
  uint16_t MajorVersion = 0, MinorVersion = 0;
  uint32_t MetaOffset = 0, MetaLength = 0, MetaOrigLength = 0, PrivOffset = 0, PrivLength = 0;
};

struct TWOFFTableEntry {
  uint32_t Tag = 0, Offset = 0, CompLength = 0, OrigLength = 0, OrigChecksum = 0;
};

inline constexpr uint32_t kTrueTypeVersion = 0x00010000;
inline constexpr uint32_t kOTTOVersion = 0x4F54544F;  // "OTTO"

// The base of every table class. The constructor appends the table to Font's list (when
// Font is not null); the list owns it.
class TOTFTable : public TObject {
 public:
  explicit TOTFTable(TOTFFont* AFont);

  TOTFFont* Font = nullptr;  // not owned
  uint32_t Offset = 0, Length = 0;
  bool Loaded = false;
  bool Written = false;
  uint32_t Tag = 0;

  // The stream stands at the table's first byte; the base stores Tag and sets Loaded.
  virtual void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag);
  virtual void SaveToStream(TStream& Stream) {}
  // Converts the fixed fields between file and machine byte order (its own inverse).
  virtual void Update() {}
  virtual void MarkAllGlyphs() {}
};

class TOTFFont : public TObject {
 public:
  TOTFFont();
  ~TOTFFont() override;
  TOTFFont(const TOTFFont&) = delete;
  TOTFFont& operator=(const TOTFFont&) = delete;

  bool SkipLayoutTables = false;
  std::vector<std::unique_ptr<TOTFTable>> Tables;  // creation (directory) order
  TOTFOffsetTable Header;
  // Typed references into Tables, null when the font has no such table.
  TOTFCMAPTable* Cmap = nullptr;
  TOTFFontHeaderTable* Head = nullptr;
  TOTFHHeaderTable* HHea = nullptr;
  TOTFMaxProfileTable* MaxP = nullptr;
  TOTFNameTable* Name = nullptr;
  TOTFHMetricsTable* HMtx = nullptr;
  TOTFOS2Table* OS2 = nullptr;
  TOTFPostScriptTable* Post = nullptr;
  TOTFLocaTable* Loca = nullptr;
  TOTFGlyphTable* Glyf = nullptr;
  TOTFTable* GPOS = nullptr;
  TOTFTable* GSUB = nullptr;
  TOTFKerningTable* Kern = nullptr;
  TOTFUnknownTable* CFF = nullptr;
  std::vector<TOTFTableRec> Directory;
  // The tags of the directory the font was loaded from, in file order, FFTM and DSIG
  // included (for WOFF its own directory).
  std::vector<uint32_t> SourceTags;
  String FontName;
  TBytes UsedGlyphs;  // bit set over glyph indexes; empty = every glyph used

  // The font number of a collection that LoadFromBytes and LoadFromStream load ("ttcf").
  int32_t CollectionIndex = 0;
  // When not empty, a load reads only the tables with these tags: the others are listed and
  // checked for presence as always but stay unread, with no typed member pointing at them, and
  // CFF outlines are converted only when "CFF " is among the tags. For callers that only look.
  std::vector<uint32_t> TablesToRead;
  // Set before loading: the CFF outlines of an OpenType font are converted to TrueType ones
  // only for the glyphs ConvertDeferredOutlines is asked for, not all while it loads (a large
  // face of which a document draws a few glyphs). The glyphs not converted are empty records.
  bool DeferCFFOutlines = false;
  // Converts the deferred outlines of the glyphs marked used (the glyph records' Used flags or
  // the UsedGlyphs bits) not converted before, with the parts of accented characters, and sets
  // their side bearings. Nothing for a font without deferred outlines.
  void ConvertDeferredOutlines();
  // The program whose outlines wait, and per glyph whether its outline was converted.
  std::shared_ptr<TCFFFont> DeferredCFF;
  std::vector<uint8_t> OutlineConverted;
  // Upper bound of the sum of the inflated table sizes of a WOFF file.
  static constexpr int64_t DefaultMaxWOFFSize = int64_t(256) << 20;
  int64_t MaxWOFFSize = DefaultMaxWOFFSize;

  // Loads sfnt data, a font collection (font CollectionIndex) or WOFF 1.0, told apart by the
  // signature; WOFF 2.0 and anything else raise EHtFontException.
  void LoadFromBytes(const TBytes& Bytes);
  // The same over bytes the caller keeps while the font is loaded.
  void LoadFromMemory(const uint8_t* Data, size_t Size);
  // Reads an sfnt font (or a collection) whose first byte is at stream position 0.
  void LoadFromStream(TStream& Stream);
  // Reads a WOFF 1.0 font from position 0.
  void LoadFromWOFF(TStream& Stream);
  // Writes an sfnt file at the stream's position; on return the position stands just after
  // the table directory.
  void SaveToStream(TStream& Stream);
  // Writes WOFF 1.0 at the stream's position; on return the position is at the end.
  void SaveToWOFF(TStream& Stream);

  int32_t TableCount() const { return int32_t(Tables.size()); }
  TOTFTable* GetTable(int32_t Index) const { return Tables[size_t(Index)].get(); }
  // The first table with the tag, or null.
  TOTFTable* FindTable(uint32_t ATag) const;
  // Removes and frees the first table with the tag, clearing its typed reference.
  void RemoveTable(uint32_t ATag);
  bool IsTrueType() const { return Header.Version == kTrueTypeVersion; }
  bool IsGlyphUsed(int32_t Glyph) const;
  void SetGlyphUsed(int32_t Glyph, bool Used);
  void MarkAllGlyphs();

  // Font units per em: the head table's value, 2048 when there is no head table or it says 0.
  int32_t UnitsPerEm() const;
  // Advance width of a glyph from hmtx (the last long metric for glyphs beyond it), 0 without.
  int32_t GlyphAdvance(int32_t Glyph) const;
  // Glyph count: maxp numGlyphs, else the glyph records, else 0.
  int32_t GlyphCount() const;

 private:
  void ComputeOffsetTable(int32_t N);
  void LoadSfntAt(TStream& Stream, int64_t Base);
  void LoadTable(TStream& Stream, TOTFTable* T);
  TOTFTable* CreateTable(uint32_t ATag);
  template <typename T>
  T* TypedTable(uint32_t ATag, bool Required);
  void WriteTablesInOrder(const std::function<void(TOTFTable*)>& Write);
};

}  // namespace qv
