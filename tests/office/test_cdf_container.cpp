/*
 * Builds small compound files in memory, damages header or table fields in some of them, and
 * checks what TCDFContainer makes of them. The synthetic cases share one path: MakeCfb turns
 * entries into an image, a TPointerStream is laid over it, the container reads the tables on
 * construction, and entries or streams are then looked up. The image must outlive the stream,
 * which is built on a bare pointer into it. The last case does the same with real files from the
 * folder named by QV_CORPUS.
 */
#include "office/cdf_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cfb_writer.h"
#include "office/office_exceptions.h"
#include "rtl/files.h"

namespace qv {
namespace {

using qvtest::MakeCfb;
using qvtest::SetLE32;
using qvtest::TCfbEntry;
using qvtest::TCfbImage;

// The i / 7 term keeps neighbouring sectors apart: i * 31 alone repeats after 256 bytes, while
// over 512 bytes i / 7 adds 73 or 74. Reading a neighbour in place of the right sector therefore
// shows.
std::string Pattern(size_t n, int seed = 1) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + i / 7 + seed) & 0xFF);
  return s;
}

std::string Bytes(rtl::TBytesStream& s) { return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size())); }

// Root with two streams below it: "Small" (10 bytes, mini) and "Big" (5000 bytes, regular).
std::vector<TCfbEntry> TwoStreams() {
  // After the name come the type (5 root, 1 storage, 2 stream, 0 free), the left sibling, right
  // sibling and child as entry indexes with -1 for none, then the content.
  return {{u"Root Entry", 5, -1, -1, 1, ""},
          {u"Small", 2, -1, 2, -1, Pattern(10)},
          {u"Big", 2, -1, -1, -1, Pattern(5000, 3)}};
}

// Returns an empty text for a file that opens, so a table can hold "" for success. An exception of
// another type is not caught and fails the calling test.
std::string ErrorOf(const std::string& file) {
  rtl::TPointerStream s(file.data(), int64_t(file.size()));
  try {
    TCDFContainer c(s);
  } catch (const EHtOfficeException& e) {
    return e.what();
  }
  return "";
}

TEST(CDFContainer, HeaderChecks) {
  // Base of the damaged images: each lambda copies it and changes one byte. Byte 30 holds the
  // sector shift and byte 32 the mini sector shift, so 10 there asks for 1024-byte mini sectors in
  // 512-byte sectors.
  const std::string good = MakeCfb(TwoStreams()).Bytes;
  struct TCase {
    const char* Name;
    std::string File;
    const char* Error;
  } cases[] = {
      {"512-byte sectors", good, ""},
      {"128-byte sectors (shift 7)", MakeCfb(TwoStreams(), 7).Bytes, ""},
      {"8192-byte sectors (shift 13)", MakeCfb(TwoStreams(), 13).Bytes, ""},
      {"16384-byte sectors (shift 14)", MakeCfb(TwoStreams(), 14).Bytes, "Office container file is corrupted"},
      {"64-byte sectors (shift 6)", [&] { std::string f = good; f[30] = 6; return f; }(),
       "Office container file is corrupted"},
      {"first byte not D0", [&] { std::string f = good; f[0] = 'X'; return f; }(), "Office container file is corrupted"},
      {"511 bytes", good.substr(0, 511), "Office container file is corrupted"},
      {"mini sectors larger than sectors", [&] { std::string f = good; f[32] = 10; return f; }(),
       "Office container file is corrupted"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.File), c.Error) << c.Name;
}

TEST(CDFContainer, MiniStreamsComeInWholeMiniSectorsAndRegularStreamsExactly) {
  for (int shift : {7, 9, 12, 13}) {
    SCOPED_TRACE(shift);
    const TCfbImage img = MakeCfb(TwoStreams(), shift);
    rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
    TCDFContainer c(s);
    ASSERT_EQ(c.FEntries.size(), 3u);
    auto small = c.StreambyName(u"Small");
    // Ten bytes lie in one 64-byte mini sector, which comes back whole; the 54 bytes after the
    // content are not compared.
    ASSERT_EQ(small->Size(), 64);
    EXPECT_TRUE(Bytes(*small).substr(0, 10) == Pattern(10));
    // At least one whole sector: exactly 5000 bytes where sectors are smaller.
    auto big = c.StreambyName(u"Big");
    // Sectors of 8192 bytes give 8192 here, the three smaller sizes 5000.
    EXPECT_EQ(big->Size(), std::max(5000, c.SectorSize()));
    EXPECT_TRUE(Bytes(*big).substr(0, 5000) == Pattern(5000, 3));
    EXPECT_THROW(c.StreambyName(u"Missing"), EHtOfficeException);
    EXPECT_THROW(c.StreambyIndex(3), EHtOfficeException);
  }
}

TEST(CDFContainer, NamesAtTheTopAgainstNamesInAStorage) {
  // Root -> Storage "Sub" (child "Inner"), sibling stream "Top"; "Inner" also at the top level.
  const TCfbImage img = MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                                 {u"Sub", 1, -1, 2, 3, ""},
                                 {u"Top", 2, -1, -1, -1, "top"},
                                 {u"Inner", 2, -1, -1, -1, "inner"}});
  rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(s);
  EXPECT_EQ(c.IndexbyName(u"Top"), 2);
  // Entry 3 hangs from the child link of "Sub", and a search by name alone stays at the top level.
  EXPECT_EQ(c.IndexbyName(u"Inner"), -1);
  EXPECT_EQ(c.IndexbyName(u"inner"), -1);
  EXPECT_EQ(c.IndexbyNameInParent(u"Inner", 1), 3);
  EXPECT_EQ(c.IndexbyNameInParent(u"Inner", 0), -1);
  EXPECT_EQ(c.FEntries[3].Parent(), 1);
  EXPECT_EQ(c.FEntries[1].Parent(), 0);
  EXPECT_EQ(Bytes(*c.StreambyIndex(3)).substr(0, 5), "inner");
}

TEST(CDFContainer, AFreeEntryEndsTheDirectory) {
  const TCfbImage img = MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                                 {u"A", 2, -1, -1, -1, "a"},
                                 {u"", 0, -1, -1, -1, ""},
                                 {u"B", 2, -1, -1, -1, "b"}});
  rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(s);
  // The entry of type 0 stops the reading at index 2: the root and "A" remain, and "B" behind it
  // is not loaded.
  EXPECT_EQ(c.FEntries.size(), 2u);
  EXPECT_EQ(c.IndexbyName(u"B"), -1);
}

TEST(CDFContainer, LoopsOfSiblingAndChildLinksAreCut) {
  // 1 <-> 2 as siblings, and 3 a storage whose child is itself.
  const TCfbImage img = MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                                 {u"A", 2, 2, -1, -1, "a"},
                                 {u"B", 2, 1, 3, -1, "b"},
                                 {u"S", 1, -1, -1, 3, ""}});
  rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(s);
  ASSERT_EQ(c.FEntries.size(), 4u);
  // The walk goes 1, 2, back to 1 (cut), then 3, whose child link names itself (cut). Following
  // that last link would make 3 its own parent.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(c.FEntries[size_t(i)].Parent(), 0) << i;
  EXPECT_EQ(c.IndexbyName(u"B"), 2);
}

TEST(CDFContainer, NameWithoutItsTerminatorTakes32Units) {
  // The name field holds 64 bytes, or 32 UTF-16 units. Forty letters fill it without a closing
  // zero, so reading has to stop at the field's end.
  std::u16string longName(40, u'n');
  const TCfbImage img = MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {longName, 2, -1, -1, -1, "x"}});
  rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(s);
  EXPECT_EQ(c.FEntries[1].Name(), std::u16string(32, u'n'));
}

// Files whose tables say more than the file holds: each must open (or fail with the container's
// message) quickly, and no stream may come back longer than the file.
TEST(CDFContainer, HostileTablesStayWithinTheFile) {
  // Offset 120 in a directory entry is the stream's size. In the header, 64 is the mini FAT sector
  // count, 68 the first DIFAT sector, and 76 the start of the 109 FAT sector numbers.
  const std::vector<TCfbEntry> entries = TwoStreams();
  struct TCase {
    const char* Name;
    void (*Break)(TCfbImage&);
    const char* Error;
  } cases[] = {
      {"regular stream claims 2 GiB",
       [](TCfbImage& i) { SetLE32(i.Bytes, i.EntryOffset(2) + 120, 0x7FFFFFF0); }, ""},
      {"mini stream claims the cutoff less one",
       [](TCfbImage& i) { SetLE32(i.Bytes, i.EntryOffset(1) + 120, 4095); }, ""},
      {"stream chain loops on itself",
       [](TCfbImage& i) {
         // The second sector's FAT entry points back to the first: s, s + 1, s and so on without
         // an end mark.
         const int32_t s = i.StreamStart[2];
         SetLE32(i.Bytes, i.FATEntryOffset(s + 1), uint32_t(s));
       },
       ""},
      {"stream chain leaves the table", [](TCfbImage& i) { SetLE32(i.Bytes, i.FATEntryOffset(i.StreamStart[2]), 0x00300000); }, ""},
      {"directory chain loops", [](TCfbImage& i) { SetLE32(i.Bytes, i.FATEntryOffset(i.DirStart), uint32_t(i.DirStart)); }, ""},
      {"DIFAT chain loops",
       [](TCfbImage& i) {
         SetLE32(i.Bytes, 68, uint32_t(i.FATSectors[0]));
       },
       ""},
      {"the FAT listed 109 times", [](TCfbImage& i) {
         for (int k = 0; k < 109; ++k) SetLE32(i.Bytes, 76 + 4 * size_t(k), uint32_t(i.FATSectors[0]));
       }, ""},
      {"mini FAT count of 2^31-1", [](TCfbImage& i) { SetLE32(i.Bytes, 64, 0x7FFFFFFF); }, ""},
      {"root entry of size 0", [](TCfbImage& i) { SetLE32(i.Bytes, i.EntryOffset(0) + 120, 0); }, ""},
      {"FAT sector number beyond any file",
       [](TCfbImage& i) { SetLE32(i.Bytes, 76, 0x7FFFFF00); }, "CDF header is corrupted"},
      {"file cut after the directory", [](TCfbImage& i) { i.Bytes.resize(i.SectorOffset(i.DirStart + 1)); }, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new image for each case, so that one damage does not carry over into the next.
    TCfbImage img = MakeCfb(entries);
    c.Break(img);
    rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
    std::string error;
    try {
      TCDFContainer cfb(s);
      for (size_t i = 0; i < cfb.FEntries.size(); ++i) {
        auto st = cfb.StreambyIndex(int32_t(i));
        // The extra 512 bytes allow for rounding up to a whole sector.
        EXPECT_LE(st->Size(), int64_t(img.Bytes.size()) + 512) << i;
      }
    } catch (const EHtOfficeException& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
  }
}

TEST(CDFContainer, RootOfSizeZeroReadsMiniStreamsEmpty) {
  TCfbImage img = MakeCfb(TwoStreams());
  SetLE32(img.Bytes, img.EntryOffset(0) + 120, 0);
  rtl::TPointerStream s(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(s);
  // The root entry's stream holds the mini sectors, so with size 0 there is nothing to take
  // "Small" from, and it reads empty without an exception. "Big" goes through the FAT and is
  // untouched.
  EXPECT_EQ(c.StreambyName(u"Small")->Size(), 0);
  EXPECT_TRUE(Bytes(*c.StreambyName(u"Big")) == Pattern(5000, 3));
}

TEST(CDFContainer, StreamChainEndsAtARepeatedSector) {
  TCfbImage img = MakeCfb(TwoStreams());
  const int32_t s = img.StreamStart[2];
  SetLE32(img.Bytes, img.FATEntryOffset(s + 2), uint32_t(s));  // 3 sectors, then back to the first
  rtl::TPointerStream st(img.Bytes.data(), int64_t(img.Bytes.size()));
  TCDFContainer c(st);
  const std::string got = Bytes(*c.StreambyName(u"Big"));
  // The chain stops before s comes a second time: 1536 bytes instead of the 5000 the entry claims.
  EXPECT_TRUE(got == Pattern(5000, 3).substr(0, 3 * 512));
}

// Every compound file of the corpus opens, and every entry's stream reads at least its size.
TEST(CDFContainer, CorpusCompoundFiles) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int files = 0;
  for (const char* folder : {"doc", "xls", "ppt", "msg", "docx", "xlsx", "xlsb"}) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      const TBytes bytes = rtl::ReadAllBytes(rtl::UTF8ToUTF16(f.path().string()));
      // The signature picks out the compound files, since Office documents can also be zip
      // packages. The size test keeps memcmp inside the buffer.
      if (bytes.size() < 8 || std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0", 4) != 0) continue;
      SCOPED_TRACE(f.path().filename().string());
      rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
      TCDFContainer c(s);
      ASSERT_FALSE(c.FEntries.empty());
      // Fuzzer-made files may claim more than their chains hold.
      const bool wellFormed = f.path().filename().string().rfind("clusterfuzz", 0) != 0;
      EXPECT_EQ(c.FEntries[0].ObjectType(), 5);
      for (size_t i = 0; i < c.FEntries.size(); ++i) {
        if (c.FEntries[i].ObjectType() != 2) continue;
        auto st = c.StreambyIndex(int32_t(i));
        if (wellFormed) {
          // At least, not equal: a mini stream comes back in whole 64-byte units.
          EXPECT_GE(st->Size(), int64_t(c.FEntries[i].StreamSize()));
        }
      }
      ++files;
    }
  }
  // Without a floor the test would pass on an empty or misplaced corpus.
  EXPECT_GE(files, 40);
}

}  // namespace
}  // namespace qv
