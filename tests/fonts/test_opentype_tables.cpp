// The core tables: what they read, what they recompute and what they write.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"

using namespace qv;
using namespace fonttest;

namespace {

TBytes Written(TOTFTable& t) {
  TBytesStream s;
  t.SaveToStream(s);
  return s.Bytes();
}

template <typename T>
T* Load(TOTFFont& f, const Bytes& data, const char* tag) {
  auto* t = new T(&f);
  TPointerStream s(data.data(), int64_t(data.size()));
  t->LoadFromStream(s, uint32_t(data.size()), MakeTag(tag));
  return t;
}

TOTFFont* LoadFont(TOTFFont& f, const Bytes& sfnt) {
  f.LoadFromBytes(sfnt);
  return &f;
}

TBytes SaveSfnt(TOTFFont& f) {
  TBytesStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

// A composite glyph of the given components; flags per component, MORE_COMPONENTS added.
Bytes Composite(const std::vector<std::pair<uint16_t, uint16_t>>& parts) {
  BE g;
  g.u16(0xFFFF).u16(0).u16(0).u16(50).u16(50);
  for (size_t i = 0; i < parts.size(); ++i) {
    uint16_t flags = parts[i].second | (i + 1 < parts.size() ? MORE_COMPONENTS : 0);
    g.u16(flags).u16(parts[i].first);
    g.zeros((flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
    if (flags & WE_HAVE_A_SCALE) g.zeros(2);
    else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) g.zeros(4);
    else if (flags & WE_HAVE_A_TWO_BY_TWO) g.zeros(8);
  }
  return g.b;
}

}  // namespace

TEST(GlyfTable, ShortOffsetsBelow65000Bytes) {
  for (auto [dataSize, fits] : {std::pair<size_t, bool>{64989, true}, {64990, false}}) {
    auto tables = TinyFont({SimpleGlyph(3)});
    TOTFFont f;
    f.LoadFromBytes(BuildSfnt(0x00010000, tables));
    f.Glyf->Glyphs[0].Data.assign(dataSize, 0);  // 10 + data bytes in all
    EXPECT_EQ(f.Glyf->FitsShortOffsets(), fits);
    TOTFFont g;
    g.LoadFromBytes(SaveSfnt(f));
    EXPECT_EQ(g.Head->Header.indexToLocFormat, fits ? 0 : 1) << dataSize;
    EXPECT_EQ(g.Loca->ShortOffsets, fits);
    EXPECT_EQ(g.Glyf->Glyphs[0].Data.size(), (dataSize + 10 + 3) / 4 * 4 - 10);  // padded to 4
  }
}

TEST(GlyfTable, SubsetKeepsOnlyUsedGlyphsAndTheGlyphCount) {
  TOTFFont f;
  LoadFont(f, BuildSfnt(0x00010000, TinyFont({SimpleGlyph(3), SimpleGlyph(1), SimpleGlyph(2), SimpleGlyph(3),
                                              SimpleGlyph(4), SimpleGlyph(5)})));
  f.SetGlyphUsed(0, false);
  f.SetGlyphUsed(3, true);
  f.SetGlyphUsed(5, true);
  TOTFFont g;
  g.LoadFromBytes(SaveSfnt(f));
  ASSERT_EQ(g.Glyf->Count(), 6);
  EXPECT_EQ(g.MaxP->Profile.numGlyphs, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.Glyf->Glyphs[size_t(i)].Empty, i != 3 && i != 5) << i;
  EXPECT_EQ(g.Loca->GetOffset(4) - g.Loca->GetOffset(3), 20u);  // 10 + 4 + 3 flags = 17 bytes, padded
  EXPECT_EQ(g.Loca->GetOffset(6) - g.Loca->GetOffset(5), 20u);  // 10 + 4 + 5 flags
  const TBytes& d = f.Glyf->Glyphs[3].Data;
  EXPECT_EQ(TBytes(g.Glyf->Glyphs[3].Data.begin(), g.Glyf->Glyphs[3].Data.begin() + long(d.size())), d);
}

TEST(GlyfTable, MarkAllGlyphsKeepsNestedComponents) {
  // 5 -> 1 (a lower index) -> 3 -> {2 with a two-by-two matrix, 4 with word arguments};
  // 6 and 7 refer to each other; 0 is used by nobody.
  std::vector<Bytes> glyphs = {SimpleGlyph(3),
                               Composite({{3, 0}}),
                               SimpleGlyph(3),
                               Composite({{2, WE_HAVE_A_TWO_BY_TWO}, {4, ARG_1_AND_2_ARE_WORDS}}),
                               SimpleGlyph(3),
                               Composite({{1, WE_HAVE_A_SCALE}}),
                               Composite({{7, 0}}),
                               Composite({{6, 0}})};
  TOTFFont f;
  LoadFont(f, BuildSfnt(0x00010000, TinyFont(glyphs)));
  EXPECT_EQ(GetCompositeComponents(f.Glyf->Glyphs[3]), (std::vector<uint16_t>{2, 4}));
  f.Glyf->Glyphs[5].Used = true;
  f.Glyf->Glyphs[6].Used = true;
  f.MarkAllGlyphs();
  std::vector<bool> empty;
  for (const auto& g : f.Glyf->Glyphs) empty.push_back(g.Empty);
  EXPECT_EQ(empty, (std::vector<bool>{true, false, false, false, false, false, false, false}));
}

TEST(CoreTables, WrittenSizesFollowTheVersions) {
  TOTFFont f;
  // post 2.0 with names is written as 3.0 without them.
  BE post;
  post.u32(0x00020000).u32(0).u16(0).u16(0).zeros(20).u16(3).u16(0).u16(258).u16(259);
  post.u8(3).raw({'a', 'b', 'c'}).u8(1).raw({'x'});
  auto* p = Load<TOTFPostScriptTable>(f, post.b, "post");
  ASSERT_EQ(p->Header2.GlyphNames.size(), 2u);
  EXPECT_EQ(p->Header2.GlyphNames[0], TBytes({'a', 'b', 'c'}));
  TBytes pw = Written(*p);
  EXPECT_EQ(pw.size(), 32u);
  EXPECT_EQ(GetU32BE(pw.data()), 0x00030000u);
  // OS/2: 96 bytes for version 0, 86 for 1, 100 for 5; version 0 reads 78 bytes only.
  for (auto [version, size] : {std::pair<int, size_t>{0, 96}, {1, 86}, {4, 96}, {5, 100}}) {
    BE os2;
    os2.u16(uint16_t(version)).u16(400).zeros(96);
    os2.b[80] = 0x12;  // inside the code-page ranges
    auto* o = Load<TOTFOS2Table>(f, os2.b, "OS/2");
    EXPECT_EQ(o->OS2.xAvgCharWidth, 400);
    EXPECT_EQ(o->OS2.ulCodePageRange1 != 0, version != 0) << version;
    EXPECT_EQ(Written(*o).size(), size) << version;
  }
  // maxp 0.5 has six bytes.
  auto* m = Load<TOTFMaxProfileTable>(f, BE().u32(0x00005000).u16(7).b, "maxp");
  EXPECT_EQ(m->Profile.numGlyphs, 7);
  EXPECT_EQ(Written(*m).size(), 6u);
}

// Names are read in glyph order for the indexes past the standard names; a name cut by the
// table's end keeps what is there and nothing is read after it.
TEST(CoreTables, PostNamesStopAtTheTableEnd) {
  TOTFFont f;
  BE post;
  post.u32(0x00020000).u32(0).u16(0).u16(0).zeros(20).u16(6).u16(258).u16(12).u16(259).u16(0).u16(260).u16(261);
  post.u8(3).raw({'a', 'b', 'c'}).u8(0).u8(5).raw({'y', 'z'});
  auto* p = Load<TOTFPostScriptTable>(f, post.b, "post");
  EXPECT_EQ(p->Header2.GlyphNameIndex, (std::vector<uint16_t>{258, 12, 259, 0, 260, 261}));
  ASSERT_EQ(p->Header2.GlyphNames.size(), 3u);
  EXPECT_EQ(p->Header2.GlyphNames[0], TBytes({'a', 'b', 'c'}));
  EXPECT_TRUE(p->Header2.GlyphNames[1].empty());
  EXPECT_EQ(p->Header2.GlyphNames[2], TBytes({'y', 'z'}));
}

TEST(NameTable, RecordsAreSortedAndStringsLaidOutAgain) {
  BE name;
  name.u16(0).u16(3).u16(6 + 36);
  name.u16(3).u16(1).u16(0x409).u16(4).u16(4).u16(0);   // full name "AB" UTF-16
  name.u16(1).u16(0).u16(0).u16(1).u16(3).u16(4);       // Mac family "Fam"
  name.u16(3).u16(1).u16(0x409).u16(1).u16(60).u16(500);  // offset beyond the table
  name.u16('A').u16('B').raw({'F', 'a', 'm'});
  TOTFFont f;
  auto* n = Load<TOTFNameTable>(f, name.b, "name");
  EXPECT_EQ(n->GetString(0), u"AB");
  EXPECT_EQ(n->GetString(1), u"Fam");
  EXPECT_TRUE(n->Strings[2].empty());
  EXPECT_EQ(n->FindName(1), u"");  // the Windows English record wins, even when empty
  n->SetString(2, u"Fé");
  EXPECT_EQ(n->FindName(1), u"Fé");
  TBytes w = Written(*n);
  TOTFFont g;
  auto* m = Load<TOTFNameTable>(g, w, "name");
  ASSERT_EQ(m->Records.size(), 3u);
  EXPECT_EQ(m->Records[0].platformID, 1);
  EXPECT_EQ(m->Records[1].nameID, 1);
  EXPECT_EQ(m->Records[2].nameID, 4);
  EXPECT_EQ(m->GetString(1), u"Fé");
  EXPECT_EQ(m->GetString(2), u"AB");
  n->SetString(0, u"Zé");  // Macintosh Roman: one byte per character
  EXPECT_EQ(m->Records[0].length, 3);
}

TEST(KernTable, FormatZeroGivesPairsOtherFormatsAreKept) {
  BE kern;
  kern.u16(0).u16(2);
  kern.u16(0).u16(14 + 12).u16(0x0001).u16(2).u16(12).u16(1).u16(0);  // format 0, horizontal
  kern.u16(3).u16(4).u16(0xFFB0).u16(5).u16(6).u16(20);
  kern.u16(0).u16(10).u16(0x0101).zeros(4);  // format 1
  TOTFFont f;
  auto* k = Load<TOTFKerningTable>(f, kern.b, "kern");
  ASSERT_EQ(k->Subtables.size(), 1u);
  ASSERT_EQ(k->Subtables[0].Pairs.size(), 2u);
  EXPECT_EQ(k->Subtables[0].Pairs[0].Key, (3u << 16) | 4u);
  EXPECT_EQ(k->Subtables[0].Pairs[0].Value, -80);
  EXPECT_EQ(k->KernHeader.SubtableHeaders.size(), 2u);
  EXPECT_EQ(Written(*k), TBytes(kern.b));
  TOTFFont skip;
  skip.SkipLayoutTables = true;
  auto* s = Load<TOTFKerningTable>(skip, kern.b, "kern");
  EXPECT_TRUE(s->Subtables.empty());
  EXPECT_EQ(s->Data.size(), kern.b.size());
  // A pair count beyond the data and subtables of zero length end quietly.
  BE bad;
  bad.u16(0).u16(60000).u16(0).u16(0).u16(0).u16(60000).zeros(16);
  auto* b = Load<TOTFKerningTable>(f, bad.b, "kern");
  EXPECT_LE(b->Subtables.size(), 1u);
}

TEST(MetricsTables, HheaAndOS2RecomputeFromGlyphsAndMetrics) {
  TOTFFont f;
  LoadFont(f, BuildSfnt(0x00010000, TinyFont({SimpleGlyph(3, 100), SimpleGlyph(3, 300), {}})));
  // Advances 500, 501, 502 with lsb 10; boxes 0..100 and 0..300; glyph 2 is empty.
  TBytes h = Written(*f.HHea);
  EXPECT_EQ(GetU16BE(&h[10]), 502);          // advanceWidthMax, the empty glyph included
  EXPECT_EQ(GetI16BE(&h[12]), 10);           // minLeftSideBearing
  EXPECT_EQ(GetI16BE(&h[14]), 501 - 10 - 300);  // minRightSideBearing
  EXPECT_EQ(GetI16BE(&h[16]), 310);          // xMaxExtent
  EXPECT_EQ(GetU16BE(&h[34]), 3);            // numberOfHMetrics
  auto* os2 = new TOTFOS2Table(&f);
  os2->Tag = MakeTag("OS/2");
  f.OS2 = os2;
  TBytes o = Written(*os2);
  EXPECT_EQ(GetI16BE(&o[2]), (500 + 501) / 2);  // mean advance of the glyphs that are not empty
}

TEST(MetricsTables, CountsBeyondTheDataSizeNothing) {
  auto t = TinyFont({SimpleGlyph(3)});
  PutU16BE(&t[1].second[34], 60000);  // hhea numberOfHMetrics
  PutU16BE(&t[2].second[4], 60000);   // maxp numGlyphs
  TOTFFont f;
  LoadFont(f, BuildSfnt(0x00010000, t));
  EXPECT_EQ(f.HMtx->HMetrics.size(), 1u);
  EXPECT_TRUE(f.HMtx->LeftSideBearings.empty());
  EXPECT_EQ(f.Loca->EntryCount(), 2u);
  EXPECT_EQ(f.Glyf->Count(), 60000);
  EXPECT_FALSE(f.Glyf->Glyphs[0].Empty);
  EXPECT_TRUE(f.Glyf->Glyphs[1].Empty);
}

TEST(MetricsTables, OverlappingGlyphsAndNamesCopyTheirTableAFewTimesAtMost) {
  // Every other loca entry points back to the start: each glyph would be the whole table.
  auto t = TinyFont({SimpleGlyph(3)});
  const uint16_t n = 4000;
  t[4].second.clear();
  BE loca;
  for (uint32_t i = 0; i <= n; ++i) loca.u32(i % 2 ? 1000 : 0);
  t[4].second = loca.b;
  t[5].second.assign(1000, 0);
  PutU16BE(&t[2].second[4], n);
  TOTFFont f;
  f.LoadFromBytes(BuildSfnt(0x00010000, t));
  size_t total = 0;
  for (const auto& g : f.Glyf->Glyphs) total += g.Data.size();
  EXPECT_GT(total, 0u);
  EXPECT_LE(total, 4u * 1000 + 65536);
  // Name records that all point at the same long string.
  BE name;
  name.u16(0).u16(5000).u16(6 + 12 * 5000);
  for (int i = 0; i < 5000; ++i) name.u16(3).u16(1).u16(0x409).u16(1).u16(2000).u16(0);
  name.zeros(2000);
  TOTFFont g;
  auto* nt = Load<TOTFNameTable>(g, name.b, "name");
  size_t strings = 0;
  for (const auto& s : nt->Strings) strings += s.size();
  EXPECT_LE(strings, 4 * name.b.size() + 65536);
  EXPECT_EQ(nt->Strings[0].size(), 2000u);
}
