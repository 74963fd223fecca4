// Glyph runs: building, joining forms, the feature gates, the offset model, measuring, and a
// table of strings shaped alike by hb-shape (HarfBuzz) on the system's fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "font_test_support.h"
#include "fonts/glyph_run.h"
#include "fonts/opentype_font.h"
#include "fonts/opentype_layout.h"
#include "fonts/opentype_tables.h"

using namespace qv;
using namespace fonttest;

namespace {

// These are fixed system paths. On a machine without the fonts LoadFont returns null, and the
// tests skip or pass over that font instead of failing.
const std::string kNoto = "/usr/share/fonts/truetype/noto/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Null means only that the file could not be read. A file that is read but refused throws from
// LoadFromBytes, so a loading error fails the test and is not mistaken for a font that is not
// installed.
std::unique_ptr<TOTFFont> LoadFont(const std::string& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return nullptr;
  auto f = std::make_unique<TOTFFont>();
  f->LoadFromBytes(*bytes);
  return f;
}

// The run in hb-shape's notation (drawing order; offsets only when not zero).
std::string Notation(const THtLayout& l) {
  // The run keeps its glyphs in text order, while hb-shape prints right-to-left text in drawing
  // order. The reversal works on a copy so that the caller's layout stays as it was.
  std::vector<THtLayoutGlyph> g = l.Glyphs;
  if (l.Options.Contains(loComplex)) std::reverse(g.begin(), g.end());
  std::ostringstream o;
  o << "[";
  for (size_t i = 0; i < g.size(); ++i) {
    if (i) o << "|";
    o << g[i].Glyph << "=" << g[i].Cluster;
    // Both offsets are printed as soon as one is set. Glyph 36 at cluster 0 with advance 1366
    // gives [36=0+1366], and with an x offset of -20 it gives [36=0@-20,0+1366].
    if (g[i].XOffset || g[i].YOffset) o << "@" << g[i].XOffset << "," << g[i].YOffset;
    o << "+" << g[i].Advance;
  }
  o << "]";
  return o.str();
}

// Cluster level 1 lets marks keep their own cluster values instead of merging them into their
// base, as the runs here do. hb-shape counts clusters in characters and the run counts UTF-16
// units; the two agree as long as the compared texts stay inside the BMP.
std::string HbShape(const std::string& font, const std::string& text) {
  std::string cmd = "hb-shape --no-glyph-names --cluster-level=1 '" + font + "' '" + text + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // An empty string stands for a command that did not start or that ended with an error. The tests
  // use this to detect that hb-shape cannot be run.
  if (pclose(p) != 0) return {};
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Without a font size hb-shape prints font units, and the layout's advances are font units at any
// text size, so the two strings compare without scaling.
std::string Shape(TOTFFont& f, const std::string& text) {
  THtLayout l;
  BuildLayout(&f, rtl::UTF8ToUTF16(text), l, float(f.UnitsPerEm()));
  ApplyLayoutFeatures(&f, l);
  return Notation(l);
}

}  // namespace

TEST(GlyphRun, ShapesLikeHarfBuzz) {
  // Without this probe a missing hb-shape would leave every expected string empty, and all
  // comparisons would fail.
  if (HbShape(kDejaVu, "a").empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) not installed";
  struct Case {
    std::string font;
    std::vector<std::string> texts;
  } cases[] = {
      {kLiberation, {"office", "AVATAR", "To", "fi", "Te st, 12 AV.", "Wavy ffi fl"}},
      {kDejaVu, {"office", "AVATAR", "To", "fi", "Te st, 12 AV.", "Wavy ffi fl"}},
      // right-joining letters, lam-alef, tatweel, harakat
      {kNoto + "NotoSansArabic-Regular.ttf",
       {"كتاب", "سلام", "لا", "الله", "مـحـمد", "بِسْمِ", "دار", "عربي", "ـلا"}},
      {kNoto + "NotoNaskhArabic-Regular.ttf",
       {"كتاب", "سلام", "لا", "الله", "مـحـمد", "بِسْمِ", "دار", "عربي", "ـلا"}},
      {kNoto + "NotoSansHebrew-Regular.ttf", {"עברית", "אֵם", "גַן", "יָד", "עֵץ", "אָב", "חַג"}},
  };
  for (const auto& c : cases) {
    auto font = LoadFont(c.font);
    if (!font) {
      // A skip here would end the whole test, so a missing font is only reported and the remaining
      // rows still run.
      std::printf("skipped, not installed: %s\n", c.font.c_str());
      continue;
    }
    for (const auto& t : c.texts) EXPECT_EQ(Shape(*font, t), HbShape(c.font, t)) << c.font << " " << t;
  }
}

TEST(GlyphRun, CorpusFontWithExtensionLookupsShapesLikeHarfBuzz) {
  auto epub = CorpusFile("epub/fxl-layout-pre-paginated.epub");
  if (!epub) GTEST_SKIP() << "corpus absent (QV_CORPUS)";
  if (HbShape(kDejaVu, "a").empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) not installed";
  auto zip = ReadFile(*epub);
  // An absent corpus skips the test, but a corpus book without this font file is an error, hence
  // the assertion that follows.
  auto stix = zip ? ZipEntry(*zip, "OPS/fonts/STIXTwoText-Regular.otf") : std::nullopt;
  ASSERT_TRUE(stix.has_value());
  // The process id keeps test programs that run at the same time from overwriting or deleting each
  // other's file.
  std::string path = ::testing::TempDir() + "stix_two_text" + std::to_string(getpid()) + ".otf";
  {
    // The inner block closes the stream, so all bytes are on disk before hb-shape opens the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stix->data()), std::streamsize(stix->size()));
  }
  TOTFFont font;
  font.LoadFromBytes(*stix);
  for (const char* t : {"office", "AVATAR", "To", "fi", "Wavy ffi fl"}) EXPECT_EQ(Shape(font, t), HbShape(path, t)) << t;
  std::remove(path.c_str());
}

TEST(GlyphRun, DevanagariShapesWithoutFailing) {
  auto font = LoadFont(kNoto + "NotoSansDevanagari-Regular.ttf");
  if (!font) GTEST_SKIP() << "Noto Sans Devanagari not installed";
  // No Indic reordering: every glyph is there and the clusters keep the text's order.
  THtLayout l;
  BuildLayout(font.get(), u"\u0939\u093f\u0928\u094d\u0926\u0940 \u0928\u092e\u0938\u094d\u0924\u0947", l, 1000);
  ApplyLayoutFeatures(font.get(), l);
  ASSERT_FALSE(l.Glyphs.empty());
  for (size_t i = 0; i < l.Glyphs.size(); ++i) {
    EXPECT_NE(l.Glyphs[i].Glyph, 0);
    if (i) {
      // Strictly ascending clusters allow a ligature to swallow entries, but no two glyphs may
      // share a cluster or swap places.
      EXPECT_LT(l.Glyphs[i - 1].Cluster, l.Glyphs[i].Cluster);
    }
  }
  // A word without reordering shapes as HarfBuzz shapes it.
  std::string hb = HbShape(kNoto + "NotoSansDevanagari-Regular.ttf", "नमस्ते");
  if (!hb.empty()) {
    EXPECT_EQ(Shape(*font, "नमस्ते"), hb);
  }
}

TEST(GlyphRun, JoiningFormsFollowUnicodeJoiningRules) {
  struct Case {
    const char16_t* text;
    std::vector<TJoiningForm> forms;
  } cases[] = {
      // kaf teh alef beh: alef joins only backwards, so beh after it stands alone
      {u"\u0643\u062a\u0627\u0628", {jfInit, jfMedi, jfFina, jfIsol}},
      // a haraka between two behs does not break their join and takes no form
      {u"\u0628\u064e\u0628", {jfInit, jfNone, jfFina}},
      // tatweel joins on both sides
      {u"\u0640\u0644\u0627", {jfInit, jfMedi, jfFina}},
      // a Latin letter breaks the join; dal (right-joining) after lam
      {u"\u0628a\u0644\u062f", {jfIsol, jfNone, jfInit, jfFina}},
  };
  for (const auto& c : cases) {
    THtLayout l;
    // Joining forms depend on the character codes alone, so the run is built with a null font.
    BuildLayout(nullptr, c.text, l, 10);
    AssignJoiningForms(l);
    // This must stop the case on a mismatch, because the loop below indexes the run by the number
    // of expected forms.
    ASSERT_EQ(l.Glyphs.size(), c.forms.size());
    for (size_t i = 0; i < c.forms.size(); ++i) EXPECT_EQ(l.Glyphs[i].Form, c.forms[i]) << i;
  }
}

TEST(GlyphRun, InitialFormsAreOnAndFeatureSetsGate) {
  auto font = LoadFont(kNoto + "NotoSansArabic-Regular.ttf");
  if (!font) GTEST_SKIP() << "Noto Sans Arabic not installed";
  // The feature set is replaced after BuildLayout and before ApplyLayoutFeatures, which reads it.
  // A null pointer keeps the set BuildLayout left in the layout, so that call shows the defaults.
  auto glyphs = [&](const String& text, const TOpentypeFeatures* features) {
    THtLayout l;
    BuildLayout(font.get(), text, l, 1000);
    if (features) l.Features = *features;
    ApplyLayoutFeatures(font.get(), l);
    return l;
  };
  THtLayout plain = glyphs(u"\u0628\u0628", nullptr);
  TOpentypeFeatures noInit = DefaultLayoutFeatures();
  noInit.Exclude(ofInit);
  THtLayout without = glyphs(u"\u0628\u0628", &noInit);
  THtLayout isolated;
  // This run is never passed to ApplyLayoutFeatures, so it holds the glyph the character maps to
  // before any substitution. With ofInit excluded, the first beh has to stay at exactly that
  // glyph.
  BuildLayout(font.get(), u"\u0628", isolated, 1000);
  EXPECT_NE(plain.Glyphs[0].Glyph, isolated.Glyphs[0].Glyph);  // initial beh
  EXPECT_EQ(without.Glyphs[0].Glyph, isolated.Glyphs[0].Glyph);
  EXPECT_NE(plain.Glyphs[1].Glyph, plain.Glyphs[0].Glyph);     // final beh
}

TEST(GlyphRun, StylisticSetsAndItalicGate) {
  // A GSUB whose lookups 0, 1, 2 add 1, 2, 4 to glyph 10, under ss12, ital and ss20.
  TOTFGSUBTable t(nullptr);
  const char* tags[] = {"ss12", "ital", "ss20"};
  for (int i = 0; i < 3; ++i) {
    auto sub = std::make_unique<TSingleSubLookupTable>(&t);
    sub->DeltaGlyphID = int16_t(1 << i);
    // The coverage runs past glyph 10 because lookups build on each other's result: after ss12 the
    // glyph is 11, after ital 13, and the last lookup must still find it covered.
    for (uint16_t g = 10; g < 20; ++g) AddCoverageGlyph(sub->Coverage, g);
    auto l = std::make_unique<TLookupTable>();
    l->Header.LookupType = 1;
    l->Subtables.push_back(std::move(sub));
    t.Lookups.push_back(std::move(l));
    TFeatureTableHeader f;
    f.Tag = MakeTag(tags[i]);
    f.Feature = FeatureOfTag(f.Tag);
    f.LookupIndices = {uint16_t(i)};
    t.LayoutFeatures.push_back(f);
  }
  TOTFScript script(MakeTag("DFLT"));
  // 0xFFFF is OpenType's mark for no required feature, so nothing is applied unless its gate is
  // open. The list names the three features by index.
  script.Langs.push_back({0, 0xFFFF, 0, {0, 1, 2}});
  struct Case {
    std::vector<TOTFStylisticFeature> sets;
    uint8_t style;
    uint16_t glyph;
  } cases[] = {{{}, 0, 10}, {{ss12}, 0, 11}, {{ss20}, 0, 14}, {{ss10}, 0, 10}, {{}, 2, 12}, {{ss12, ss20}, 2, 17}};
  for (const auto& c : cases) {
    THtLayout l;
    l.Features = DefaultLayoutFeatures();
    l.Glyphs.resize(1);
    l.Glyphs[0].Glyph = 10;
    for (auto s : c.sets) l.StylisticSets.Include(s);
    l.StyleFlags = c.style;
    ApplySubstitutionsAt(&t, &script, l, 0);
    EXPECT_EQ(l.Glyphs[0].Glyph, c.glyph);
  }
}

TEST(GlyphRun, LigatureKeepsFirstCodeAndCluster) {
  TOTFGSUBTable t(nullptr);
  auto lig = std::make_unique<TLigatureSubAdjustmentTable>(&t);
  AddCoverageGlyph(lig->Coverage, 5);  // f
  // A ligature lists only the components after the first; the first one, glyph 5, comes from the
  // coverage.
  lig->LigatureSets.push_back({{100, {6}}});  // f i -> 100
  auto l = std::make_unique<TLookupTable>();
  l->Header.LookupType = 4;
  l->Subtables.push_back(std::move(lig));
  t.Lookups.push_back(std::move(l));
  TFeatureTableHeader f;
  f.Tag = MakeTag("liga"), f.Feature = ofLiga, f.LookupIndices = {0};
  t.LayoutFeatures.push_back(f);
  TOTFScript script(MakeTag("DFLT"));
  script.Langs.push_back({0, 0xFFFF, 0, {0}});
  THtLayout run;
  run.Features = DefaultLayoutFeatures();
  run.Glyphs = {{'f', 5, 0, 0, 0, 0, jfNone}, {'i', 6, 0, 0, 0, 1, jfNone}, {'x', 7, 0, 0, 0, 2, jfNone}};
  // The size is read again on each turn because the ligature shortens the run from three entries
  // to two. A size taken before the loop would lead past the end.
  for (int32_t p = 0; p < int32_t(run.Glyphs.size()); ++p) ApplySubstitutionsAt(&t, &script, run, p);
  ASSERT_EQ(run.Glyphs.size(), 2u);
  EXPECT_EQ(run.Glyphs[0].Glyph, 100);
  EXPECT_EQ(run.Glyphs[0].Code, uint32_t('f'));
  // The ligature takes over cluster 0, cluster 1 disappears, and x keeps its 2. Clusters are
  // positions in the text and are not renumbered.
  EXPECT_EQ(run.Glyphs[1].Cluster, 2u);
  // A pair adjustment at the last glyph does nothing.
  TOTFGPOSTable pos(nullptr);
  TDoubleAdjustmentTable pair(&pos);
  // Value format 4 has just the advance bit set, so the -80 below would change the advance if the
  // pair applied. Glyph 7 is covered, but at index 1 no second glyph follows it.
  pair.ValueFormat1 = 4;
  AddCoverageGlyph(pair.Coverage, 7);
  pair.PairSets.push_back({{5, {4, 0, 0, -80}, {}}});
  EXPECT_FALSE(pair.Apply(run, 1));
  EXPECT_EQ(run.Glyphs[1].Advance, 0);
}

TEST(GlyphRun, CodePointsClustersAndMeasuring) {
  auto font = LoadFont(kDejaVu);
  if (!font) GTEST_SKIP() << "DejaVu Sans not installed";
  THtLayout l;
  // A character outside the BMP is one entry; the next one's cluster counts UTF-16 units.
  BuildLayout(font.get(), u"a\U0001D400b", l, 10);
  ASSERT_EQ(l.Glyphs.size(), 3u);
  EXPECT_EQ(l.Glyphs[1].Code, 0x1D400u);
  EXPECT_EQ(l.Glyphs[2].Cluster, 3u);
  // A missing character (U+E000 has no glyph) measures glyph 0's advance; BuildLayout says so.
  EXPECT_FALSE(BuildLayout(font.get(), u"\uE000", l, 10));
  float upem = float(font->UnitsPerEm());
  EXPECT_FLOAT_EQ(MeasureText(font.get(), u"\uE000", 10), float(font->GlyphAdvance(0)) * 10 / upem);
  // A text without layout changes: the sum of its advances.
  THtLayout m;
  BuildLayout(font.get(), u"xx", m, 10);
  float expect = 2.0f * float(font->GlyphAdvance(m.Glyphs[0].Glyph)) * 10 / upem;
  EXPECT_FLOAT_EQ(MeasureText(font.get(), u"xx", 10), expect);
  // Kerning narrows the measured width by the kerned advance.
  THtLayout av;
  BuildLayout(font.get(), u"AV", av, 1000);
  ApplyLayoutFeatures(font.get(), av);
  int32_t plain = font->GlyphAdvance(av.Glyphs[0].Glyph) + font->GlyphAdvance(av.Glyphs[1].Glyph);
  EXPECT_LT(av.Glyphs[0].Advance + av.Glyphs[1].Advance, plain);
  // The layout was built at size 1000, yet its advances are still font units, so they have to be
  // scaled by size over units per em to match MeasureText.
  EXPECT_FLOAT_EQ(MeasureText(font.get(), u"AV", 1000), float(av.Glyphs[0].Advance + av.Glyphs[1].Advance) * 1000 / upem);
  EXPECT_GT(FontAscent(font.get(), 10), 0);
  // The descent is reported as a positive distance below the baseline, unlike the signed descender
  // stored in a font.
  EXPECT_GT(FontDescent(font.get(), 10), 0);
}

TEST(GlyphRun, KernTableOnlyWithoutGposKerning) {
  auto font = LoadFont("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  if (!font) GTEST_SKIP() << "Liberation Serif not installed";
  ASSERT_NE(font->Kern, nullptr);
  THtLayout l;
  BuildLayout(font.get(), u"AV", l, 1000);
  ApplyLayoutFeatures(font.get(), l);
  int16_t once = l.Glyphs[0].Advance;
  // Without GPOS, the kern table alone gives the same kerning (and not twice).
  font->RemoveTable(MakeTag("GPOS"));
  // The run is built anew so that kerning starts again from the plain advances and not from those
  // already kerned.
  BuildLayout(font.get(), u"AV", l, 1000);
  ApplyLayoutFeatures(font.get(), l);
  EXPECT_EQ(l.Glyphs[0].Advance, once);
  // The equality above would also hold if neither way kerned at all; this line proves that the
  // advance did shrink.
  EXPECT_LT(once, font->GlyphAdvance(l.Glyphs[0].Glyph));
}

TEST(GlyphRun, ReencodedTablesShapeAlikeInHarfBuzz) {
  if (HbShape(kDejaVu, "a").empty()) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) not installed";
  struct Case {
    std::string font;
    std::vector<std::string> texts;
  } cases[] = {{kDejaVu, {"office", "AVATAR", "To fi"}},
               {kNoto + "NotoNaskhArabic-Regular.ttf", {"كتاب", "لا", "الله", "بِسْمِ"}}};
  for (const auto& c : cases) {
    auto font = LoadFont(c.font);
    if (!font) continue;
    // The layout tables are written from their objects (not their bytes) into a new font file.
    LoadLayoutTables(*font);
    // An unchanged layout table is written from the bytes it was loaded from. Setting Changed
    // after the tables are decoded makes the save go through the encoder, which is what this test
    // is about.
    for (TOTFTable* t : {font->GSUB, font->GPOS}) LayoutTable(t)->Changed = true;
    TBytesStream out;
    font->SaveToStream(out);
    std::string path = ::testing::TempDir() + "reencoded_layout" + std::to_string(getpid()) + ".ttf";
    {
      TBytes b = out.Bytes();
      std::ofstream f(path, std::ios::binary);
      f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    for (const auto& t : c.texts) {
      // HarfBuzz reads both files here, so a difference lies in the encoder. The next comparison
      // sets our own shaping against HarfBuzz on the written file.
      EXPECT_EQ(HbShape(path, t), HbShape(c.font, t)) << c.font << " " << t;
      EXPECT_EQ(Shape(*font, t), HbShape(path, t)) << c.font << " " << t;
    }
    std::remove(path.c_str());
  }
}
