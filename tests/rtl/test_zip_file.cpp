/*
 * Exercises TZipFile on archives that MakeZip builds in memory, and on real packages when
 * QV_CORPUS names a directory. The tests wrap the bytes in a TPointerStream, call Open and then
 * look entries up or unpack them with Read. Damaged archives are expected to raise EZipException,
 * from Open or from Read depending on which bytes are wrong.
 */
#include "rtl/zip_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "rtl/files.h"
#include "test_support.h"
#include "zip_writer.h"

using namespace rtl;

namespace {

using qvtest::MakeZip;
using qvtest::TZipEntryDesc;

std::string Text(const TBytes& b) { return std::string(b.begin(), b.end()); }

std::string Repeated(size_t n) {
  std::string s;
  // Starts a, h, o, v, c. The i / 13 term shifts the sequence by one more letter every 13
  // characters, which stretches its period from 26 to 169.
  for (size_t i = 0; i < n; ++i) s += char('a' + (i * 7 + i / 13) % 26);
  return s;
}

TEST(ZipFile, ReadsStoredAndDeflatedEntriesByNameAndIndex) {
  const std::string big = Repeated(100000);
  const std::string zip =
      MakeZip({{"[Content_Types].xml", "<Types/>", false}, {"word/document.xml", big, true}, {"empty", "", false}});
  TPointerStream s(zip.data(), int64_t(zip.size()));
  TZipFile z;
  z.Open(&s);
  ASSERT_EQ(z.FileCount(), 3);
  EXPECT_EQ(z.FileName(1), u"word/document.xml");
  TBytes b;
  z.Read(u"word/document.xml", b);
  EXPECT_EQ(Text(b), big);
  z.Read(0, b);
  EXPECT_EQ(Text(b), "<Types/>");
  // The buffer still holds the 8 bytes of entry 0, so an empty result shows that Read replaces old
  // content.
  z.Read(2, b);
  EXPECT_TRUE(b.empty());
  EXPECT_THROW(z.Read(3, b), EZipException);
  EXPECT_THROW(z.Read(u"missing", b), EZipException);
}

TEST(ZipFile, IndexOfIsExactOrAsciiCaseInsensitive) {
  const std::string zip = MakeZip({{"xl/Workbook.xml", "x"}, {"xl/workbook.xml", "y"}});
  TPointerStream s(zip.data(), int64_t(zip.size()));
  TZipFile z;
  z.Open(&s);
  EXPECT_EQ(z.IndexOf(u"xl/workbook.xml"), 1);
  EXPECT_EQ(z.IndexOf(u"XL/WORKBOOK.XML"), -1);
  // Both names match once case is ignored, and the lowest index is expected. The exact lookup
  // above passes over entry 0 because of its capital W.
  EXPECT_EQ(z.IndexOf(u"XL/WORKBOOK.XML", true), 0);
  EXPECT_EQ(z.IndexOf(u"xl/workbook.bin"), -1);
}

TEST(ZipFile, FindsItsEndPastTrailingAndPrependedBytesAndZip64Records) {
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "zip64" : "plain");
    // The 7 bytes in front make the stored offsets 7 too small, so the reader has to work out the
    // shift. The 300 zero bytes behind mean that the end record is not the last 22 bytes and has
    // to be searched for.
    const std::string zip = "#!stub\n" + MakeZip({{"a.txt", "alpha", true}, {"b.txt", "beta"}}, zip64) +
                            std::string(300, '\0');
    TPointerStream s(zip.data(), int64_t(zip.size()));
    TZipFile z;
    z.Open(&s);
    ASSERT_EQ(z.FileCount(), 2);
    TBytes b;
    z.Read(u"a.txt", b);
    EXPECT_EQ(Text(b), "alpha");
    z.Read(u"b.txt", b);
    EXPECT_EQ(Text(b), "beta");
  }
}

// Offsets into an archive made by MakeZip with one entry named "a" (and no comment).
size_t CentralAt(const std::string& zip) { return zip.size() - 22 - 47; }

// Overwrites four bytes in place, lowest first as ZIP stores numbers: 0x100000 becomes 00 00 10
// 00.
void SetU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// Offsets count back from the end or on from the single directory record: size - 6 is the
// directory offset; CentralAt + 20, + 24 and + 42 are the packed size, the unpacked size and the
// local header's offset. Byte 31 follows the 30-byte local header and the one-letter name, so it
// begins the deflate data, where 0xFF selects the reserved block type.
TEST(ZipFile, RefusesDirectoriesAndEntriesThatLeaveTheFile) {
  const std::string good = MakeZip({{"a", Repeated(5000), true}});
  struct TCase {
    const char* Name;
    void (*Break)(std::string&);
    bool AtOpen;
  } cases[] = {
      {"no end record", [](std::string& z) { z.resize(z.size() - 22); }, true},
      {"entry count beyond the directory",
       [](std::string& z) {
         // The end record holds the entry count twice, at size - 14 and size - 12. Both become
         // 255, far more than the 47-byte directory can hold.
         z[z.size() - 12] = char(0xFF);
         z[z.size() - 14] = char(0xFF);
       },
       true},
      {"directory offset beyond the file", [](std::string& z) { SetU32(z, z.size() - 6, 0x7FFFFFF0); }, true},
      {"entry offset beyond the directory", [](std::string& z) { SetU32(z, CentralAt(z) + 42, 0x100000); }, true},
      {"compressed size beyond the file", [](std::string& z) { SetU32(z, CentralAt(z) + 20, 0x7FFFFFFF); }, true},
      {"claimed size no deflate can reach", [](std::string& z) { SetU32(z, CentralAt(z) + 24, 0x7FFFFFFF); }, false},
      {"data that runs on past the claimed size", [](std::string& z) { SetU32(z, CentralAt(z) + 24, 100); }, false},
      {"data that ends before the claimed size", [](std::string& z) { SetU32(z, CentralAt(z) + 24, 6000); }, false},
      {"corrupt deflate data", [](std::string& z) { z[31] = char(0xFF); },
       false},
      {"broken local header", [](std::string& z) { z[0] = 'X'; }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string zip = good;
    c.Break(zip);
    TPointerStream s(zip.data(), int64_t(zip.size()));
    TZipFile z;
    if (c.AtOpen) {
      EXPECT_THROW(z.Open(&s), EZipException);
      continue;
    }
    // The damage here is in the packed data, the local header or the claimed size, so Open is
    // expected to succeed and Read to throw.
    ASSERT_NO_THROW(z.Open(&s));
    TBytes b;
    EXPECT_THROW(z.Read(0, b), EZipException);
  }
}

TEST(ZipFile, EntriesAboveTheCapAreRefused) {
  const std::string zip = MakeZip({{"a", std::string(4096, 'x'), true}});
  TPointerStream s(zip.data(), int64_t(zip.size()));
  TZipFile z;
  z.Open(&s);
  // The cap is set after Open and still governs Read. It is inclusive: 4096 bytes fail at 4095 and
  // pass at 4096.
  z.SetMaxEntrySize(4095);
  TBytes b;
  EXPECT_THROW(z.Read(0, b), EZipException);
  z.SetMaxEntrySize(4096);
  z.Read(0, b);
  EXPECT_EQ(b.size(), 4096u);
}

TEST(ZipFile, ReadsEveryEntryOfTheCorpusPackages) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int packages = 0;
  for (const char* folder : {"docx", "xlsx", "xlsb", "pptx", "epub", "sxc"}) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      const TBytes bytes = ReadAllBytes(UTF8ToUTF16(f.path().string()));
      // The size test comes first because memcmp reads 4 bytes.
      if (bytes.size() < 4 || std::memcmp(bytes.data(), "PK\x03\x04", 4) != 0) continue;
      SCOPED_TRACE(f.path().filename().string());
      TPointerStream s(bytes.data(), int64_t(bytes.size()));
      TZipFile z;
      // The corpus's one archive without its end record must be refused cleanly.
      if (f.path().filename() == "ocf-zip-unreadable-no-end-header-fatal.epub") {
        EXPECT_THROW(z.Open(&s), EZipException);
        continue;
      }
      z.Open(&s);
      EXPECT_GT(z.FileCount(), 0);
      for (int32_t i = 0; i < z.FileCount(); ++i) {
        TBytes b;
        z.Read(i, b);
        EXPECT_EQ(b.size(), z.FileInfo(i).UncompressedSize) << UTF16ToUTF8(z.FileName(i));
      }
      ++packages;
    }
  }
  // Without this, a corpus directory holding no readable package would pass with nothing checked.
  EXPECT_GT(packages, 0);
}

}  // namespace
