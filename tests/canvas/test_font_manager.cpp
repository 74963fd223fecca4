// Font lookup by family and style: the file-name scheme over the configured folders (on a
// fixture configuration), the family names that are refused, the configuration that cannot be
// read, and the fall-back to the font configuration library on this machine's fonts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fontconfig/fontconfig.h>

#include <vector>

#include "canvas/font_manager.h"
#include "rtl/files.h"

namespace qv {
namespace {

const std::string kFixtures = std::string(QV_TEST_DIR) + "/fixtures/fonts";

std::string Text(const TBytes& b) { return std::string(b.begin(), b.end()); }

class FontManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = rtl::ToSysPath(rtl::GetTempPath()) + "/qv_fonts_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
    FSavedConfig = THtFontManager::ConfigFile();
    FSavedUse = THtFontManager::UseFontConfig();
  }
  void TearDown() override {
    THtFontManager::SetConfigFile(FSavedConfig);
    THtFontManager::SetUseFontConfig(FSavedUse);
    std::string cmd = "rm -rf '" + FDir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Writes a configuration file and makes it the one searched.
  void UseConfig(const std::string& text, const std::string& name = "fonts.conf") {
    String path = rtl::UTF8ToUTF16(FDir + "/" + name);
    rtl::WriteAllBytes(path, text.data(), text.size());
    THtFontManager::SetConfigFile(path);
  }
  // The fixture configuration: comments, includes and other elements between the folders, a
  // folder with a prefix (which holds a file no other folder has), a folder with an empty prefix.
  void UseFixtureConfig() {
    UseConfig("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
              "<fontconfig>\n  <!-- folders -->\n"
              "  <dir prefix=\"xdg\">" + kFixtures + "/prefixed</dir>\n"
              "  <include ignore_missing=\"yes\">conf.d</include>\n"
              "  <dir>" + kFixtures + "/sub</dir>\n"
              "  <dir prefix=\"\">" + kFixtures + "/plain</dir>\n"
              "  <dir>" + kFixtures + "/second</dir>\n"
              "</fontconfig>\n");
  }
  std::string FDir;
  String FSavedConfig;
  bool FSavedUse = true;
};

TEST_F(FontManagerTest, CandidatePathsFollowTheFileNameScheme) {
  EXPECT_EQ(THtFontManager::CandidatePaths(u"/usr/share/fonts", u"DejaVu Sans", {hfsBold}),
            (std::vector<String>{u"/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
                                 u"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 u"/usr/share/fonts/opentype/dejavu/DejaVuSans-Bold.otf"}));
  EXPECT_EQ(THtFontManager::CandidatePaths(u"/f", u"Arial", {}),
            (std::vector<String>{u"/f//Arial-Regular.ttf", u"/f/truetype//Arial-Regular.ttf",
                                 u"/f/opentype//Arial-Regular.otf"}));
  struct {
    THtFontStyles style;
    const char16_t* first;
  } cases[] = {
      {{hfsBold, hfsItalic}, u"/f/times/TimesNew\u00A0Roman-BoldItalic.ttf"},
      {{hfsItalic}, u"/f/times/TimesNew\u00A0Roman-Italic.ttf"},
      {{hfsBold, hfsUnderline}, u"/f/times/TimesNew\u00A0Roman-Regular.ttf"},
      {{hfsBold, hfsItalic, hfsStrikeOut}, u"/f/times/TimesNew\u00A0Roman-Regular.ttf"},
      {{hfsLight}, u"/f/times/TimesNew\u00A0Roman-Regular.ttf"},
  };
  for (const auto& c : cases) {
    // Only blanks are removed from the base name, and only the first word names the folder.
    String first = THtFontManager::CandidatePaths(u"/f", u"Times New\u00A0Roman", c.style)[0];
    EXPECT_EQ(first, c.first);
  }
}

TEST_F(FontManagerTest, FoldersOfTheConfigurationInOrder) {
  UseFixtureConfig();
  EXPECT_EQ(THtFontManager::FontFolders(),
            (std::vector<String>{rtl::UTF8ToUTF16(kFixtures + "/sub"), rtl::UTF8ToUTF16(kFixtures + "/plain"),
                                 rtl::UTF8ToUTF16(kFixtures + "/second")}));
}

// "~" is the home folder, never a folder of that name in the working directory; a folder that
// would stay relative is not searched.
TEST_F(FontManagerTest, HomeFolderIsExpandedAndRelativeFoldersLeftOut) {
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", (kFixtures + "/sub").c_str(), 1);
  UseConfig("<fontconfig><dir>~/../plain</dir><dir>~</dir><dir>fonts</dir><dir>./x</dir>"
            "<dir>~other/y</dir><dir>" + kFixtures + "/second</dir></fontconfig>");
  EXPECT_EQ(THtFontManager::FontFolders(),
            (std::vector<String>{rtl::UTF8ToUTF16(kFixtures + "/sub/../plain"), rtl::UTF8ToUTF16(kFixtures + "/sub"),
                                 rtl::UTF8ToUTF16(kFixtures + "/second")}));
  THtFontManager::SetUseFontConfig(false);
  EXPECT_EQ(Text(THtFontManager::GetFont(u"Arial", {})), "plain regular");
  unsetenv("HOME");
  EXPECT_EQ(THtFontManager::FontFolders(), std::vector<String>{rtl::UTF8ToUTF16(kFixtures + "/second")});
  if (saved) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(FontManagerTest, LooksUpFilesOnTheFixtureConfiguration) {
  UseFixtureConfig();
  THtFontManager::SetUseFontConfig(false);
  struct {
    const char16_t* family;
    THtFontStyles style;
    const char* content;  // empty: nothing found
  } cases[] = {
      {u"Arial", {}, "plain regular"},                      // the first folder that has it wins
      {u"Arial", {hfsBold}, "plain bold"},
      {u"Arial", {hfsBold, hfsUnderline}, "plain regular"},  // no file of its own
      {u"Arial", {hfsItalic}, "second italic"},             // later folders are searched too
      {u"Arial", {hfsBold, hfsItalic}, ""},                 // only the folder with a prefix has it
      {u"Quorvel Serif", {hfsBold, hfsItalic}, "quorvel serif bold italic"},
      {u"Quorvel Serif", {}, ""},
      // Names that would reach the file from the empty folder "sub" are not looked up.
      {u"../plain/Arial", {}, ""},
      {u"..\\plain\\Arial", {}, ""},
      {u"x ../../plain/Arial", {}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Text(THtFontManager::GetFont(c.family, c.style)), c.content) << rtl::UTF16ToUTF8(c.family);
}

TEST_F(FontManagerTest, RefusesFamiliesThatCouldLeaveTheFolders) {
  for (const char16_t* bad : {u"a/b", u"a\\b", u"..", u"Sans..Serif", u"Tab\tFont", u"Del\u007F"})
    EXPECT_FALSE(THtFontManager::IsSafeFamilyName(bad)) << rtl::UTF16ToUTF8(bad);
  EXPECT_FALSE(THtFontManager::IsSafeFamilyName(String(u"Nul\0Font", 8)));
  for (const char16_t* good : {u"DejaVu Sans", u"Noto Sans CJK JP", u"Arial", u"Font-Name_2.0", u""})
    EXPECT_TRUE(THtFontManager::IsSafeFamilyName(good)) << rtl::UTF16ToUTF8(good);
}

TEST_F(FontManagerTest, MissingOrMalformedConfigurationSearchesTheDefaultFolder) {
  THtFontManager::SetConfigFile(rtl::UTF8ToUTF16(FDir + "/none.conf"));
  EXPECT_EQ(THtFontManager::FontFolders(), std::vector<String>{DefaultFontFolder});
  for (const char* text : {"<fontconfig><dir>/x</fontconfig>", "\x01\x02\x03 not xml <"}) {
    UseConfig(text, "bad.conf");
    EXPECT_EQ(THtFontManager::FontFolders(), std::vector<String>{DefaultFontFolder}) << text;
    EXPECT_NO_THROW(THtFontManager::GetFont(u"No Such Family", {}));
  }
}

// ---- This machine's fonts through the system configuration ----

bool HasFile(const char* path) { return rtl::FileExists(rtl::UTF8ToUTF16(path)); }

TEST_F(FontManagerTest, FindsDejaVuSansBoldOnThisMachine) {
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  if (!HasFile(path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  THtFontManager::SetConfigFile(DefaultFontConfigFile);
  THtFontManager::SetUseFontConfig(false);
  EXPECT_EQ(THtFontManager::GetFont(u"DejaVu Sans", {hfsBold}), rtl::ReadAllBytes(rtl::UTF8ToUTF16(path)));
}

TEST_F(FontManagerTest, FontConfigFindsFilesTheSchemeMissesButNeverAnotherFamily) {
  // DejaVu names its slanted faces "Oblique", which the scheme's "-BoldItalic" misses.
  const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
  if (!HasFile(path)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  THtFontManager::SetConfigFile(DefaultFontConfigFile);
  THtFontManager::SetUseFontConfig(false);
  EXPECT_TRUE(THtFontManager::GetFont(u"DejaVu Sans", {hfsBold, hfsItalic}).empty());
  THtFontManager::SetUseFontConfig(true);
  TBytes expected = rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
  EXPECT_EQ(THtFontManager::GetFont(u"DejaVu Sans", {hfsBold, hfsItalic}), expected);
  EXPECT_EQ(THtFontManager::GetFont(u"dejavu sans", {hfsBold, hfsItalic}), expected);
  // Families the library would answer with a stand-in are not found.
  for (const char16_t* other : {u"Helvetica Neue", u"Segoe UI", u"No Such Family Anywhere", u"sans-serif", u""})
    EXPECT_TRUE(THtFontManager::GetFont(other, {}).empty()) << rtl::UTF16ToUTF8(other);
}

// Where no file of the family exists, the stand-in the library substitutes, as the screen's
// text layout draws the family: the metric-compatible face of an office family, and for a
// family no font has, the library's default face.
TEST_F(FontManagerTest, StandInsAreTheLibrarysSubstitutes) {
  const char* serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  const char* monoItalic = "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf";
  if (!HasFile(serif) || !HasFile(monoItalic)) GTEST_SKIP() << "fonts-liberation2 is not installed";
  THtFontManager::SetConfigFile(DefaultFontConfigFile);
  THtFontManager::SetUseFontConfig(true);
  EXPECT_TRUE(THtFontManager::GetFont(u"Times New Roman", {}).empty());
  EXPECT_EQ(THtFontManager::FontConfigStandIn(u"Times New Roman", {}), rtl::UTF8ToUTF16(serif));
  EXPECT_EQ(THtFontManager::GetFontOrStandIn(u"Times New Roman", {}), rtl::ReadAllBytes(rtl::UTF8ToUTF16(serif)));
  EXPECT_EQ(THtFontManager::GetFontOrStandIn(u"Courier New", {hfsItalic}),
            rtl::ReadAllBytes(rtl::UTF8ToUTF16(monoItalic)));
  EXPECT_FALSE(THtFontManager::GetFontOrStandIn(u"No Such Family Anywhere", {}).empty());
  // The family's own file comes first; refused names get nothing.
  EXPECT_EQ(THtFontManager::GetFontOrStandIn(u"Liberation Serif", {}), THtFontManager::GetFont(u"Liberation Serif", {}));
  EXPECT_TRUE(THtFontManager::GetFontOrStandIn(u"../x", {}).empty());
  THtFontManager::SetUseFontConfig(false);
  EXPECT_TRUE(THtFontManager::GetFontOrStandIn(u"Times New Roman", {}).empty());
}

TEST_F(FontManagerTest, FontConfigReadsTheConfiguredFile) {
  const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (!HasFile(path)) GTEST_SKIP() << "fonts-liberation2 is not installed";
  // A configuration naming only the fixture folders knows none of the machine's fonts.
  UseFixtureConfig();
  EXPECT_TRUE(THtFontManager::FontConfigMatch(u"Liberation Sans", {}).empty());
  String fixture = THtFontManager::ConfigFile();
  UseConfig("<fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir></fontconfig>", "lib.conf");
  EXPECT_EQ(THtFontManager::FontConfigMatch(u"Liberation Sans", {}), rtl::UTF8ToUTF16(path));
  // Each configuration keeps its own answers.
  THtFontManager::SetConfigFile(fixture);
  EXPECT_TRUE(THtFontManager::FontConfigMatch(u"Liberation Sans", {}).empty());
}

// One match answers both questions of a family and style: asked in either order and again, the
// family's own file and the stand-in stay apart, and each style has its own answer.
TEST_F(FontManagerTest, MatchAndStandInKeepTheirAnswersInEitherOrder) {
  const char* serif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  const char* mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  const char* monoItalic = "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf";
  if (!HasFile(serif) || !HasFile(mono) || !HasFile(monoItalic)) GTEST_SKIP() << "fonts-liberation2 is not installed";
  // A configuration of this test's own, so no earlier question was asked of it.
  UseConfig("<fontconfig><include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include></fontconfig>", "own.conf");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(THtFontManager::FontConfigStandIn(u"Times New Roman", {}), rtl::UTF8ToUTF16(serif)) << round;
    EXPECT_TRUE(THtFontManager::FontConfigMatch(u"Times New Roman", {}).empty()) << round;
    EXPECT_EQ(THtFontManager::FontConfigMatch(u"Liberation Serif", {}), rtl::UTF8ToUTF16(serif)) << round;
    EXPECT_EQ(THtFontManager::FontConfigStandIn(u"Liberation Serif", {}), rtl::UTF8ToUTF16(serif)) << round;
    EXPECT_EQ(THtFontManager::FontConfigStandIn(u"Courier New", {}), rtl::UTF8ToUTF16(mono)) << round;
    EXPECT_EQ(THtFontManager::FontConfigStandIn(u"Courier New", {hfsItalic}), rtl::UTF8ToUTF16(monoItalic)) << round;
  }
}


// The file fontconfig reads by default is not read a second time for the font manager, and
// its answers stay those of a configuration read from that file alone: the family's own file,
// the stand-in and the family holding a character, over families with files, aliases, generic
// names and none, in every style.
TEST_F(FontManagerTest, TheDefaultFileAnswersAsItsOwnReadingWould) {
  const std::string file = rtl::ToSysPath(DefaultFontConfigFile);
  if (!HasFile(file.c_str()) || std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_SYSROOT"))
    GTEST_SKIP() << "no default font configuration of the system's own";
  FcConfig* own = FcConfigCreate();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(FcConfigParseAndLoad(own, reinterpret_cast<const FcChar8*>(file.c_str()), FcFalse));
  ASSERT_TRUE(FcConfigBuildFonts(own));
  auto ask = [own](const std::string& family, bool bold, bool italic) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(own, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r = FcResultNoMatch;
    FcPattern* m = FcFontMatch(own, p, &r);
    FcPatternDestroy(p);
    FcChar8* value = nullptr;
    String found = m && FcPatternGetString(m, FC_FILE, 0, &value) == FcResultMatch
                       ? rtl::UTF8ToUTF16(reinterpret_cast<const char*>(value))
                       : String();
    if (m) FcPatternDestroy(m);
    return found;
  };
  THtFontManager::SetConfigFile(DefaultFontConfigFile);
  THtFontManager::SetUseFontConfig(true);
  int answered = 0;
  for (const char* family : {"DejaVu Sans", "Liberation Serif", "Times New Roman", "Courier New", "monospace",
                             "sans-serif", "No Such Family Anywhere"}) {
    for (THtFontStyles style : {THtFontStyles{}, THtFontStyles{hfsBold}, THtFontStyles{hfsItalic},
                                THtFontStyles{hfsBold, hfsItalic}}) {
      const bool bold = style.Contains(hfsBold), italic = style.Contains(hfsItalic);
      const String expected = ask(family, bold, italic);
      EXPECT_EQ(THtFontManager::FontConfigStandIn(rtl::UTF8ToUTF16(family), style), expected) << family;
      answered += !expected.empty();
    }
  }
  EXPECT_GT(answered, 0) << "the system's configuration knows no font";
  FcConfigDestroy(own);
}


// A default file fontconfig could not read leaves it its built-in fallback; the manager reads
// that file as any other and answers as for the same file under another name. (The variable
// takes effect only before fontconfig's default is loaded: each test runs in a process of its own.)
TEST_F(FontManagerTest, AnUnreadableDefaultFileIsNotTakenFromTheLibrarysFallback) {
  if (!HasFile("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"))
    GTEST_SKIP() << "fonts-liberation2 is not installed";
  const std::string broken = "<fontconfig><dir>";
  ASSERT_EQ(mkdir((FDir + "/other").c_str(), 0700), 0);
  UseConfig(broken, "other/fonts.conf");
  std::vector<String> elsewhere;
  const std::vector<String> families = {u"Times New Roman", u"Courier New", u"serif", u"monospace"};
  for (const String& family : families) elsewhere.push_back(THtFontManager::FontConfigStandIn(family, {}));
  UseConfig(broken);
  ASSERT_EQ(setenv("FONTCONFIG_FILE", (FDir + "/fonts.conf").c_str(), 1), 0);
  for (size_t i = 0; i < families.size(); ++i)
    EXPECT_EQ(THtFontManager::FontConfigStandIn(families[i], {}), elsewhere[i]) << rtl::UTF16ToUTF8(families[i]);
  unsetenv("FONTCONFIG_FILE");
}

}  // namespace
}  // namespace qv
