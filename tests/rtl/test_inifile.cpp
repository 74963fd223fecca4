/*
 * Checks TIniFile against real files in a temporary folder that is created before each test and
 * removed after it. A test usually writes raw text, opens the file through a UTF-16 path, and
 * compares the values read or the whole file left behind. WriteString alone raises nothing here; a
 * file that cannot be created shows up as EFCreateError from UpdateFile.
 */
#include "rtl/inifile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/exceptions.h"

namespace {

struct IniFileTest : ::testing::Test {
  std::string Dir;
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "qv-ini-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. Dir is set
    // only once the folder exists.
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    Dir = t;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string PathOf(const char* name) const { return Dir + "/" + name; }
  static std::string Read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static void Write(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
};

TEST_F(IniFileTest, ReadsValuesIgnoringCaseOfSectionAndKey) {
  // The text mixes CRLF with LF and has blanks around one equals sign, so "v1" matches only if the
  // carriage return and the blanks are stripped.
  Write(PathOf("a.ini"), "[One]\r\nKey = v1\r\n[Two]\nkey=v2\n");
  rtl::TIniFile ini(rtl::UTF8ToUTF16(PathOf("a.ini")));
  EXPECT_EQ(ini.ReadString(u"one", u"KEY", u"d"), u"v1");
  EXPECT_EQ(ini.ReadString(u"Two", u"Key", u"d"), u"v2");
  EXPECT_EQ(ini.ReadString(u"Two", u"Other", u"d"), u"d");
  EXPECT_EQ(ini.ReadString(u"Three", u"Key", u"d"), u"d");
  EXPECT_TRUE(ini.ValueExists(u"ONE", u"key"));
  EXPECT_FALSE(ini.ValueExists(u"One", u"v1"));
}

TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherLine) {
  Write(PathOf("b.ini"), "; comment\n[Other]\nx=1\n\n[Windowpos]\nA=old\nB=keep\n[Last]\ny=2\n");
  {
    rtl::TIniFile ini(rtl::UTF8ToUTF16(PathOf("b.ini")));
    ini.WriteString(u"Windowpos", u"A", u"new");
    ini.WriteString(u"Windowpos", u"C", u"added");
    ini.WriteString(u"Fresh", u"K", u"v");
    ini.UpdateFile();
  }
  // Comparing the whole file pins the positions too: A changes in place, C lands after B and
  // before [Last], and the new section follows one blank line at the end.
  EXPECT_EQ(Read(PathOf("b.ini")),
            "; comment\n[Other]\nx=1\n\n[Windowpos]\nA=new\nB=keep\nC=added\n[Last]\ny=2\n\n[Fresh]\nK=v\n");
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedOnUpdate) {
  rtl::TIniFile ini(rtl::UTF8ToUTF16(PathOf("new.ini")));
  EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u"");
  ini.WriteString(u"S", u"K", u"1#2");
  ini.UpdateFile();
  EXPECT_EQ(Read(PathOf("new.ini")), "[S]\nK=1#2\n");
  // No temporary file stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(IniFileTest, MissingFolderRaises) {
  rtl::TIniFile ini(rtl::UTF8ToUTF16(PathOf("no/such/e.ini")));
  ini.WriteString(u"S", u"K", u"v");
  EXPECT_THROW(ini.UpdateFile(), rtl::EFCreateError);
}

TEST_F(IniFileTest, FolderInsteadOfFileReadsEmpty) {
  std::filesystem::create_directory(PathOf("d.ini"));
  // Opening a directory must not raise; reads simply give the default.
  rtl::TIniFile ini(rtl::UTF8ToUTF16(PathOf("d.ini")));
  EXPECT_EQ(ini.ReadString(u"S", u"K", u"def"), u"def");
  ini.WriteString(u"S", u"K", u"v");
  EXPECT_THROW(ini.UpdateFile(), rtl::EFCreateError);
}

}  // namespace
