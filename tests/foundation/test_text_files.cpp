/*
 * Writes small files and reads them back to check how text is decoded and which bytes each save
 * function produces. The fixture gives each test a directory and removes it afterwards; its
 * helpers record the paths they hand out for that cleanup. Reading and writing are also checked
 * apart, against literal bytes, so an error made the same way in both would still show.
 */
#include "foundation/text_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace qv {
namespace {

class TextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    FDir = rtl::GetTempPath() + u"/qv_text_files_" + rtl::ToString(std::to_string(getpid()));
    ASSERT_TRUE(rtl::ForceDirectories(FDir));
  }
  void TearDown() override {
    // The files go first because rmdir removes only an empty directory; a file created without
    // Path would leave the directory behind.
    for (const String& f : FFiles) rtl::DeleteFile(f);
    rmdir(rtl::ToSysPath(FDir).c_str());
  }
  // Only builds and records the path; no file is created.
  String Path(const char* name) {
    String p = FDir + u"/" + rtl::ToString(name);
    FFiles.push_back(p);
    return p;
  }
  String WithBytes(const RawByteString& bytes) {
    String p = Path("in.txt");
    rtl::WriteAllBytes(p, bytes.data(), bytes.size());
    return p;
  }
  String FDir;
  std::vector<String> FFiles;
};

TEST_F(TextFilesTest, LoadStringFromFileDecodesByMark) {
  struct Case {
    RawByteString bytes;
    String expected;
  };
  // Rows containing a zero byte pass their length, since the literal would otherwise end there.
  // The bytes 41 00 42 00 have no mark and are still read as little-endian UTF-16, while 41 42
  // stays 8-bit text.
  const Case cases[] = {
      {RawByteString("\xFF\xFE\x41\x00", 4), u"A"},
      {RawByteString("\xFE\xFF\x00\x41", 4), u"A"},
      {RawByteString("\x41\x00\x42\x00", 4), u"AB"},
      {"\xEF\xBB\xBF\xC3\xA9", u"\u00E9"},
      {"AB", u"AB"},
      {"A", u"A"},
      {"", u""},
      // A last odd byte of UTF-16 is ignored.
      {RawByteString("\xFF\xFE\x41\x00\x42", 5), u"A"},
      // Without the BF byte "EF BB" is 8-bit text, and no byte of it is lost.
      {"\xEF\xBB\x41\x42", u"\u00EF\u00BBAB"},
      // Unmarked 8-bit text goes through the default code page (Windows-1252).
      {"\x80\xE9", u"\u20AC\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadStringFromFile(WithBytes(c.bytes)), c.expected) << c.bytes;
}

TEST_F(TextFilesTest, SaveStringToFileUnicodeWritesMarkAndLittleEndian) {
  String p = Path("u.txt");
  SaveStringToFileUnicode(u"A\u20AC", p);
  TBytes b = rtl::ReadAllBytes(p);
  EXPECT_EQ(b, (TBytes{0xFF, 0xFE, 0x41, 0x00, 0xAC, 0x20}));
  EXPECT_EQ(LoadStringFromFile(p), u"A\u20AC");
  // Saving again truncates.
  SaveStringToFileUnicode(u"", p);
  // Even an empty text gets its two-byte mark, and nothing of the six bytes saved before remains.
  EXPECT_EQ(rtl::ReadAllBytes(p), (TBytes{0xFF, 0xFE}));
}

TEST_F(TextFilesTest, RawAndAnsiSavesWriteBytesUnchanged) {
  // The zero byte and the UTF-8 mark inside the data show that raw saving and loading neither stop
  // at the one nor strip the other.
  const RawByteString data("\x00\xEF\xBB\xBF x", 6);
  String p = Path("r.bin");
  SaveRawStringToFile(data, p);
  EXPECT_EQ(LoadBytesFromFile(p), data);
  SaveAnsiStringToFile("ab", p);
  EXPECT_EQ(LoadBytesFromFile(p), "ab");
}

TEST_F(TextFilesTest, MissingFileRaisesOpenError) {
  String p = FDir + u"/does-not-exist.txt";
  EXPECT_THROW(LoadStringFromFile(p), rtl::EFOpenError);
  EXPECT_THROW(LoadBytesFromFile(p), rtl::EFOpenError);
  // Saving does not create missing directories.
  EXPECT_THROW(SaveRawStringToFile("x", FDir + u"/no/such/dir/x.txt"), rtl::EFCreateError);
}

}  // namespace
}  // namespace qv
