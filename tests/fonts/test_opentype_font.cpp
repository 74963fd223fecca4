// The sfnt font model: loading sfnt, collections and WOFF, writing both back, glyph marks.
#include <gtest/gtest.h>

#include <algorithm>

#include "font_test_support.h"
#include "fonts/cmap_tables.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_tables.h"

using namespace qv;
using namespace fonttest;

namespace {

// The stream's position ends just after the directory, so the result is taken from Bytes, which
// holds the whole file.
TBytes SaveSfnt(TOTFFont& f) {
  TBytesStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

TBytes SaveWOFF(TOTFFont& f) {
  TBytesStream s;
  f.SaveToWOFF(s);
  return s.Bytes();
}

struct DirEntry {
  uint32_t Tag, CheckSum, Offset, Length;
};

// An sfnt file has a 12-byte header with the table count at byte 4, then 16 bytes per table: tag,
// checksum, offset, length. Entry 5, for example, starts at 12 + 16 * 5 = 92. Nothing is checked
// against the size, so the input must hold a complete directory.
std::vector<DirEntry> SfntDirectory(const TBytes& b) {
  std::vector<DirEntry> d;
  uint16_t n = GetU16BE(&b[4]);
  for (uint16_t i = 0; i < n; ++i) {
    const uint8_t* p = &b[12 + 16 * i];
    d.push_back({GetU32BE(p), GetU32BE(p + 4), GetU32BE(p + 8), GetU32BE(p + 12)});
  }
  return d;
}

// The fixed text for the case without an exception makes a load that wrongly succeeds show up as a
// readable mismatch. Exceptions not derived from rtl::Exception pass through and fail the test.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const rtl::Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// The base font has six tables and three glyphs, of which the middle one is empty. The extra
// tables go after them in the order given, so a test can hand them over unsorted.
Bytes TinyWithExtra(const std::vector<std::pair<std::string, Bytes>>& extra, bool align = true) {
  auto t = TinyFont({SimpleGlyph(3), {}, SimpleGlyph(4)});
  t.insert(t.end(), extra.begin(), extra.end());
  return BuildSfnt(0x00010000, t, align);
}

}  // namespace

TEST(OTFFont, FFTMIsDroppedOnLoadAndNotWritten) {
  TOTFFont f;
  f.LoadFromBytes(TinyWithExtra({{"FFTM", Bytes(28, 1)}}));
  EXPECT_EQ(f.FindTable(MakeTag("FFTM")), nullptr);
  EXPECT_EQ(f.TableCount(), 6);
  // The six tables of the base font and FFTM make seven. SourceTags records what the file listed,
  // not what was kept.
  EXPECT_EQ(f.SourceTags.size(), 7u);  // the file's own directory keeps it
  for (const auto& e : SfntDirectory(SaveSfnt(f))) EXPECT_NE(e.Tag, MakeTag("FFTM"));
}

TEST(OTFFont, UnalignedTablesAreWrittenAlignedSortedWithZeroChecksums) {
  TOTFFont f;
  // The extra tables come in descending tag order, have lengths of 5 and 3, and are packed without
  // padding, so neither sorting nor alignment can come out right by chance.
  f.LoadFromBytes(TinyWithExtra({{"zzzz", Bytes(5, 7)}, {"aaaa", Bytes(3, 9)}}, false));
  TBytesStream written;
  f.SaveToStream(written);
  EXPECT_EQ(written.Position(), 12 + 16 * 8);  // the writer stops just after the directory
  TBytes out = written.Bytes();
  auto dir = SfntDirectory(out);
  ASSERT_EQ(dir.size(), 8u);
  for (size_t i = 0; i < dir.size(); ++i) {
    EXPECT_EQ(dir[i].Offset % 4, 0u) << TagToString(dir[i].Tag).size();
    EXPECT_EQ(dir[i].CheckSum, 0u);
    if (i) {
      EXPECT_LT(dir[i - 1].Tag, dir[i].Tag);
    }
  }
  EXPECT_EQ(dir[0].Tag, MakeTag("aaaa"));
  EXPECT_EQ(dir[0].Length, 3u);  // without padding
  EXPECT_EQ(dir.back().Length, 5u);
  // The offset table is computed for the table count.
  EXPECT_EQ(GetU16BE(&out[4]), 8);
  // The search fields follow from eight tables: the largest power of two not above 8 is 8, times
  // 16 gives 128; its logarithm is 3; and 8 * 16 - 128 leaves 0.
  EXPECT_EQ(GetU16BE(&out[6]), 128);
  EXPECT_EQ(GetU16BE(&out[8]), 3);
  EXPECT_EQ(GetU16BE(&out[10]), 0);
  // And reloads with the same tables.
  TOTFFont g;
  g.LoadFromBytes(out);
  EXPECT_EQ(g.TableCount(), 8);
  EXPECT_EQ(static_cast<TOTFUnknownTable*>(g.FindTable(MakeTag("zzzz")))->Data, Bytes(5, 7));
  EXPECT_EQ(g.Glyf->Count(), 3);
  EXPECT_TRUE(g.Glyf->Glyphs[1].Empty);
  EXPECT_EQ(g.Glyf->Glyphs[2].Data, f.Glyf->Glyphs[2].Data);
}

TEST(OTFFont, WOFFStoresSmallTablesRawAndCompressesLargeOnes) {
  Bytes random(300);
  uint32_t x = 12345;
  // A fixed seed gives the same bytes on every run. The top byte is taken because the low bits of
  // such a generator repeat after short periods, which would make the data compressible.
  for (auto& b : random) b = uint8_t((x = x * 1103515245 + 12345) >> 24);
  TOTFFont f;
  // The two zero-filled tables lie on either side of the size limit. Both would shrink well, so
  // t255 staying at 255 bytes shows that its size alone decides.
  f.LoadFromBytes(TinyWithExtra({{"t255", Bytes(255, 0)}, {"t256", Bytes(256, 0)}, {"rand", random}}));
  TBytes woff = SaveWOFF(f);
  ASSERT_EQ(GetU32BE(&woff[0]), MakeTag("wOFF"));
  EXPECT_EQ(GetU32BE(&woff[8]), woff.size());
  uint16_t n = GetU16BE(&woff[12]);
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizes;  // comp, orig
  for (uint16_t i = 0; i < n; ++i) {
    // A WOFF header takes 44 bytes, and each entry 20: tag, offset, compressed length, original
    // length, checksum. Equal lengths mean that the table is stored raw.
    const uint8_t* p = &woff[44 + 20 * i];
    sizes[GetU32BE(p)] = {GetU32BE(p + 8), GetU32BE(p + 12)};
    EXPECT_EQ(GetU32BE(p + 4) % 4, 0u);
  }
  EXPECT_EQ(sizes[MakeTag("t255")], std::make_pair(255u, 255u));
  EXPECT_LT(sizes[MakeTag("t256")].first, 256u);
  EXPECT_EQ(sizes[MakeTag("rand")], std::make_pair(300u, 300u));  // compression would not shrink it
  TOTFFont g;
  g.LoadFromBytes(woff);
  ASSERT_EQ(g.TableCount(), f.TableCount());
  EXPECT_EQ(static_cast<TOTFUnknownTable*>(g.FindTable(MakeTag("rand")))->Data, random);
  EXPECT_EQ(static_cast<TOTFUnknownTable*>(g.FindTable(MakeTag("t256")))->Data, Bytes(256, 0));
  EXPECT_EQ(SaveSfnt(g).size(), SaveSfnt(f).size());
}

TEST(OTFFont, HostileWOFFIsRefused) {
  TOTFFont f;
  f.LoadFromBytes(TinyWithExtra({{"t256", Bytes(1000, 0)}}));
  TBytes good = SaveWOFF(f);
  // Zero can stand for not found because the first entry starts at byte 44.
  size_t entry = 0;
  for (uint16_t i = 0; i < GetU16BE(&good[12]); ++i)
    if (GetU32BE(&good[44 + 20 * i]) == MakeTag("t256")) entry = 44 + 20 * i;
  ASSERT_NE(entry, 0u);
  // Each attempt uses a new font object, so nothing left by a refused load can affect the next
  // one.
  auto load = [](const TBytes& b) { return Message([&] { TOTFFont g; g.LoadFromBytes(b); }); };
  TBytes b = good;
  PutU32BE(&b[entry + 8], uint32_t(b.size() + 1));  // compLength beyond the whole file
  EXPECT_EQ(load(b), "Incorrect WOFF file");
  // Every case starts again from the good file, so it carries exactly one damaged field.
  b = good;
  PutU32BE(&b[entry + 12], 1001);  // inflates to less than origLength
  EXPECT_EQ(load(b), "Incorrect WOFF file");
  b = good;
  PutU32BE(&b[entry + 12], 999);  // inflates to more
  EXPECT_EQ(load(b), "Incorrect WOFF file");
  b = good;
  // 5000 entries of 20 bytes would need 100000 bytes, far more than this file has.
  PutU16BE(&b[12], 5000);  // a directory larger than the file
  EXPECT_EQ(load(b), "Incorrect WOFF file");
  TOTFFont small;
  // Table t256 alone unpacks to 1000 bytes, so the whole font exceeds this limit. The refusal has
  // its own message, apart from the one for malformed files.
  small.MaxWOFFSize = 1000;
  EXPECT_EQ(Message([&] { small.LoadFromBytes(good); }), "WOFF font too large");
}

TEST(OTFFont, SignaturesDecideTheLoader) {
  TOTFFont f;
  EXPECT_EQ(Message([&] { f.LoadFromBytes({'w', 'O', 'F', '2', 0, 0, 0, 0}); }), "WOFF 2.0 fonts are not supported");
  EXPECT_EQ(Message([&] { f.LoadFromBytes({'%', 'P', 'D', 'F'}); }), "Not a TrueType, OpenType or WOFF font");
  // Empty input must be refused like an unknown signature, without reading the four bytes that are
  // not there.
  EXPECT_EQ(Message([&] { f.LoadFromBytes({}); }), "Not a TrueType, OpenType or WOFF font");
}

TEST(OTFFont, CollectionLoadsItsFontN) {
  Bytes a = TinyWithExtra({{"aaaa", Bytes(4, 1)}});
  Bytes b = TinyWithExtra({{"bbbb", Bytes(4, 2)}});
  // A collection whose table offsets count from the start of the file.
  auto relocate = [](Bytes font, uint32_t delta) {
    // Offsets in a single font count from its own start. Inside the collection each one grows by
    // the position of its font, or the tables would be read from the wrong place.
    for (uint16_t i = 0; i < GetU16BE(&font[4]); ++i) PutU32BE(&font[12 + 16 * i + 8], GetU32BE(&font[12 + 16 * i + 8]) + delta);
    return font;
  };
  BE ttc;
  // The collection header is five 32-bit values: tag, version, count and two offsets. It takes 20
  // bytes, so the first font starts at 20 and the second right behind it.
  ttc.tag("ttcf").u32(0x00010000).u32(2).u32(20).u32(uint32_t(20 + a.size()));
  ttc.raw(relocate(a, 20)).raw(relocate(b, uint32_t(20 + a.size())));
  TOTFFont f0;
  f0.LoadFromBytes(ttc.b);
  EXPECT_NE(f0.FindTable(MakeTag("aaaa")), nullptr);
  TOTFFont f1;
  f1.CollectionIndex = 1;
  f1.LoadFromBytes(ttc.b);
  ASSERT_NE(f1.FindTable(MakeTag("bbbb")), nullptr);
  EXPECT_EQ(static_cast<TOTFUnknownTable*>(f1.FindTable(MakeTag("bbbb")))->Data, Bytes(4, 2));
  TOTFFont f2;
  // The index counts from 0, so with two fonts 2 is the first that does not exist.
  f2.CollectionIndex = 2;
  EXPECT_EQ(Message([&] { f2.LoadFromBytes(ttc.b); }), "Font 2 not found in font collection");
}

TEST(OTFFont, RequiredTablesAndTheCFFException) {
  auto t = TinyFont({SimpleGlyph(3)});
  // Removing by position relies on the fixed order TinyFont returns: head is at 0, maxp at 2, loca
  // at 4 and glyf at 5. Other tests here index by the same order.
  t.erase(t.begin() + 2);  // maxp
  TOTFFont f;
  EXPECT_EQ(Message([&] { f.LoadFromBytes(BuildSfnt(0x00010000, t)); }), "Required table maxp not found in font file");
  // CFF outlines: no head, hhea, maxp or loca needed; the CFF program stays raw.
  TOTFFont c;
  c.LoadFromBytes(BuildSfnt(kOTTOVersion, {{"CFF ", Bytes(40, 3)}, {"cmap", BE().u16(0).u16(0).b}}));
  ASSERT_NE(c.CFF, nullptr);
  EXPECT_EQ(c.CFF->Data.size(), 40u);
  EXPECT_EQ(c.Head, nullptr);
  // Without a head table there is no unitsPerEm to read, and 2048 is the fallback.
  EXPECT_EQ(c.UnitsPerEm(), 2048);
  TOTFFont l;
  t = TinyFont({SimpleGlyph(3)});
  t.erase(t.begin() + 4);  // loca, required for TrueType outlines
  EXPECT_EQ(Message([&] { l.LoadFromBytes(BuildSfnt(0x00010000, t)); }), "Required table loca not found in font file");
}

TEST(OTFFont, RemoveTableClearsItsTypedReference) {
  TOTFFont f;
  f.LoadFromBytes(TinyWithExtra({{"DSIG", Bytes(8, 0)}}));
  f.RemoveTable(MakeTag("DSIG"));
  EXPECT_EQ(f.FindTable(MakeTag("DSIG")), nullptr);
  ASSERT_NE(f.HMtx, nullptr);
  f.RemoveTable(MakeTag("hmtx"));
  // The typed pointer must become null together with the table, since GlyphAdvance goes on being
  // called; with no metrics it answers 0.
  EXPECT_EQ(f.HMtx, nullptr);
  EXPECT_EQ(f.GlyphAdvance(0), 0);
  f.RemoveTable(MakeTag("none"));
  // Seven tables less DSIG and hmtx leave five. Removing a tag the font does not have changes
  // nothing.
  EXPECT_EQ(f.TableCount(), 5);
  EXPECT_FALSE(SaveSfnt(f).empty());  // writing after a removal touches no freed table
}

TEST(OTFFont, GlyphMarks) {
  TOTFFont f;
  f.LoadFromBytes(TinyWithExtra({}));
  EXPECT_TRUE(f.IsGlyphUsed(2));
  f.SetGlyphUsed(1, true);  // nothing to do: every glyph is used
  // An empty array means that every glyph is used. The first call with false creates the array
  // with all marks clear, which is why glyph 2 drops out too although only glyph 0 was named.
  EXPECT_TRUE(f.UsedGlyphs.empty());
  f.SetGlyphUsed(0, false);  // from now on only glyphs set later count
  EXPECT_EQ(f.UsedGlyphs.size(), 1u);
  EXPECT_FALSE(f.IsGlyphUsed(0));
  EXPECT_FALSE(f.IsGlyphUsed(2));
  f.SetGlyphUsed(2, true);
  EXPECT_TRUE(f.IsGlyphUsed(2));
  EXPECT_FALSE(f.IsGlyphUsed(100));  // beyond the array
  f.SetGlyphUsed(100, true);         // ignored
  // One element holds the marks of all three glyphs, and a glyph beyond the array does not make it
  // grow.
  EXPECT_EQ(f.UsedGlyphs.size(), 1u);
}

TEST(OTFFont, UnitsPerEmAndAdvances) {
  auto t = TinyFont({SimpleGlyph(3), SimpleGlyph(3)});
  TOTFFont f;
  f.LoadFromBytes(BuildSfnt(0x00010000, t));
  EXPECT_EQ(f.UnitsPerEm(), 1000);
  EXPECT_EQ(f.GlyphAdvance(1), 501);
  EXPECT_EQ(f.GlyphAdvance(7), 501);  // beyond the long metrics: the last one
  // Bytes 18 and 19 of head hold unitsPerEm. Widths are divided by this value, so a zero is
  // replaced by 2048.
  t[0].second[18] = t[0].second[19] = 0;  // unitsPerEm 0
  TOTFFont z;
  z.LoadFromBytes(BuildSfnt(0x00010000, t));
  EXPECT_EQ(z.UnitsPerEm(), 2048);
}

TEST(OTFFont, TruncatedAndOverlongDirectoriesLoadWhatIsThere) {
  Bytes font = TinyWithExtra({});
  PutU16BE(&font[4], 60000);  // numTables far beyond the data
  PutU32BE(&font[12 + 16 * 5 + 12], 0x7FFFFFFF);  // glyf length beyond the file
  TOTFFont f;
  f.LoadFromBytes(font);
  EXPECT_EQ(f.Glyf->Count(), 3);
  // Cut inside loca: the glyphs whose offsets are missing are empty.
  Bytes cut(font.begin(), font.begin() + 250);
  // The copy was taken after the count was raised to 60000, so the true six is put back. The
  // overlong glyf length stays in place.
  PutU16BE(&cut[4], 6);
  TOTFFont g;
  g.LoadFromBytes(cut);
  EXPECT_EQ(g.MaxP->Profile.numGlyphs, 3);
  // hmtx lies before loca in the file, so the cut leaves it whole and all three metrics are read.
  EXPECT_EQ(g.HMtx->HMetrics.size(), 3u);
  ASSERT_EQ(g.Glyf->Count(), 3);
  for (const auto& gl : g.Glyf->Glyphs) EXPECT_TRUE(gl.Empty);
}

TEST(OTFFont, FontBuiltInMemoryIsWrittenUnderItsTags) {
  TOTFFont f;
  f.Header.Version = kTrueTypeVersion;
  f.Head = new TOTFFontHeaderTable(&f);
  f.Head->Header.unitsPerEm = 1000;
  f.MaxP = new TOTFMaxProfileTable(&f);
  f.MaxP->Profile.version = 0x00010000;
  f.HHea = new TOTFHHeaderTable(&f);
  f.HMtx = new TOTFHMetricsTable(&f);
  f.HMtx->HMetrics = {{600, 0}, {500, 20}};
  f.Loca = new TOTFLocaTable(&f);
  f.Glyf = new TOTFGlyphTable(&f);
  f.Glyf->Glyphs.resize(2);
  f.Glyf->Glyphs[1].Empty = false;
  f.Glyf->Glyphs[1].numberOfContours = 1;
  f.Glyf->Glyphs[1].xMax = 80;
  Bytes body = SimpleGlyph(3);
  // The first 10 bytes of a glyph are its contour count and bounding box. They live in fields of
  // their own, so Data starts after them.
  f.Glyf->Glyphs[1].Data = TBytes(body.begin() + 10, body.end());
  f.Cmap = new TOTFCMAPTable(&f);
  auto* sub = new TCMAPFormat4Table();
  sub->AddRange(0x41, 0x41, 1);
  // A format 4 subtable has to end with a segment for 0xFFFF, and here it is added by hand.
  sub->AddRange(0xFFFF, 0xFFFF, 0x10000);
  f.Cmap->AddSubtable(sub);
  TOTFFont g;
  g.LoadFromBytes(SaveSfnt(f));
  EXPECT_EQ(g.TableCount(), 7);
  EXPECT_EQ(g.UnitsPerEm(), 1000);
  EXPECT_EQ(g.GlyphCount(), 2);
  EXPECT_EQ(g.GlyphAdvance(1), 500);
  // The test never sets this field in head, so 80 can come only from the bounding box of glyph 1.
  EXPECT_EQ(g.Head->Header.xMax, 80);
  ASSERT_NE(g.Cmap, nullptr);
  EXPECT_EQ(g.Cmap->CharToGlyph(0x41), 1u);
  EXPECT_EQ(g.Glyf->Glyphs[1].Data.size() % 4, 2u);  // 10 + data padded to 4
}

TEST(OTFFont, ReadingChosenTablesLeavesTheOthersUnread) {
  const Bytes file = TinyWithExtra({{"zzzz", Bytes(5, 7)}});
  TOTFFont all, some;
  all.LoadFromBytes(file);
  some.TablesToRead = {Tag("head"), Tag("hhea"), Tag("maxp"), Tag("hmtx")};
  some.LoadFromBytes(file);
  // The directory is read in full even when few tables are chosen, so both fonts list the same
  // tags.
  EXPECT_EQ(some.SourceTags, all.SourceTags);
  EXPECT_EQ(some.GlyphCount(), 3);
  EXPECT_EQ(some.UnitsPerEm(), all.UnitsPerEm());
  for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(some.GlyphAdvance(g), all.GlyphAdvance(g)) << g;
  ASSERT_NE(all.Glyf, nullptr);
  EXPECT_EQ(some.Glyf, nullptr);
  EXPECT_EQ(some.Loca, nullptr);
  for (int32_t i = 0; i < some.TableCount(); ++i) {
    const TOTFTable* t = some.GetTable(i);
    bool chosen = std::find(some.TablesToRead.begin(), some.TablesToRead.end(), t->Tag) != some.TablesToRead.end();
    // Tables that were not chosen still have an object in the list; Loaded tells whether their
    // content was read. Code that uses such a font must check it or stay with the chosen tables.
    EXPECT_EQ(t->Loaded, chosen) << rtl::UTF16ToUTF8(TagToString(t->Tag));
  }
  // A required table that is missing is missed as in a full read.
  auto noLoca = TinyFont({SimpleGlyph(3)});
  std::erase_if(noLoca, [](const auto& t) { return t.first == "loca"; });
  TOTFFont bad;
  bad.TablesToRead = {Tag("head")};
  // Choosing only head does not relax the check for required tables, which goes by the directory
  // and not by TablesToRead.
  EXPECT_EQ(Message([&] { bad.LoadFromBytes(BuildSfnt(0x00010000, noLoca, true)); }),
            "Required table loca not found in font file");
}
