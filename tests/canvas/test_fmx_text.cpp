#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include "canvas/fmx_test_support.h"
#include "canvas/screen_canvas.h"
#include "fmx/text.h"
#include "rtl/files.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using qv::test::TFMXScene;

namespace {

struct FontFixture : ::testing::Test {
  std::unique_ptr<THtFontCollection> Fonts{THtCanvasFMX::ClassRef()->CreateFontCollection()};
  THtFont* Get(const String& Family, float Height, THtFontStyles St = {}) {
    return Fonts->GetFont(Family, St, {}, Height);
  }
  float Measure(THtFont* F, const String& s, int First = 1, int Len = -1, float Letter = 0) {
    THtTextStyle T;
    T.LetterSpacing = Letter;
    return RefCanvasClass->MeasureString(s, F, T, 1, First, Len);
  }
  // A fresh font of the same values, so nothing is cached.
  float Layout(const String& Family, float Height, const String& s) {
    std::unique_ptr<THtFontCollection> C(THtCanvasFMX::ClassRef()->CreateFontCollection());
    auto* F = static_cast<THtFontFMX*>(C->GetFont(Family, {}, {}, Height));
    F->Layout()->SetText(s);
    return F->Layout()->TextWidth();
  }
  // Ink columns (alpha above 0) of a region.
  static int Ink(TFMXScene& S, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qv::test::Alpha(S.Px(x, y)) > 0;
    return n;
  }
};

}  // namespace

TEST_F(FontFixture, MetricsFollowTheSizeRules) {
  // The line is 1.25 times the size; the ascent is the font's own (hhea ascender over units per
  // em: DejaVu Sans 1901 / 2048, Liberation Serif 1825 / 2048), the descent the rest of the line.
  for (auto [Family, Ascent] : {std::pair{u"DejaVu Sans", 20 * 1901 / 2048.0}, {u"Liberation Serif", 20 * 1825 / 2048.0}}) {
    THtFont* F = Get(Family, 20);
    EXPECT_FLOAT_EQ(F->LineHeight, 25);
    EXPECT_NEAR(F->Ascent, Ascent, 0.05) << rtl::UTF16ToUTF8(Family);
    EXPECT_FLOAT_EQ(F->Ascent + F->Descent, 25);
    EXPECT_GT(F->SpaceWidth, 3);
    EXPECT_LT(F->SpaceWidth, 8);
    EXPECT_GT(F->FixedCharWidth, F->MinCharWidth);
  }
  // Widths do not change with hinting: twice the size, twice the width.
  EXPECT_NEAR(Measure(Get(u"DejaVu Sans", 40), u"Hamburg"), 2 * Measure(Get(u"DejaVu Sans", 20), u"Hamburg"), 0.05);
  EXPECT_NE(Measure(Get(u"DejaVu Sans", 20), u"Hamburg"), Measure(Get(u"Liberation Serif", 20), u"Hamburg"));
}

TEST_F(FontFixture, DrawnBaselineLiesAtTheFontsAscent) {
  // What sits text on a baseline (SVG text, boxes beside text) places the rectangle's top one
  // ascent above it: the flat foot of "H" must end on that baseline at every size.
  for (float Size : {12.0f, 20.0f, 48.0f, 80.0f}) {
    THtFont* F = Get(u"DejaVu Sans", Size);
    TFMXScene S(200, 160);
    S.Begin();
    THtTextStyle T;
    T.Color = 0xFF000000;
    S.C->DrawString(u"H", TRectF(10, 10, 190, 150), F, T, 1, -1);
    S.End();
    int Foot = -1;  // the last row with a half-covered pixel
    for (int y = 10; y < 160; ++y)
      for (int x = 10; x < 100; ++x)
        if (qv::test::Alpha(S.Px(x, y)) >= 128) Foot = y;
    EXPECT_NEAR(Foot + 1, 10 + F->Ascent, 1.0) << Size;
  }
}

TEST_F(FontFixture, OfficeFamiliesMeasureAsTheirMetricCompatibleFonts) {
  // Formulas and converted documents name Arial, Cambria and Courier New; the screen canvas sets
  // them in the installed fonts made to their metrics.
  const String Text = u"Formel (x + 1) = 2";
  for (auto [Asked, Installed] : {std::pair{u"Arial", u"Liberation Sans"}, {u"Cambria", u"Caladea"},
                                  {u"Courier New", u"Liberation Mono"}}) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(Asked));
    EXPECT_FLOAT_EQ(Measure(Get(Asked, 26), Text), Measure(Get(Installed, 26), Text));
    EXPECT_FLOAT_EQ(Get(Asked, 26)->Ascent, Get(Installed, 26)->Ascent);
  }
  // Three different fonts, not one fallback.
  EXPECT_NE(Measure(Get(u"Arial", 26), Text), Measure(Get(u"Cambria", 26), Text));
  EXPECT_NE(Measure(Get(u"Arial", 26), Text), Measure(Get(u"Courier New", 26), Text));
}

TEST_F(FontFixture, BlanksCountBySpaceWidth) {
  THtFont* F = Get(u"DejaVu Sans", 16);
  float ab = Layout(u"DejaVu Sans", 16, u"ab");
  EXPECT_NEAR(Measure(F, u"  ab  ", 1, 6, 0.5f), ab + 4 * F->SpaceWidth + 6 * 0.5f, 0.01);
  EXPECT_NEAR(Measure(F, u"     ", 1, 3, 1), 3 * F->SpaceWidth + 3, 0.001);
  // No-break spaces and line feeds measure as spaces; the cache answers the second time.
  float a = Measure(F, u"x\u00A0y");
  EXPECT_NEAR(a, Layout(u"DejaVu Sans", 16, u"x y"), 0.01);
  float w;
  EXPECT_TRUE(F->GetWidth(u"x\u00A0y", 1, 3, w));
  EXPECT_FLOAT_EQ(Measure(F, u"x\u00A0y", 1, 3, 2), w + 6);
  // A piece inside a longer text.
  EXPECT_NEAR(Measure(F, u"Wort und Wort", 6, 3), Layout(u"DejaVu Sans", 16, u"und"), 0.3);
  EXPECT_EQ(Measure(F, u"abc", 2, 0), 0);
  EXPECT_EQ(Measure(F, u"abc", 9, 2), 0);
}

TEST_F(FontFixture, SurrogatePairsAreNotCut) {
  THtFont* F = Get(u"DejaVu Sans", 16);
  String s = u"a\U0001D400b";  // mathematical bold A
  float Whole = Measure(F, s, 1, 2);  // ends on the high half
  EXPECT_NEAR(Whole, Layout(u"DejaVu Sans", 16, u"a\U0001D400"), 0.01);
  EXPECT_GT(Whole, Layout(u"DejaVu Sans", 16, u"a") + 1);
}

TEST_F(FontFixture, DrawStringPaintsRunsWithTheirRules) {
  // Fonts differing only in decoration are one object: each run asks for its own.
  auto F = [&] { return Get(u"DejaVu Sans", 20); };
  auto U = [&] { return Get(u"DejaVu Sans", 20, THtFontStyles{hfsUnderline}); };
  TFMXScene S(200, 160);
  S.Begin();
  THtTextStyle T;
  T.Color = 0xFF000000;
  S.C->DrawString(u"Hxy", TRectF(0, 0, 100, 25), F(), T, 1, -1);
  S.C->DrawString(u"   ", TRectF(0, 30, 100, 55), U(), T, 1, 3);   // underlined blanks draw
  S.C->DrawString(u"   ", TRectF(0, 60, 100, 85), F(), T, 1, 3);   // plain blanks do not
  THtTextStyle Z = T;
  Z.Opacity = 0;
  S.C->DrawString(u"Hxy", TRectF(100, 0, 200, 25), U(), Z, 1, -1);
  THtTextStyle H = T;
  H.Opacity = 0.5f;
  S.C->DrawString(u"H", TRectF(100, 30, 200, 55), F(), H, 1, -1);
  S.End();
  EXPECT_GT(Ink(S, 0, 0, 60, 25), 50);
  EXPECT_GT(Ink(S, 0, 30, 30, 55), 5);
  EXPECT_EQ(Ink(S, 0, 60, 100, 85), 0);
  EXPECT_EQ(Ink(S, 100, 0, 200, 25), 0);
  int Max = 0;
  for (int y = 30; y < 55; ++y)
    for (int x = 100; x < 130; ++x) Max = std::max(Max, qv::test::Alpha(S.Px(x, y)));
  EXPECT_NEAR(Max, 128, 3);
}

TEST_F(FontFixture, RightToLeftAndVerticalRuns) {
  THtFont* F = Get(u"DejaVu Sans", 20);
  TFMXScene S(300, 300);
  S.Begin();
  THtTextStyle T;
  T.Color = 0xFF000000;
  T.RTL = true;
  S.C->DrawString(u"\u05E9\u05DC\u05D5\u05DD", TRectF(0, 0, 200, 25), F, T, 1, -1);  // laid out in R: at its right
  THtTextStyle V;
  V.Color = 0xFF000000;
  V.WritingMode = wmVerticalRL;
  S.C->DrawString(u"HHHH", TRectF(100, 50, 300, 70), F, V, 1, -1);
  S.End();
  EXPECT_EQ(Ink(S, 0, 0, 100, 25), 0);
  EXPECT_GT(Ink(S, 120, 0, 200, 25), 20);
  // Turned clockwise about (100, 50) after moving up by the height: a column right of x = 100.
  EXPECT_GT(Ink(S, 100, 50, 125, 110), 100);
  EXPECT_EQ(Ink(S, 130, 50, 300, 75), 0);
  EXPECT_EQ(Ink(S, 60, 50, 99, 110), 0);
}

TEST_F(FontFixture, SidewaysLeftToRightRunsUpFromTheBottom) {
  THtFont* F = Get(u"DejaVu Sans", 20);
  TFMXScene S(300, 300);
  S.Begin();
  THtTextStyle V;
  V.Color = 0xFF000000;
  V.WritingMode = wmSidewaysLR;
  // The run's rectangle on the page: its glyph tops face left, its text starts at the bottom.
  S.C->DrawString(u"HHHH", TRectF(100, 50, 125, 250), F, V, 1, -1);
  S.End();
  EXPECT_GT(Ink(S, 100, 180, 125, 250), 100);
  EXPECT_EQ(Ink(S, 100, 0, 125, 170), 0);
  EXPECT_EQ(Ink(S, 0, 0, 99, 300), 0);
  EXPECT_EQ(Ink(S, 126, 0, 300, 300), 0);
}

TEST_F(FontFixture, DocumentFontsStayInTheirCollection) {
  String Path = rtl::UTF8ToUTF16(QV_TEST_DIR "/fixtures/fmx/qvtestmono.ttf");
  auto* Doc = static_cast<THtFMXFontCollection*>(Fonts.get());
  THtFont* Before = Get(u"Qv Test Mono", 20);
  float Fallback = Measure(Before, u"iiii");
  Doc->AddFontFile(u"Whatever", Path);
  ASSERT_EQ(Doc->DocumentFontCount(), 1);
  float Own = Measure(Get(u"Qv Test Mono", 20), u"iiii");
  EXPECT_NEAR(Own, 4 * 0.602f * 20, 0.2);  // monospaced advance
  EXPECT_GT(std::fabs(Own - Fallback), 5);
  // Another collection and the shared one do not see it.
  std::unique_ptr<THtFontCollection> Other(THtCanvasFMX::ClassRef()->CreateFontCollection());
  EXPECT_NEAR(Measure(Other->GetFont(u"Qv Test Mono", {}, {}, 20), u"iiii"), Fallback, 0.01);
  EXPECT_NEAR(Measure(THtCanvasFMX::ClassRef()->SharedFontCollection()->GetFont(u"Qv Test Mono", {}, {}, 20),
                      u"iiii"),
              Fallback, 0.01);
  // Bytes that are no font are dropped.
  TBytesStream Junk(TBytes{1, 2, 3, 4, 5, 6, 7, 8});
  Doc->AddFontStream(u"x", Junk);
  EXPECT_EQ(Doc->DocumentFontCount(), 1);
}

// A font added to a map that has already measured text is found by the fonts measured after it,
// and by those made before it, however the map defers reading its new fonts.
TEST_F(FontFixture, FontAddedAfterMeasuringOnTheSameMapIsFound) {
  auto* Doc = static_cast<THtFMXFontCollection*>(Fonts.get());
  TBytesStream Junk(TBytes{1, 2, 3, 4, 5, 6, 7, 8});
  Doc->AddFontStream(u"x", Junk);  // the collection's own map, with no font of its own yet
  ASSERT_EQ(Doc->DocumentFontCount(), 0);
  THtFont* Before = Get(u"Qv Test Mono", 20);
  const float Fallback = Measure(Before, u"iiii");
  THtFont* OtherSize = Get(u"Qv Test Mono", 30);
  Measure(OtherSize, u"ii");
  Doc->AddFontFile(u"Whatever", rtl::UTF8ToUTF16(QV_TEST_DIR "/fixtures/fmx/qvtestmono.ttf"));
  ASSERT_EQ(Doc->DocumentFontCount(), 1);
  EXPECT_GT(std::fabs(Fallback - 4 * 0.602f * 20), 5);
  EXPECT_NEAR(Measure(Before, u"iiii"), 4 * 0.602f * 20, 0.2);
  EXPECT_NEAR(Measure(OtherSize, u"ii"), 2 * 0.602f * 30, 0.2);
  EXPECT_NEAR(Measure(Get(u"Qv Test Mono", 12), u"iiii"), 4 * 0.602f * 12, 0.2);
}

// Font folders that a killed process left behind go when the next process makes its own: a
// folder whose lock is free and that is a minute old loses its generated files and itself; a
// folder whose lock is held, a new one and one holding other files stay.
TEST(FontFolders, StaleFoldersOfEndedProcessesAreRemoved) {
  namespace fs = std::filesystem;
  const fs::path Tmp = fs::temp_directory_path() / ("qv_stale_fonts_" + std::to_string(getpid()));
  fs::create_directories(Tmp);
  auto folder = [&](const std::string& Name, const std::vector<std::string>& Files, bool Old) {
    fs::create_directories(Tmp / Name);
    for (const std::string& F : Files) std::fclose(std::fopen((Tmp / Name / F).c_str(), "wb"));
    if (Old) fs::last_write_time(Tmp / Name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  folder("qv-fonts-killed", {"f1.font", "f2.font"}, true);
  folder("qv-fonts-live", {"f1.font"}, true);
  folder("qv-fonts-young", {"f1.font"}, false);
  folder("qv-fonts-other", {"f1.font", "notes.txt"}, true);
  folder("unrelated", {"f1.font"}, true);
  fs::create_directory_symlink(Tmp / "unrelated", Tmp / "qv-fonts-link");
  int Live = ::open((Tmp / "qv-fonts-live").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(Live, 0);
  ASSERT_EQ(::flock(Live, LOCK_EX | LOCK_NB), 0);
  THtFMXFontCollection::RemoveStaleFontFolders(Tmp.string());
  EXPECT_FALSE(fs::exists(Tmp / "qv-fonts-killed"));
  EXPECT_TRUE(fs::exists(Tmp / "qv-fonts-live" / "f1.font"));
  EXPECT_TRUE(fs::exists(Tmp / "qv-fonts-young" / "f1.font"));
  EXPECT_FALSE(fs::exists(Tmp / "qv-fonts-other" / "f1.font"));
  EXPECT_TRUE(fs::exists(Tmp / "qv-fonts-other" / "notes.txt"));
  EXPECT_TRUE(fs::exists(Tmp / "unrelated" / "f1.font"));
  ::close(Live);
  fs::remove_all(Tmp);
}

// A text drawn again is drawn from the layout the font keeps: the same pixels every time, right
// to left apart from left to right, and never the layout of another size.
TEST_F(FontFixture, TextDrawnAgainLooksTheSame) {
  auto* F = static_cast<THtFontFMX*>(Get(u"DejaVu Sans", 20));
  THtTextStyle T;
  T.Color = 0xFF000000;
  auto draw = [&](bool RTL, float Size) {
    F->Font.Size = Size;
    T.RTL = RTL;
    TFMXScene S(200, 30);
    S.Begin();
    S.C->DrawString(u"Tavern W.A.V.", TRectF(0, 0, 200, 30), F, T, 1, -1);
    S.End();
    std::vector<uint32_t> px;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x) px.push_back(S.Px(x, y));
    return px;
  };
  const auto first = draw(false, 20);
  EXPECT_EQ(draw(false, 20), first);
  EXPECT_EQ(draw(false, 20), first);
  const auto rtl = draw(true, 20);
  EXPECT_NE(rtl, first);
  EXPECT_EQ(draw(true, 20), rtl);
  EXPECT_EQ(draw(true, 20), rtl);
  EXPECT_EQ(draw(false, 20), first);
  const auto small = draw(false, 10);
  EXPECT_NE(small, first);
  EXPECT_EQ(draw(false, 10), small);
  F->Font.Size = 20;
}

TEST_F(FontFixture, PlacedCharactersLookAsEachDrawnAlone) {
  // Character k at a left edge of its own: one shaping of the whole text must put every glyph
  // where drawing that character alone does, kerning pairs, ligatures and overlapping neighbours
  // included; texts it cannot place so go character by character.
  struct TCase {
    const char16_t* Text;
    const char16_t* Family;
    float Size, Step, Scale;
    THtFontStyles Style;
    float Opacity;
  };
  const TCase Cases[] = {
      {u"Trace-based Just-in-Time", u"DejaVu Sans", 13.3f, 7.37f, 1, {}, 1},
      {u"AVATAR To WAVE", u"Liberation Serif", 17, 9.61f, 0.75f, {}, 1},
      {u"office affine fjord", u"Liberation Serif", 15, 6.03f, 1, {}, 1},
      {u"mmmwwwMMM", u"DejaVu Sans", 20, 7.13f, 0.75f, {hfsBold}, 0.5f},  // neighbours overlap
      {u"underlined", u"DejaVu Sans", 12, 6.5f, 1, {hfsUnderline}, 1},
      {u"Шрифт שלום", u"DejaVu Sans", 14, 8.25f, 1, {}, 1},
      {u"e\u0301te\u0300", u"DejaVu Sans", 16, 4.4f, 1, {}, 1},
      {u"\u201cQuoted\u201d \u2013 \ufb01ne \u03a9\u03bc\u03ad\u03b3\u03b1 \u2264 5\u20ac", u"DejaVu Sans", 13, 6.8f, 1, {}, 1},
  };
  for (const TCase& K : Cases) {
    THtFont* F = Get(K.Family, K.Size, K.Style);
    const String s = K.Text;
    std::vector<TRectF> Boxes;
    for (size_t k = 0; k < s.size(); ++k) {
      const float x = 3.3f + K.Step * float(k) + (k % 3 ? 0.37f : 0);
      Boxes.emplace_back(x, 4.6f, x + K.Step, 4.6f + K.Size * 1.25f);
    }
    THtTextStyle T;
    T.Color = 0xFF203040;
    T.Opacity = K.Opacity;
    auto draw = [&](bool Whole) {
      TFMXScene S(260, 40);
      S.Begin(0, 0, K.Scale);
      if (Whole)
        S.C->DrawPlacedChars(s, Boxes, F, T);
      else
        S.C->THtCanvas::DrawPlacedChars(s, Boxes, F, T);
      S.End();
      std::vector<uint32_t> px;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 260; ++x) px.push_back(S.Px(x, y));
      return px;
    };
    const auto alone = draw(false);
    EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](uint32_t p) { return p != 0; }), 40)
        << rtl::UTF16ToUTF8(s);
    EXPECT_EQ(draw(true), alone) << rtl::UTF16ToUTF8(s);
  }
}

// The system's map is made once, however many threads ask for it at once, and its configuration
// is fontconfig's current one, so pango, the font manager and the library's own lookups read the
// configuration and its caches a single time.
TEST(SystemFontMap, OneMapAndOneConfigurationForTheProcess) {
  fmx::TFontMap::StartSystem();
  fmx::TFontMap::StartSystem();
  std::vector<fmx::TFontMap*> Seen(4, nullptr);
  std::vector<std::thread> Askers;
  for (size_t i = 0; i < Seen.size(); ++i) Askers.emplace_back([&Seen, i] { Seen[i] = fmx::TFontMap::System(); });
  for (std::thread& T : Askers) T.join();
  ASSERT_NE(Seen[0], nullptr);
  ASSERT_NE(Seen[0]->Map(), nullptr);
  for (fmx::TFontMap* M : Seen) EXPECT_EQ(M, Seen[0]);
  EXPECT_EQ(fmx::TFontMap::System(), Seen[0]);
  FcConfig* Config = fmx::TFontMap::SystemConfig();
  ASSERT_NE(Config, nullptr);
  EXPECT_EQ(Config, FcConfigGetCurrent());
  ASSERT_TRUE(PANGO_IS_FC_FONT_MAP(Seen[0]->Map()));
  FcConfig* MapConfig = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(Seen[0]->Map()));
  EXPECT_TRUE(MapConfig == nullptr || MapConfig == Config);
  // The map answers with the fonts of that configuration.
  fmx::TTextLayout L;
  L.SetFont({u"DejaVu Sans", 20, 0});
  L.SetText(u"Width");
  EXPECT_GT(L.TextWidth(), 20.f);
}
