// Character maps: the subtable formats, building format 4 and 12 maps, writing the table.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "fonts/cmap_tables.h"

using namespace qv;
using namespace fonttest;

namespace {

// The tests pass temporaries, as in LoadCmap(SaveCmap(*t)), so both the stream and the bytes are
// gone when the table is queried: lookups can only rest on what LoadFromStream stored.
std::unique_ptr<TOTFCMAPTable> LoadCmap(const Bytes& data) {
  auto t = std::make_unique<TOTFCMAPTable>(nullptr);
  TPointerStream s(data.data(), int64_t(data.size()));
  t->LoadFromStream(s, uint32_t(data.size()), MakeTag("cmap"));
  return t;
}

Bytes SaveCmap(TOTFCMAPTable& t) {
  TBytesStream s;
  t.SaveToStream(s);
  return s.Bytes();
}

struct Seg {
  uint16_t Start, End, Delta, RangeOffset;
};

// A format 4 subtable from its segments and glyph index array.
Bytes Format4(const std::vector<Seg>& segs, const std::vector<uint16_t>& glyphIds) {
  BE b;
  uint16_t n = uint16_t(segs.size());
  // The length is 14 header bytes, 2 bytes of padding, four 16-bit arrays over the segments and
  // the glyph ids: two segments without glyph ids give 16 + 16 = 32. The three binary search
  // fields are written as 0, so these tests also need a loader that does not depend on them.
  b.u16(4).u16(uint16_t(16 + 8 * n + 2 * glyphIds.size())).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  for (const Seg& s : segs) b.u16(s.End);
  // The format puts a 16-bit pad between the end codes and the start codes; without it every later
  // array would be read one entry off.
  b.u16(0);
  for (const Seg& s : segs) b.u16(s.Start);
  for (const Seg& s : segs) b.u16(s.Delta);
  for (const Seg& s : segs) b.u16(s.RangeOffset);
  for (uint16_t g : glyphIds) b.u16(g);
  return b.b;
}

// A cmap table of records (platform, encoding, subtable index) over the subtables.
Bytes Cmap(const std::vector<std::tuple<uint16_t, uint16_t, int>>& recs, const std::vector<Bytes>& subs) {
  BE b;
  b.u16(0).u16(uint16_t(recs.size()));
  std::vector<uint32_t> offsets;
  // Offsets count from the start of the cmap table, past a 4-byte header and 8 bytes per record:
  // with two records the first subtable lies at 20.
  uint32_t off = 4 + 8 * uint32_t(recs.size());
  for (const Bytes& s : subs) {
    offsets.push_back(off);
    off += uint32_t(s.size());
  }
  // Records may repeat an index, which gives them the same offset; this is how the tests make a
  // shared subtable. Each index must exist in subs.
  for (auto [p, e, i] : recs) b.u16(p).u16(e).u32(offsets[size_t(i)]);
  for (const Bytes& s : subs) b.raw(s);
  return b.b;
}

// Reads the record directory straight from the written bytes, not through the loader, so tests see
// the order and offsets as stored. The data must hold the 4-byte header and all records it counts.
std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> RecordsOf(const Bytes& cmap) {
  std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> r;
  for (uint16_t i = 0; i < GetU16BE(&cmap[2]); ++i)
    r.emplace_back(GetU16BE(&cmap[4 + 8 * i]), GetU16BE(&cmap[6 + 8 * i]), GetU32BE(&cmap[8 + 8 * i]));
  return r;
}

}  // namespace

TEST(CmapTable, SharedSubtableLoadsOnceAndRecordsAreSortedWithoutTwins) {
  // The delta wraps modulo 65536: 3 - 0x41 is stored as 0xFFC2, and 0x42 + 0xFFC2 = 0x10004 leaves
  // glyph 4. In the closing segment 0xFFFF + 1 leaves 0.
  Bytes f4 = Format4({{0x41, 0x5A, uint16_t(3 - 0x41), 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  auto t = LoadCmap(Cmap({{3, 1, 0}, {0, 3, 0}}, {f4}));
  ASSERT_EQ(t->SubtableCount(), 1);
  EXPECT_EQ(t->GetSubtable(0)->PlatformID, 3);
  EXPECT_EQ(t->CharToGlyph(0x42), 4u);
  Bytes out = SaveCmap(*t);
  auto recs = RecordsOf(out);
  ASSERT_EQ(recs.size(), 2u);  // the added (0, 3) twin is the font's own record: once
  // The expected offset is taken from the other record, so this also checks that both records
  // point at one copy of the subtable.
  EXPECT_EQ(recs[0], std::make_tuple(uint16_t(0), uint16_t(3), std::get<2>(recs[1])));
  EXPECT_EQ(std::get<0>(recs[1]), 3);
  // A Windows format 4 and a Unicode format 12 get their twins, sorted by platform and encoding.
  TOTFCMAPTable b(nullptr);
  auto* w = new TCMAPFormat4Table();
  w->PlatformID = 3;
  w->EncodingID = 1;
  w->AddRange(0x20, 0x7E, 1);
  // The closing segment a format 4 table must end with. A first glyph of 0x10000 gives the delta
  // 0x10000 - 0xFFFF = 1, so code 0xFFFF wraps to glyph 0.
  w->AddRange(0xFFFF, 0xFFFF, 0x10000);
  b.AddSubtable(w);
  auto* u = new TCMAPFormat12Table();
  // The ids of this subtable stay at their defaults, unlike those of w; it accounts for the keys
  // (0, 4) and (3, 10) below.
  u->AddRange(0x1F600, 0x1F64F, 200);
  b.AddSubtable(u);
  recs = RecordsOf(SaveCmap(b));
  std::vector<std::pair<int, int>> keys;
  for (auto& r : recs) keys.emplace_back(std::get<0>(r), std::get<1>(r));
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 3}, {0, 4}, {3, 1}, {3, 10}}));
}

TEST(CmapTable, VariationSequencesGetNoWindowsTwin) {
  Bytes f4 = Format4({{0x41, 0x5A, uint16_t(3 - 0x41), 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  BE f14;
  // The length is a 10-byte header plus one 11-byte record: a 3-byte selector, 00 FE 0F, and two
  // 32-bit offsets. Both offsets are 0, so the record has neither a default nor a non-default
  // table.
  f14.u16(14).u32(10 + 11).u32(1).u8(0).u8(0xFE).u8(0x0F).u32(0).u32(0);
  auto t = LoadCmap(Cmap({{0, 3, 0}, {0, 5, 1}, {3, 1, 0}}, {f4, f14.b}));
  ASSERT_EQ(t->SubtableCount(), 2);
  Bytes out = SaveCmap(*t);
  std::vector<std::pair<int, int>> keys;
  for (auto& r : RecordsOf(out)) keys.emplace_back(std::get<0>(r), std::get<1>(r));
  // The format 4 subtable has both its records already, and (0, 5) stays alone: a Windows record
  // for it would show up here as a fourth key.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 3}, {0, 5}, {3, 1}}));
  auto again = LoadCmap(out);
  ASSERT_EQ(again->SubtableCount(), 2);
  auto* v = dynamic_cast<TCMAPFormat14Table*>(again->GetSubtable(1));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Records.size(), 1u);
  EXPECT_EQ(v->Records[0].varSelector, 0xFE0Fu);
}

TEST(CmapTable, BuiltFormat4MapsAndWritesThreeSegments) {
  TCMAPFormat4Table t;
  t.AddRange(0x20, 0x7E, 3);
  t.AddRange(0xA0, 0xFF, 98);
  t.AddRange(0xFFFF, 0xFFFF, 0x10000);
  // 3 + (0x41 - 0x20) = 36. Code 0x80 below falls between the two ranges and gives 0, the missing
  // glyph.
  EXPECT_EQ(t.CodeToGlyph(0x41), 36u);
  EXPECT_EQ(t.CodeToGlyph(0xA0), 98u);
  EXPECT_EQ(t.CodeToGlyph(0x80), 0u);
  EXPECT_EQ(t.GlyphToCode(36), 0x41u);
  // The last code is that of the last real range; the closing 0xFFFF segment does not count.
  EXPECT_EQ(t.LastCode(), 0xFFu);
  TBytesStream s;
  t.SaveToStream(s);
  EXPECT_EQ(GetU16BE(s.Bytes().data() + 6), 6);  // segCountX2
  EXPECT_EQ(t.CodeToGlyph(0xFFFF), 0u);           // the terminator maps to glyph 0
}

TEST(CmapTable, AdjacentRangesWithOneDeltaMergeOnWriting) {
  TCMAPFormat4Table t;
  t.AddRange(0x41, 0x41, 36);
  t.AddRange(0x42, 0x42, 37);
  t.AddRange(0xFFFF, 0xFFFF, 0x10000);
  TBytesStream s;
  t.SaveToStream(s);
  // Both ranges have the delta -29 (36 - 0x41 and 37 - 0x42), so they become one segment beside
  // the terminator. SaveToStream merges in the table itself: the arrays read here are those of t
  // after the call.
  ASSERT_EQ(t.SegCount(), 2);
  EXPECT_EQ(t.startCode[0], 0x41);
  EXPECT_EQ(t.endCode[0], 0x42);
  EXPECT_EQ(t.CodeToGlyph(0x42), 37u);
}

TEST(CmapTable, LoadedRangeOffsetsMapTheSameAfterWriting) {
  // Two delta segments that merge on writing, before a segment that maps through the glyph
  // index array: its offset must follow its new position.
  std::vector<Seg> segs = {{0x20, 0x21, uint16_t(10 - 0x20), 0},
                           {0x22, 0x23, uint16_t(10 - 0x20), 0},
                           {0x41, 0x43, 0, 0},
                           {0xFFFF, 0xFFFF, 1, 0}};
  // A range offset counts bytes from its own place in the offset array. From entry 2 of 4 there
  // are two 16-bit entries to the end of that array, so 4 bytes lead to the first glyph id.
  segs[2].RangeOffset = uint16_t(2 * (4 - 2));  // glyphIdArray[0] is the glyph of 0x41
  Bytes sub = Format4(segs, {50, 0, 52});
  auto t = LoadCmap(Cmap({{3, 1, 0}}, {sub}));
  auto lookups = [](const TOTFCMAPTable& c) {
    std::vector<uint32_t> g;
    for (uint32_t code : {0x20u, 0x23u, 0x41u, 0x42u, 0x43u, 0x44u}) g.push_back(c.CharToGlyph(code));
    return g;
  };
  std::vector<uint32_t> before = lookups(*t);
  // 0x23 maps by delta to 10 + 3. 0x42 lies inside the third segment, but its array entry is 0, so
  // it has no glyph, just like 0x44 outside all segments.
  EXPECT_EQ(before, (std::vector<uint32_t>{10, 13, 50, 0, 52, 0}));
  EXPECT_EQ(t->Format4->GlyphToCode(52), 0x43u);
  auto again = LoadCmap(SaveCmap(*t));
  ASSERT_NE(again->Format4, nullptr);
  EXPECT_EQ(again->Format4->SegCount(), 3);
  EXPECT_EQ(lookups(*again), before);
  // The segment is now number 1, not 2, as the two before it became one.
  EXPECT_EQ(again->Format4->RangeGlyph(1, 0x43), 52u);
}

TEST(CmapTable, Format12And13) {
  TCMAPFormat12Table t;
  t.AddRange(0x1F600, 0x1F64F, 500);
  t.AddRange(0x41, 0x5A, 3);
  // 0x42 keeps 3 + 1 = 4 from the range added first and does not become 9.
  t.AddRange(0x42, 0x43, 9);  // covered already: nothing changes
  // The ranges were added out of code order; Finish comes before the group count and the lookups
  // are used.
  t.Finish();
  EXPECT_EQ(t.numGroups, 2u);
  EXPECT_EQ(t.CodeToGlyph(0x1F601), 501u);
  EXPECT_EQ(t.CodeToGlyph(0x1F650), 0u);
  EXPECT_EQ(t.CodeToGlyph(0x42), 4u);
  EXPECT_EQ(t.GlyphToCode(501), 0x1F601u);
  EXPECT_EQ(t.LastCode(), 0x1F64Fu);
  // Format 13: every code of a group gives the group's glyph; written with its own number.
  BE f13;
  // The length 28 is a 16-byte header and one 12-byte group of first code, last code and glyph.
  f13.u16(13).u16(0).u32(28).u32(0).u32(1).u32(0x4E00).u32(0x9FFF).u32(7);
  auto c = LoadCmap(Cmap({{0, 6, 0}}, {f13.b}));
  ASSERT_EQ(c->SubtableCount(), 1);
  EXPECT_EQ(c->Format12, nullptr);
  EXPECT_EQ(c->CharToGlyph(0x4E00), 7u);
  // Read as format 12, the same group would give 7 + 0x51FF here. The reverse lookup of glyph 7
  // returns the first code of the group.
  EXPECT_EQ(c->CharToGlyph(0x9FFF), 7u);
  EXPECT_EQ(c->GetSubtable(0)->GlyphToCode(7), 0x4E00u);
  Bytes out = SaveCmap(*c);
  EXPECT_EQ(GetU16BE(&out[std::get<2>(RecordsOf(out)[0])]), 13);
}

TEST(CmapTable, WritingDropsFormat0BesideFormat4) {
  BE f0;
  f0.u16(0).u16(262).u16(0).zeros(256);
  f0.b[6 + 0x41] = 5;
  Bytes f4 = Format4({{0x41, 0x41, uint16_t(9 - 0x41), 0}, {0xFFFF, 0xFFFF, 1, 0}}, {});
  auto t = LoadCmap(Cmap({{1, 0, 0}, {3, 1, 1}}, {f0.b, f4}));
  EXPECT_EQ(t->SubtableCount(), 2);
  // Format 0 alone would give 5 for this code.
  EXPECT_EQ(t->CharToGlyph(0x41), 9u);  // the last subtable asked first
  auto again = LoadCmap(SaveCmap(*t));
  EXPECT_EQ(again->SubtableCount(), 1);
  EXPECT_EQ(again->Format0, nullptr);
}

TEST(CmapTable, Format0RangesAndOverlongSubtables) {
  TCMAPFormat0Table t;
  t.AddRange(250, 300, 10);
  // The range is cut at 255, the last code of a byte table: 250 to 255 get 10 to 15, and the rest
  // of the range is dropped.
  EXPECT_EQ(t.CodeToGlyph(255), 15u);
  EXPECT_EQ(t.CodeToGlyph(256), 0u);
  EXPECT_EQ(t.CodeToGlyph(249), 0u);
  EXPECT_EQ(t.GlyphToCode(12), 252u);
  // A length above 262 reads no more than the 256 bytes of the array.
  BE f0;
  f0.u16(0).u16(60000).u16(0).zeros(256);
  f0.b[6 + 0x20] = 3;
  auto c = LoadCmap(Cmap({{1, 0, 0}}, {f0.b}));
  EXPECT_EQ(c->CharToGlyph(0x20), 3u);
}

TEST(CmapTable, HostileCountsAndIndexesStayInside) {
  // segCountX2, numGroups and entry counts far beyond the data; a range offset that points
  // past the glyph index array; a record offset beyond the table.
  Bytes f4 = Format4({{0x41, 0x5A, 0, 0x7FFE}, {0xFFFF, 0xFFFF, 1, 0}}, {1});
  // Bytes 6 and 7 hold twice the segment count; this claims 32767 segments in a subtable of 34
  // bytes.
  PutU16BE(&f4[6], 0xFFFE);
  BE f12;
  f12.u16(12).u16(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0x41).u32(0x42).u32(5);
  BE f6;
  // First code 0x20 and 0xFFFF entries, of which one glyph id, 7, is present.
  f6.u16(6).u16(0).u16(0).u16(0x20).u16(0xFFFF).u16(7);
  Bytes all = Cmap({{3, 1, 0}, {3, 10, 1}, {1, 0, 2}}, {f4, f12.b, f6.b});
  BE extra;
  extra.raw(all);
  PutU16BE(&extra.b[2], 4);
  extra.b.insert(extra.b.begin() + 4 + 24, {0, 3, 0, 4, 0x7F, 0, 0, 0});  // a fourth record far away
  // The inserted record moves the subtables 8 bytes back, so the three real offsets grow by 8. The
  // fourth keeps 0x7F000000 and adds no subtable.
  for (size_t i = 0; i < 3; ++i) PutU32BE(&extra.b[8 + 8 * i], GetU32BE(&extra.b[8 + 8 * i]) + 8);
  auto t = LoadCmap(extra.b);
  EXPECT_EQ(t->SubtableCount(), 3);
  // Format 6, the last subtable, is asked first, but 0x41 would be its entry 0x21 and it holds
  // one. The 5 comes from the format 12 group.
  EXPECT_EQ(t->CharToGlyph(0x41), 5u);
  EXPECT_EQ(t->CharToGlyph(0x20), 7u);
  ASSERT_NE(t->Format6, nullptr);
  EXPECT_EQ(t->Format6->glyphIdArray.size(), 1u);
  ASSERT_NE(t->Format4, nullptr);
  for (uint32_t c = 0x41; c <= 0x5A; ++c) EXPECT_LE(t->Format4->CodeToGlyph(c), 0xFFFFu);
  EXPECT_FALSE(SaveCmap(*t).empty());
}

TEST(CmapTable, AssignFromFormat6ThroughAMap) {
  TCMAPFormat6Table src;
  src.firstCode = 0x41;
  src.glyphIdArray = {3, 4};
  THtCMap map;
  map.AddRec(0x41, 0x42, 0x391, String(), String());  // A, B -> Greek capitals
  // The map is sorted after its records are added and before Assign looks codes up in it.
  map.Sort();
  TCMAPFormat4Table t;
  t.Assign(src, &map);
  EXPECT_EQ(t.CodeToGlyph(0x391), 3u);
  EXPECT_EQ(t.CodeToGlyph(0x392), 4u);
  // The new table is keyed by the mapped codes only; the source code 0x41 is not carried over.
  EXPECT_EQ(t.CodeToGlyph(0x41), 0u);
  // Assign adds the closing segment itself, with the same delta of 1 that the other tests get by
  // adding 0xFFFF with glyph 0x10000.
  EXPECT_EQ(t.endCode.back(), 0xFFFF);
  EXPECT_EQ(t.idDelta.back(), 1);
}
