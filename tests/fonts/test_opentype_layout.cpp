// GSUB and GPOS tables: reading, writing and reloading, in memory and from real fonts.
#include <gtest/gtest.h>

#include "font_test_support.h"
#include "fonts/glyph_run.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_layout.h"

using namespace qv;
using namespace fonttest;

namespace {

// Only the low 16 bits are written, high byte first, so 0x1234 becomes 12 34 and larger values
// lose their upper half. P32 relies on this order.
void P16(TBytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void P32(TBytes& b, uint32_t v) {
  P16(b, v >> 16);
  P16(b, v & 0xFFFF);
}

template <typename T>
std::unique_ptr<T> Decoded(const TBytes& data) {
  // The table has no font, so no glyph count limits what it decodes. Data is set before Decode,
  // which reads it, and it remains the source for writing an unchanged table.
  auto t = std::make_unique<T>(nullptr);
  t->Data = data;
  t->Decode();
  return t;
}

// The parameter is the GPOS class, but GSUB tables are passed as well, since their class derives
// from it.
TBytes Saved(TOTFGPOSTable& t) {
  TBytesStream s;
  t.SaveToStream(s);
  return s.Bytes();
}

// A GSUB table with one script (DFLT, default language system), the given features (tag and
// lookup indexes) and lookups (type and the bytes of one subtable each).
TBytes GsubBytes(const std::vector<std::pair<const char*, std::vector<uint16_t>>>& features,
                 const std::vector<std::pair<uint16_t, TBytes>>& lookups, uint16_t minor = 0) {
  TBytes b;
  size_t hdr = minor == 1 ? 14 : 10;
  // The three list offsets are written as zeros first and patched at bytes 4, 6 and 8 once each
  // list's position is known.
  P16(b, 1), P16(b, minor), P16(b, 0), P16(b, 0), P16(b, 0);
  // Version 1.1 adds a 32-bit offset to feature variations; zero means there are none.
  if (minor == 1) P32(b, 0);
  // script list
  size_t sl = b.size();
  b[4] = uint8_t(sl >> 8), b[5] = uint8_t(sl);
  P16(b, 1), P32(b, MakeTag("DFLT")), P16(b, 8);
  P16(b, 4), P16(b, 0);  // script: default lang at 4, no others
  // The language system has no required feature (0xFFFF) and names every feature in order, so a
  // test's features are all reachable.
  P16(b, 0), P16(b, 0xFFFF), P16(b, uint32_t(features.size()));
  for (size_t i = 0; i < features.size(); ++i) P16(b, uint32_t(i));
  size_t fl = b.size();
  b[6] = uint8_t(fl >> 8), b[7] = uint8_t(fl);
  P16(b, uint32_t(features.size()));
  // Offsets count from the start of the feature list: 2 bytes of count, 6 per record, then 4 + 2
  // per lookup index for each feature. Two features with one lookup each therefore start at 14 and
  // 20.
  size_t off = 2 + 6 * features.size();
  for (const auto& f : features) {
    P32(b, MakeTag(f.first)), P16(b, uint32_t(off));
    off += 4 + 2 * f.second.size();
  }
  for (const auto& f : features) {
    P16(b, 0), P16(b, uint32_t(f.second.size()));
    for (uint16_t l : f.second) P16(b, l);
  }
  size_t ll = b.size();
  b[8] = uint8_t(ll >> 8), b[9] = uint8_t(ll);
  P16(b, uint32_t(lookups.size()));
  // Lookup offsets count from the lookup list. Each lookup is an 8-byte header for one subtable
  // followed by its bytes, so with two lookups the first starts at 6 and, if its subtable has 6
  // bytes, the second at 20.
  off = 2 + 2 * lookups.size();
  for (const auto& l : lookups) {
    P16(b, uint32_t(off));
    off += 8 + l.second.size();
  }
  for (const auto& l : lookups) {
    P16(b, l.first), P16(b, 0), P16(b, 1), P16(b, 8);
    b.insert(b.end(), l.second.begin(), l.second.end());
  }
  (void)hdr;
  return b;
}

// The ids are written as given. OpenType wants them ascending, so callers must pass them sorted.
TBytes CoverageF1(const std::vector<uint16_t>& g) {
  TBytes b;
  P16(b, 1), P16(b, uint32_t(g.size()));
  for (uint16_t x : g) P16(b, x);
  return b;
}

// Single substitution format 1 (delta) of the covered glyphs.
TBytes SingleSubst(const std::vector<uint16_t>& cov, int16_t delta) {
  TBytes b;
  // Format, coverage offset and delta are three words, so the coverage begins at byte 6.
  P16(b, 1), P16(b, 6), P16(b, uint16_t(delta));
  TBytes c = CoverageF1(cov);
  b.insert(b.end(), c.begin(), c.end());
  return b;
}

THtLayout MakeRun(const std::vector<uint16_t>& glyphs) {
  THtLayout l;
  l.Features = DefaultLayoutFeatures();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    THtLayoutGlyph g;
    g.Glyph = glyphs[i];
    // Every glyph gets the same Latin letter as its code, so no joining form comes into play, and
    // the cluster is the index in the run.
    g.Code = 'a';
    g.Cluster = uint32_t(i);
    l.Glyphs.push_back(g);
  }
  return l;
}

std::vector<uint16_t> GlyphsOf(const THtLayout& l) {
  std::vector<uint16_t> v;
  for (const auto& g : l.Glyphs) v.push_back(g.Glyph);
  return v;
}

void ShapeAll(TOTFGPOSTable& t, THtLayout& l) {
  // The first script is used without a check, so the table must have at least one. The loop reads
  // the run's size on every turn because a substitution may shorten it.
  const TOTFScript* s = t.Scripts.begin()->second.get();
  for (int32_t p = 0; p < int32_t(l.Glyphs.size()); ++p) ApplySubstitutionsAt(&t, s, l, p);
}

}  // namespace

TEST(OpenTypeLayout, CoverageRangesExpandAndFoldBack) {
  TBytes cov;
  // This is format 2 with two ranges: 10 to 12 starting at coverage index 0, and 20 alone starting
  // at index 3, because three glyphs come before it.
  P16(cov, 2), P16(cov, 2), P16(cov, 10), P16(cov, 12), P16(cov, 0), P16(cov, 20), P16(cov, 20), P16(cov, 3);
  TFontDataReader r(cov);
  TCoverageTable c;
  LoadCoverage(c, r, 0, 65536);
  EXPECT_EQ(c.Glyphs, (std::vector<uint16_t>{10, 11, 12, 20}));
  EXPECT_EQ(c.IndexOf(20), 3);
  EXPECT_EQ(c.IndexOf(13), -1);
  EXPECT_EQ(c.IndexOf(5), -1);
  TBytes out;
  SaveCoverage(c, out);
  // The glyph list folds back into the same two ranges, and the start indexes 0 and 3 come out as
  // they were.
  EXPECT_EQ(out, cov);
  // Ranges expand only within the glyph count.
  LoadCoverage(c, r, 0, 12);
  EXPECT_EQ(c.Glyphs, (std::vector<uint16_t>{10, 11}));
  TBytes bad;
  P16(bad, 3), P16(bad, 0);
  TFontDataReader rb(bad);
  try {
    LoadCoverage(c, rb, 0, 65536);
    FAIL() << "format 3 accepted";
  } catch (const EHtFontException& e) {
    EXPECT_EQ(e.Message(), u"Incorrect coverate format 3");
  }
}

TEST(OpenTypeLayout, ValueRecordsReadAndWriteTheirOwnWords) {
  struct Case {
    uint16_t format;
    // Each set bit of the format stands for one word, in bit order. 0x0005 has bits 0 and 2, so
    // the words 1 and 2 become XPlacement and XAdvance, and YPlacement stays 0.
    size_t words;
  } cases[] = {{0x0005, 2}, {0x00FF, 8}, {0x0000, 0}};
  for (const auto& c : cases) {
    TBytes data;
    for (size_t i = 0; i < 8; ++i) P16(data, uint32_t(i + 1));
    TFontDataReader r(data);
    TKerningValueRecord v;
    ReadValueRecord(v, r, c.format);
    // Value records are packed without padding, so reading one word too many or too few would
    // shift every record after it.
    EXPECT_EQ(r.Position(), 2 * c.words);
    EXPECT_EQ(ValueRecordSize(c.format), int32_t(2 * c.words));
    if (c.format == 0x0005) {
      EXPECT_EQ(v.XPlacement, 1);
      EXPECT_EQ(v.XAdvance, 2);
      EXPECT_EQ(v.YPlacement, 0);
    }
    if (c.format == 0x00FF) {
      EXPECT_EQ(v.YAdvance, 4);
      EXPECT_EQ(v.XPlaDevice, 5);
    }
    TBytes out;
    // No format is passed, so the record must remember the one it was read with; otherwise the
    // size could not match.
    WriteValueRecord(v, out);
    EXPECT_EQ(out.size(), 2 * c.words);
  }
}

TEST(OpenTypeLayout, Version11IsReadAndWrittenAs10KeepingUnknownLookups) {
  TBytes context;  // a type 5 subtable: not understood, kept as an empty lookup
  P16(context, 1), P16(context, 0), P16(context, 0);
  // The feature liga points to lookup 1, behind the unknown lookup 0. Had lookup 0 been dropped on
  // reading, the index would point past the end.
  TBytes data = GsubBytes({{"liga", {1}}, {"calt", {0}}}, {{5, context}, {1, SingleSubst({7}, 3)}}, 1);
  auto t = Decoded<TOTFGSUBTable>(data);
  EXPECT_EQ(t->Header.MinorVersion, 1);
  ASSERT_EQ(t->Lookups.size(), 2u);
  EXPECT_EQ(t->Lookups[0]->Header.LookupType, 5);
  EXPECT_TRUE(t->Lookups[0]->Subtables.empty());
  EXPECT_EQ(t->Lookups[1]->Subtables.size(), 1u);
  EXPECT_EQ(t->LayoutFeatures[0].Feature, ofLiga);
  // Unchanged, the table is written from its bytes.
  EXPECT_EQ(Saved(*t), data);
  t->Changed = true;
  TBytes enc = Saved(*t);
  ASSERT_GE(enc.size(), 14u);
  EXPECT_EQ(enc[3], 0);                        // minor version 0
  EXPECT_EQ((enc[4] << 8) | enc[5], 14);       // the script list follows a 14-byte header
  auto back = Decoded<TOTFGSUBTable>(enc);
  ASSERT_EQ(back->Lookups.size(), 2u);
  EXPECT_EQ(back->Lookups[0]->Header.LookupType, 5);
  THtLayout l = MakeRun({7});
  ShapeAll(*back, l);
  // 7 + 3 = 10 shows that liga still reaches the second lookup after encoding and reloading.
  EXPECT_EQ(GlyphsOf(l), (std::vector<uint16_t>{10}));
}

TEST(OpenTypeLayout, ScriptWithoutDefaultLanguageWritesNullOffset) {
  TOTFGSUBTable t(nullptr);
  auto s = std::make_unique<TOTFScript>(MakeTag("latn"));
  for (const char* tag : {"DEU ", "TRK "}) {
    TOTFLang l;
    l.Tag = MakeTag(tag);
    s->Langs.push_back(l);
  }
  // The key can be read from s in the same statement because std::move is only a cast; the pointer
  // changes hands in the assignment, after the key has been used.
  t.Scripts[s->Tag] = std::move(s);
  TBytes enc = t.Encode();
  size_t sl = (enc[4] << 8) | enc[5];
  // The script's offset stands after the 2-byte count and the 4-byte tag, at byte 6 of the script
  // list, and counts from the start of that list.
  size_t script = sl + ((enc[sl + 6] << 8) | enc[sl + 7]);
  EXPECT_EQ((enc[script] << 8) | enc[script + 1], 0);      // no default language system
  EXPECT_EQ((enc[script + 2] << 8) | enc[script + 3], 2);  // two language records
  auto back = Decoded<TOTFGSUBTable>(enc);
  const TOTFScript& b = *back->Scripts.at(MakeTag("latn"));
  // DefaultLang is an index into Langs, and -1 means that the script has no default language
  // system.
  EXPECT_EQ(b.DefaultLang, -1);
  ASSERT_EQ(b.Langs.size(), 2u);
  EXPECT_EQ(b.Langs[1].Tag, MakeTag("TRK "));
}

TEST(OpenTypeLayout, ExtensionLookupsAreUnwrapped) {
  TBytes single = SingleSubst({5}, 1);
  TBytes ext;
  // An extension subtable holds its format, the real lookup type and a 32-bit offset from its own
  // start. These take 8 bytes, so the wrapped substitution follows directly.
  P16(ext, 1), P16(ext, 1), P32(ext, 8);
  ext.insert(ext.end(), single.begin(), single.end());
  auto t = Decoded<TOTFGSUBTable>(GsubBytes({{"liga", {0}}}, {{7, ext}}));
  ASSERT_EQ(t->Lookups[0]->Subtables.size(), 1u);
  // The lookup takes on the wrapped type, so later code sees an ordinary type 1 lookup. Glyph 5
  // becomes 6, while glyph 6 is not covered and stays.
  EXPECT_EQ(t->Lookups[0]->Header.LookupType, 1);
  THtLayout l = MakeRun({5, 6});
  ShapeAll(*t, l);
  EXPECT_EQ(GlyphsOf(l), (std::vector<uint16_t>{6, 6}));
}

TEST(OpenTypeLayout, InMemoryTablesOfEveryKindReloadAlike) {
  TOTFGPOSTable gpos(nullptr);
  auto addLookup = [&](uint16_t type, std::unique_ptr<TLookupSubtable> s) {
    auto l = std::make_unique<TLookupTable>();
    l->Header.LookupType = type;
    l->Subtables.push_back(std::move(s));
    gpos.Lookups.push_back(std::move(l));
  };
  auto single = std::make_unique<TSingleAdjustmentTable>(&gpos);
  single->Format = 2, single->ValueFormat = 0x0005;
  // Glyph 4 is added before 3, but the coverage keeps its glyphs sorted, so Values[0] belongs to
  // glyph 3.
  AddCoverageGlyph(single->Coverage, 4), AddCoverageGlyph(single->Coverage, 3);
  single->Values.resize(2);
  single->Values[0].XAdvance = -9, single->Values[1].XPlacement = 7;  // glyphs 3 and 4
  addLookup(1, std::move(single));
  auto pairs = std::make_unique<TDoubleAdjustmentTable>(&gpos);
  pairs->Format = 2, pairs->ValueFormat1 = 0x0004;
  AddCoverageGlyph(pairs->Coverage, 3);
  pairs->ClassDef1.Ranges = {{3, 3, 1}};
  pairs->ClassDef2.Ranges = {{8, 9, 1}};
  pairs->Class1Count = 2, pairs->Class2Count = 2;
  pairs->ClassValues.resize(4);
  // Class values lie in rows by first class, so the entry is class1 * Class2Count + class2. Glyphs
  // 3 and 9 are both in class 1 of their tables, which gives 1 * 2 + 1 = 3.
  pairs->ClassValues[3].Value1.XAdvance = -50;
  addLookup(2, std::move(pairs));
  auto marks = std::make_unique<TMarktoBaseAdjustmentTable>(&gpos);
  marks->MarkClassCount = 1;
  AddCoverageGlyph(marks->MarkCoverage, 20);
  AddCoverageGlyph(marks->BaseCoverage, 9);
  marks->MarkRecords.push_back({0, {1, 30, 40, 0, 0, true}});
  marks->BaseAnchors.push_back({{1, 300, 500, 0, 0, true}});
  addLookup(4, std::move(marks));
  TFeatureTableHeader f;
  // All three lookups hang on kern, so this one feature being on is enough to run the mark
  // attachment too.
  f.Tag = MakeTag("kern"), f.Feature = ofKern, f.LookupIndices = {0, 1, 2};
  gpos.LayoutFeatures.push_back(f);
  auto script = std::make_unique<TOTFScript>(MakeTag("DFLT"));
  script->Langs.push_back({0, 0xFFFF, 0, {0}});
  script->DefaultLang = 0;
  gpos.Scripts[script->Tag] = std::move(script);

  auto back = Decoded<TOTFGPOSTable>(gpos.Encode());
  // Decoding and encoding again must give identical bytes, so repeated saves do not alter the
  // table.
  EXPECT_EQ(back->Encode(), gpos.Encode());
  for (TOTFGPOSTable* t : {&gpos, back.get()}) {
    THtLayout l = MakeRun({3, 9, 20});
    for (auto& g : l.Glyphs) g.Advance = 100;
    const TOTFScript* s = t->Scripts.begin()->second.get();
    for (int32_t p = 0; p < 3; ++p) ApplyPositioningAt(t, s, l, p);
    // glyph 3: single adjustment (advance -9) and class pair (-50); glyph 20 sits on glyph 9's
    // anchor: 300 - 30 less the base's advance.
    EXPECT_EQ(l.Glyphs[0].Advance, 100 - 9 - 50);
    // The placement of 7 belongs to glyph 4, which is not in the run; a mix-up of the value
    // records would show here.
    EXPECT_EQ(l.Glyphs[0].XOffset, 0);
    // The pen has already moved past the base by 100 when the mark is drawn, so that advance is
    // taken back: 300 - 30 - 100 = 170. Vertically there is no pen movement, and 500 - 40 = 460
    // remains.
    EXPECT_EQ(l.Glyphs[2].XOffset, 300 - 30 - 100);
    EXPECT_EQ(l.Glyphs[2].YOffset, 500 - 40);
    EXPECT_EQ(l.Glyphs[2].Advance, 100);
  }
}

TEST(OpenTypeLayout, RealFontTablesWriteBackAndReencodeAlike) {
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                         "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"};
  const String texts[] = {u"office AVATAR To fi", u"\u0643\u062a\u0627\u0628 \u0644\u0627 \u0627\u0644\u0644\u0647"};
  for (const char* path : fonts) {
    auto bytes = ReadFile(path);
    if (!bytes) {
      // Unlike a continue, this ends the test at the first font that is missing, so the fonts
      // after it are not checked.
      GTEST_SKIP() << "font not installed: " << path;
    }
    TOTFFont font;
    font.LoadFromBytes(*bytes);
    LoadLayoutTables(font);
    for (TOTFTable* raw : {font.GSUB, font.GPOS}) {
      TOTFGPOSTable* t = LayoutTable(raw);
      ASSERT_NE(t, nullptr) << path;
      EXPECT_FALSE(t->Lookups.empty()) << path;
      EXPECT_EQ(Saved(*t), t->Data) << path;  // loaded and unchanged: its own bytes
    }
    // Re-encoded from the objects, the font shapes as before.
    TOTFFont copy;
    copy.LoadFromBytes(*bytes);
    LoadLayoutTables(copy);
    for (TOTFTable* raw : {copy.GSUB, copy.GPOS}) {
      TOTFGPOSTable* t = LayoutTable(raw);
      // Data is replaced by the encoder's output and decoded again, so the copy's objects come
      // from the encoded bytes alone. The first font keeps its original tables for comparison.
      t->Data = t->Encode();
      t->Decode();
    }
    for (const String& text : texts) {
      THtLayout a, b;
      BuildLayout(&font, text, a, 1000);
      ApplyLayoutFeatures(&font, a);
      BuildLayout(&copy, text, b, 1000);
      ApplyLayoutFeatures(&copy, b);
      // The sizes must agree before the loop indexes both runs by the length of the first.
      ASSERT_EQ(a.Glyphs.size(), b.Glyphs.size()) << path;
      for (size_t i = 0; i < a.Glyphs.size(); ++i) {
        EXPECT_EQ(a.Glyphs[i].Glyph, b.Glyphs[i].Glyph) << path << " " << i;
        EXPECT_EQ(a.Glyphs[i].Advance, b.Glyphs[i].Advance) << path << " " << i;
        EXPECT_EQ(a.Glyphs[i].XOffset, b.Glyphs[i].XOffset) << path << " " << i;
      }
    }
  }
}

TEST(OpenTypeLayout, HostileTablesDecodeWithinTheirBytes) {
  auto bytes = ReadFile("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
  if (!bytes) GTEST_SKIP() << "Noto Sans Arabic not installed";
  TOTFFont font;
  font.LoadFromBytes(*bytes);
  LoadLayoutTables(font);
  TBytes gsub = LayoutTable(font.GSUB)->Data;
  // Cut short at many places, and with bytes flipped: decoding stays inside the data.
  for (size_t cut = 0; cut < gsub.size(); cut += gsub.size() / 97 + 1) {
    TBytes part(gsub.begin(), gsub.begin() + long(cut));
    TOTFGSUBTable t(nullptr);
    t.Font = &font;
    t.Data = part;
    // A damaged table may either decode or throw EHtFontException. Any other exception fails the
    // test.
    try {
      t.Decode();
    } catch (const EHtFontException&) {
    }
    TBytes flipped = gsub;
    flipped[cut] ^= 0xFF;
    // The same object decodes a second time, so Decode must cope with what the first attempt left
    // behind, even if it ended in an exception.
    t.Data = flipped;
    try {
      t.Decode();
      THtLayout l;
      BuildLayout(&font, u"\u0643\u062a\u0627\u0628", l, 10);
      // Decoding without an exception is not enough: the objects made from the damaged bytes are
      // also applied to a real run, under every script the table lists.
      for (int32_t p = 0; p < int32_t(l.Glyphs.size()); ++p)
        for (const auto& s : t.Scripts) ApplySubstitutionsAt(&t, s.second.get(), l, p);
    } catch (const EHtFontException&) {
    }
  }
}

TEST(OpenTypeLayout, NestedLookupCyclesEnd) {
  // A chained context (format 3) whose nested lookup is itself.
  TBytes chain;
  // The eight words are format 3, no backtrack, one input coverage at byte 16, no lookahead, and
  // one nested record: at sequence index 0 apply lookup 0, which is this lookup. They fill 16
  // bytes, so the coverage follows at once.
  P16(chain, 3), P16(chain, 0), P16(chain, 1), P16(chain, 16), P16(chain, 0), P16(chain, 1), P16(chain, 0),
      P16(chain, 0);
  TBytes cov = CoverageF1({1});
  chain.insert(chain.end(), cov.begin(), cov.end());
  auto t = Decoded<TOTFGSUBTable>(GsubBytes({{"calt", {0}}}, {{6, chain}}));
  ASSERT_EQ(t->Lookups[0]->Subtables.size(), 1u);
  THtLayout l = MakeRun({1, 2});
  ShapeAll(*t, l);
  EXPECT_EQ(GlyphsOf(l), (std::vector<uint16_t>{1, 2}));
  // The depth counter must be back at zero when the nesting limit has ended the recursion, or
  // later positions would start with part of their depth used up.
  EXPECT_EQ(l.NestingDepth, 0);
}

TEST(OpenTypeLayout, CoverageExpansionIsBoundedPerTable) {
  // 200 lookups whose coverages each claim every glyph through one 6-byte range: a table of a
  // few kilobytes must not become hundreds of megabytes of glyph lists.
  TBytes sub;
  P16(sub, 1), P16(sub, 6), P16(sub, 1);
  // The coverage is a single range from 0 to 0xFFFF, so each 16-byte subtable would expand to
  // 65536 glyph ids.
  P16(sub, 2), P16(sub, 1), P16(sub, 0), P16(sub, 0xFFFF), P16(sub, 0);
  std::vector<std::pair<uint16_t, TBytes>> lookups(200, {uint16_t(1), sub});
  std::vector<uint16_t> all;
  for (uint16_t i = 0; i < 200; ++i) all.push_back(i);
  TBytes data = GsubBytes({{"liga", all}}, lookups);
  auto t = Decoded<TOTFGSUBTable>(data);
  // All 200 lookups stay in the list even when the budget for glyphs runs out, so feature indexes
  // remain valid.
  ASSERT_EQ(t->Lookups.size(), 200u);
  size_t total = 0;
  for (const auto& l : t->Lookups)
    for (const auto& s : l->Subtables) total += static_cast<TSingleSubLookupTable&>(*s).Coverage.Glyphs.size();
  // Unbounded, the lookups would hold 200 * 65536 = 13107200 ids. The table has 6042 bytes, so the
  // limit is 1048576 + 64 * 6042 = 1435264, room for 21 full coverages.
  EXPECT_LE(total, (size_t(1) << 20) + 64 * data.size());
  // The first lookups still cover every glyph.
  EXPECT_EQ(static_cast<TSingleSubLookupTable&>(*t->Lookups[0]->Subtables[0]).Coverage.Glyphs.size(), 65536u);
}
