/*
 * Checks how a form's place is stored in the configuration file and brought back, how the
 * application's paths follow from its executable, and that the user's number format leaves
 * converted documents alone. Each fixture test first points HOME at a new temporary folder and
 * then runs the start-up, so the user's own configuration stays out of play. Tests write a raw
 * value with Store and load it into a FakeForm, or save a FakeForm and read the file back with
 * Stored. The last test uses no fixture and compares two passes over the same documents, with the
 * process-wide separators swapped in between.
 */
#include "viewer/window_pos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/files.h"
#include "rtl/format_settings.h"
#include "rtl/inifile.h"

namespace {

// A form on a 1920 x 1080 screen and desktop. Switching to normal shows the normal bounds, as a
// window manager restores them; maximized it reports the screen.
struct FakeForm : qv::IWindowPosForm {
  qv::TWindowBounds Normal{30, 40, 500, 400};
  qv::TWindowState State = qv::TWindowState::wsNormal;
  // Tells a form that was left alone from one that was set to the bounds it already had.
  int SetBoundsCalls = 0;
  // A save that read these bounds while maximized would store 0#0#1920#1080 instead of the normal
  // 30#40#500#400.
  qv::TWindowBounds Bounds() const override { return State == qv::TWindowState::wsMaximized ? qv::TWindowBounds{0, 0, 1920, 1080} : Normal; }
  void SetBounds(const qv::TWindowBounds& B) override {
    Normal = B;
    ++SetBoundsCalls;
  }
  qv::TWindowState WindowState() const override { return State; }
  void SetWindowState(qv::TWindowState S) override { State = S; }
  void ScreenSize(int32_t& W, int32_t& H) const override { W = 1920, H = 1080; }
  void DesktopSize(int32_t& W, int32_t& H) const override { W = 1920, H = 1080; }
};

struct WindowPosTest : ::testing::Test {
  std::string Home, OldHome;
  // Keeps an unset HOME apart from an empty one, so that TearDown can restore either.
  bool HadHome = false;
  void SetUp() override {
    // mkdtemp replaces the six X in place, hence a writable string and not a constant.
    std::string t = (std::filesystem::temp_directory_path() / "qv-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    Home = t;
    if (const char* h = std::getenv("HOME")) HadHome = true, OldHome = h;
    ::setenv("HOME", Home.c_str(), 1);
    // Has to follow the setenv, because the configuration folder is made below HOME; the name
    // quorvel gives the folder and file that Store writes to.
    qv::StartViewerUnits(u"/opt/view/quorvel");
  }
  void TearDown() override {
    if (HadHome) ::setenv("HOME", OldHome.c_str(), 1);
    else ::unsetenv("HOME");
    std::filesystem::remove_all(Home);
  }
  // Replaces the whole file but makes no folder, so it relies on the one from start-up. The
  // [Other] section is there to show that a later save keeps foreign entries.
  void Store(const char* value) {
    std::ofstream(Home + "/.config/quorvel/quorvel.cfg") << "[Other]\nk=v\n[Windowpos]\nFilePreviewForm=" << value << "\n";
  }
  // Opens the file anew on each call, so it sees what is on disk; a missing key gives an empty
  // string.
  std::string Stored() {
    rtl::TIniFile ini(qv::AppPaths().ConfigFile);
    return rtl::UTF16ToUTF8(ini.ReadString(u"Windowpos", u"FilePreviewForm", u""));
  }
};

TEST(AppPaths, ComputedFromTheExecutable) {
  qv::TAppPaths p = qv::ComputeAppPaths(u"/opt/view/viewer.bin", u"/home/u");
  EXPECT_EQ(p.ExeDir, u"/opt/view");
  EXPECT_EQ(p.AppName, u"viewer");
  EXPECT_EQ(p.ConfigDir, u"/home/u/.config/viewer");
  EXPECT_EQ(p.ConfigFile, u"/home/u/.config/viewer/viewer.cfg");
}

TEST_F(WindowPosTest, StartUpMakesPrivateConfigFolderAndUserNumberFormat) {
  EXPECT_EQ(qv::AppPaths().ConfigFile, rtl::UTF8ToUTF16(Home) + u"/.config/quorvel/quorvel.cfg");
  struct stat st {};
  ASSERT_EQ(::stat((Home + "/.config/quorvel").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(rtl::UserFormatSettings().DecimalSeparator, u',');
  EXPECT_EQ(rtl::UserFormatSettings().ThousandSeparator, u'.');
  // The fixed format of documents is not touched.
  EXPECT_EQ(rtl::DefaultFormatSettings().DecimalSeparator, u'.');
}

TEST_F(WindowPosTest, LoadAppliesStoredValues) {
  struct Case {
    // Left#Top#Width#Height#State. Fields that are missing, not numeric or too large fall back to
    // 100#100#800#600#0, so "10#20" gives {10, 20, 800, 600}. 1099511627776 is 2^40: cut to 32
    // bits it would be 0, not the expected 100.
    const char* Value;
    // Sizes out of range are replaced: width 5000 gives 1920 - 200 = 1720, height 50 gives 1080 -
    // 200 = 880. Positions are pulled back: -5000 with width 800 gives 100 - 800 = -700, and 1900
    // gives 1920 - 100 = 1820.
    qv::TWindowBounds Want;
    // 0 is normal, 1 minimized and 2 maximized; an unknown number such as 7 counts as normal.
    qv::TWindowState State;
  } cases[] = {
      {"10#20", {10, 20, 800, 600}, qv::TWindowState::wsNormal},
      {"100#100#5000#50#0", {100, 100, 1720, 880}, qv::TWindowState::wsNormal},
      {"9999#9999#800#600#0", {100, 100, 800, 600}, qv::TWindowState::wsNormal},
      {"-50#0#800#600#2", {-50, 0, 800, 600}, qv::TWindowState::wsMaximized},
      {"1#2#300#400#1", {1, 2, 300, 400}, qv::TWindowState::wsMinimized},
      {"1#2#300#400#7", {1, 2, 300, 400}, qv::TWindowState::wsNormal},
      {"#####", {100, 100, 800, 600}, qv::TWindowState::wsNormal},
      {"1099511627776#-9999999999#x#600", {100, 100, 800, 600}, qv::TWindowState::wsNormal},
      // Kept reachable: 100 pixels across on the desktop, the title bar not above it.
      {"-5000#-300#800#600#0", {-700, 0, 800, 600}, qv::TWindowState::wsNormal},
      {"1900#1050#800#600#0", {1820, 980, 800, 600}, qv::TWindowState::wsNormal},
      {"5#5#-40#-7#0", {5, 5, 100, 880}, qv::TWindowState::wsNormal},
  };
  for (const Case& c : cases) {
    Store(c.Value);
    FakeForm f;
    ASSERT_TRUE(qv::LoadWindowPos(f, u"FilePreviewForm")) << c.Value;
    // Compares Normal and not Bounds(), which would report the screen in the maximized case.
    EXPECT_EQ(f.Normal, c.Want) << c.Value << ": " << f.Normal.Left << " " << f.Normal.Top << " " << f.Normal.Width
                                << " " << f.Normal.Height;
    EXPECT_EQ(f.State, c.State) << c.Value;
  }
}

TEST_F(WindowPosTest, NoValueLeavesFormUntouched) {
  FakeForm f;
  EXPECT_FALSE(qv::LoadWindowPos(f, u"FilePreviewForm"));  // no file
  Store("");
  EXPECT_FALSE(qv::LoadWindowPos(f, u"FilePreviewForm"));
  EXPECT_FALSE(qv::LoadWindowPos(f, u"OtherForm"));
  EXPECT_EQ(f.SetBoundsCalls, 0);
}

TEST_F(WindowPosTest, SaveCreatesFolderFileSectionAndKey) {
  // Start-up has already made the folder; without it the save must create it again, with the same
  // private mode.
  std::filesystem::remove_all(Home + "/.config");
  FakeForm f;
  qv::SaveWindowPos(f, u"FilePreviewForm");
  EXPECT_EQ(Stored(), "30#40#500#400#0");
  struct stat st {};
  ASSERT_EQ(::stat((Home + "/.config/quorvel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WindowPosTest, SaveMaximizedStoresNormalBoundsMinimizedNothing) {
  Store("1#1#1#1#0");
  FakeForm f;
  f.State = qv::TWindowState::wsMaximized;
  qv::SaveWindowPos(f, u"FilePreviewForm");
  EXPECT_EQ(Stored(), "30#40#500#400#2");
  EXPECT_EQ(f.State, qv::TWindowState::wsMaximized);
  f.State = qv::TWindowState::wsMinimized;
  // Bounds unlike the stored ones, so that a save of the minimized form would show up as
  // 7#7#700#700.
  f.Normal = {7, 7, 700, 700};
  qv::SaveWindowPos(f, u"FilePreviewForm");
  EXPECT_EQ(Stored(), "30#40#500#400#2");
  rtl::TIniFile ini(qv::AppPaths().ConfigFile);
  EXPECT_EQ(ini.ReadString(u"Other", u"k", u""), u"v");  // other sections kept
  // What was saved loads back to the same place.
  FakeForm g;
  ASSERT_TRUE(qv::LoadWindowPos(g, u"FilePreviewForm"));
  EXPECT_EQ(g.Normal, (qv::TWindowBounds{30, 40, 500, 400}));
  EXPECT_EQ(g.State, qv::TWindowState::wsMaximized);
}

}  // namespace

#include "formats/engine.h"

namespace {

// The user-facing number format the start-up sets changes nothing a document turns into.
TEST(UserNumberFormat, ConvertedHtmlAndRendersStayTheSame) {
  qv::StartEngine();
  std::string dir = (std::filesystem::temp_directory_path() / "qv-fmt-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const rtl::String html = rtl::UTF8ToUTF16(dir + "/a.html");
  std::ofstream(rtl::ToSysPath(html))
      << "<div style='width:10.5px;margin-left:3.25px;font-size:13.3px;opacity:0.5'>1.5 <b>x</b></div>";
  std::vector<rtl::String> files{html};
  // QV_CORPUS overrides the default corpus folder. A workbook that is not there is left out, and
  // the HTML file alone is compared.
  const char* corpus = std::getenv("QV_CORPUS");
  std::string root = corpus ? corpus : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
  for (const char* f : {"/xlsx/MergeCell.xlsx"})
    if (std::filesystem::exists(root + f)) files.push_back(rtl::UTF8ToUTF16(root + f));
  // Adds two strings per file, the converted HTML and then the SVG, so index 1 is the render of
  // a.html. Each pass opens the documents again, so no layout is carried over from the pass
  // before.
  auto outputs = [&] {
    std::vector<rtl::String> out;
    for (const rtl::String& f : files) {
      out.push_back(qv::ConvertFile(f));
      auto doc = qv::OpenDocument(f);
      qv::TRenderOptions o;
      o.Width = 300;
      o.Height = 200;
      out.push_back(qv::RenderToSVG(*doc, o));
    }
    return out;
  };
  // A reference to the shared settings, so the assignments below take effect for the whole process
  // and the last ones remain after the test.
  rtl::TFormatSettings& fs = rtl::UserFormatSettings();
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  const std::vector<rtl::String> before = outputs();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  const std::vector<rtl::String> after = outputs();
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_FALSE(before[i].empty());
    EXPECT_EQ(before[i], after[i]) << i;
  }
  EXPECT_NE(before[1].find(u'.'), rtl::String::npos);  // the render has decimals to lose
  std::filesystem::remove_all(dir);
}

}  // namespace
