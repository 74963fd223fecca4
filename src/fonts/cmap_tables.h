// The character-map table of a font: one object per subtable format, read and written back,
// answering code-to-glyph and glyph-to-code questions. Formats 0, 4, 6, 10, 12 and 13 answer
// lookups; formats 8, 14 and unknown formats are kept to be written back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/cmap.h"
#include "fonts/opentype_font.h"

namespace qv {

class TCMAPFormatTable : public TObject {
 public:
  TCMAPFormatTable() = default;
  uint16_t PlatformID = 0;
  uint16_t EncodingID = 3;
  uint16_t Format = 0;

  // The stream stands at the subtable's format word; End is the end of the cmap table's data
  // (no subtable reads past it).
  virtual void LoadFromStream(TStream& Stream, int64_t End) {}
  virtual void SaveToStream(TStream& Stream) {}
  virtual uint32_t LastCode() const { return 0; }
  virtual void Assign(const TCMAPFormatTable& Source, const THtCMap* Map) {}
  virtual void ShiftGlyphs(int32_t Index) {}
  virtual uint32_t CodeToGlyph(uint32_t Code) const { return 0; }
  virtual uint32_t GlyphToCode(uint32_t Glyph) const { return 0; }
  virtual void AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) {}
  virtual void Finish() {}
};

class TCMAPFormat0Table : public TCMAPFormatTable {
 public:
  TCMAPFormat0Table() { Format = 0; }
  uint16_t length = 262, language = 0;
  uint8_t glyphIdArray[256] = {};
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
  uint32_t LastCode() const override;
  uint32_t CodeToGlyph(uint32_t Code) const override;
  uint32_t GlyphToCode(uint32_t Glyph) const override;
  void AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) override;
};

class TCMAPFormat4Table : public TCMAPFormatTable {
 public:
  TCMAPFormat4Table() { Format = 4; }
  uint16_t length = 0, language = 0, segCountX2 = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
  std::vector<uint16_t> endCode;
  uint16_t reservedPad = 0;
  std::vector<uint16_t> startCode, idDelta, idRangeOffset;
  std::vector<uint16_t> glyphIdArray;

  int32_t SegCount() const { return int32_t(endCode.size()); }
  // The glyph of Code in segment Seg when the segment uses a range offset (0 when the index
  // falls outside glyphIdArray or the entry is 0), idDelta applied.
  uint32_t RangeGlyph(int32_t Seg, uint32_t Code) const;

  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
  uint32_t LastCode() const override;
  void Assign(const TCMAPFormatTable& Source, const THtCMap* Map) override;
  void ShiftGlyphs(int32_t Index) override;
  uint32_t CodeToGlyph(uint32_t Code) const override;
  uint32_t GlyphToCode(uint32_t Glyph) const override;
  void AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) override;
  void Finish() override;

 private:
  void DeleteSegment(int32_t I);
  void AppendSegment(uint16_t S, uint16_t E, uint16_t Delta, uint16_t RangeOffset);
};

class TCMAPFormat6Table : public TCMAPFormatTable {
 public:
  TCMAPFormat6Table() { Format = 6; }
  uint16_t length = 0, language = 0, firstCode = 0, entryCount = 0;
  std::vector<uint16_t> glyphIdArray;
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
  uint32_t LastCode() const override;
  uint32_t CodeToGlyph(uint32_t Code) const override;
};

class TCMAPFormat8Table : public TCMAPFormatTable {
 public:
  TCMAPFormat8Table() { Format = 8; }
  uint16_t reserved = 0;
  uint32_t length = 0, language = 0;
  uint8_t is32[8192] = {};
  uint32_t nGroups = 0;
  TBytes Groups;  // nGroups records of 12 bytes, as read
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
};

class TCMAPFormat10Table : public TCMAPFormatTable {
 public:
  TCMAPFormat10Table() { Format = 10; }
  uint16_t reserved = 0;
  uint32_t length = 0, language = 0, startCharCode = 0, numChars = 0;
  std::vector<uint16_t> glyphs;
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
  uint32_t CodeToGlyph(uint32_t Code) const override;
};

struct TCMAPSequentialMapGroup {
  uint32_t startCharCode = 0, endCharCode = 0, startGlyphID = 0;
};

// Formats 12 and 13; a format 13 subtable is written back with its own number, and every
// code of one of its groups gives the group's glyph.
class TCMAPFormat12Table : public TCMAPFormatTable {
 public:
  TCMAPFormat12Table() {
    Format = 12;
    EncodingID = 4;
  }
  uint32_t MaxCode = 0;
  uint16_t reserved = 0;
  uint32_t length = 0, language = 0, numGroups = 0;
  std::vector<TCMAPSequentialMapGroup> groups;  // the first numGroups are in use

  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
  uint32_t LastCode() const override;
  uint32_t CodeToGlyph(uint32_t Code) const override;
  uint32_t GlyphToCode(uint32_t Glyph) const override;
  void AddRange(uint32_t FirstCode, uint32_t LastCode, uint32_t FirstGlyph) override;
  void Finish() override;
};

struct TCMAPVariatorSelector {
  uint32_t varSelector = 0;  // 24 bits in the file
  uint32_t defaultUVSOffset = 0, nonDefaultUVSOffset = 0;
};

class TCMAPFormat14Table : public TCMAPFormatTable {
 public:
  TCMAPFormat14Table() { Format = 14; }
  uint32_t length = 0, numVarSelectorRecords = 0;
  std::vector<TCMAPVariatorSelector> Records;
  TBytes Rest;  // the rest of the subtable after the records
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
};

class TCMAPFormatUnknownTable : public TCMAPFormatTable {
 public:
  uint16_t length = 0;
  TBytes Data;  // the bytes after format and length
  void LoadFromStream(TStream& Stream, int64_t End) override;
  void SaveToStream(TStream& Stream) override;
};

struct TCMAPEncodingRec {
  uint16_t platformID = 0, encodingID = 0;
  uint32_t offset = 0;
};

class TOTFCMAPTable : public TOTFTable {
 public:
  explicit TOTFCMAPTable(TOTFFont* AFont) : TOTFTable(AFont) { Tag = MakeTag("cmap"); }

  std::vector<std::unique_ptr<TCMAPFormatTable>> Subtables;
  uint16_t version = 0, numTables = 0;
  std::vector<TCMAPEncodingRec> Records;
  TCMAPFormat0Table* Format0 = nullptr;
  TCMAPFormat12Table* Format12 = nullptr;
  TCMAPFormat4Table* Format4 = nullptr;
  TCMAPFormat6Table* Format6 = nullptr;

  int32_t SubtableCount() const { return int32_t(Subtables.size()); }
  TCMAPFormatTable* GetSubtable(int32_t Index) const { return Subtables[size_t(Index)].get(); }
  // Appends (the table owns it) and refreshes the format references.
  void AddSubtable(TCMAPFormatTable* Subtable);
  // Detaches the subtable without freeing it; the caller owns it afterwards.
  void DeleteSubtable(TCMAPFormatTable* Subtable);
  void DeleteFormat(uint16_t AFormat);
  void KeepFormat(uint16_t AFormat);
  TCMAPFormatTable* FindFormat(uint16_t AFormat) const;
  void RefreshFormats();
  // Asks the subtables from the last to the first; the first nonzero glyph, else 0.
  uint32_t CharToGlyph(uint32_t Code) const;
  uint32_t MaxCode() const;

  void LoadFromStream(TStream& Stream, uint32_t ALength, uint32_t ATag) override;
  void SaveToStream(TStream& Stream) override;
};

}  // namespace qv
