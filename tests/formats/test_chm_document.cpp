// The compiled help container: the headers checked against the file, the directory with its
// names, the uncompressed and the LZX sections read block by block across resets, the bounds on
// every size the file states, and the corpus files read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chm_fixture.h"
#include "formats/help/chm_document.h"
#include "rtl/stream.h"

using namespace qv;
using chmfix::Bytes;
using chmfix::TChmBuilder;
using chmfix::TDirEntry;

namespace {

std::unique_ptr<TCHMDocument> Open(const Bytes& file) {
  return std::make_unique<TCHMDocument>(std::make_unique<rtl::TBytesStream>(file));
}

std::string Str(const TBytes& b) { return std::string(b.begin(), b.end()); }

Bytes Sample(size_t n, uint32_t seed) {
  Bytes r(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // Mostly a few letters, so that matches reach back over blocks.
    r[i] = (x >> 16) % 5 ? uint8_t('a' + (x >> 20) % 6) : uint8_t(x >> 8);
  }
  return r;
}

// The file offset of a section 0 entry of a built file.
size_t FileOffset(const TChmBuilder& b, const Bytes& file, const std::string& name) {
  for (const auto& e : b.Entries)
    if (e.Name == name) return file.size() - b.Section0.size() + size_t(e.Offset);
  ADD_FAILURE() << name;
  return 0;
}

const std::string Storage = "::DataSpace/Storage/MSCompressed/";
const std::string ResetTable =
    Storage + "Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

TEST(CHMDocument, NotAHelpFileRaises) {
  for (const Bytes& b : {Bytes(), chmfix::B("ITSF"), Bytes(0x100, 0)}) EXPECT_THROW(Open(b), ECHMException);
  // A directory offset beyond the file.
  TChmBuilder builder;
  builder.Plain = {{"/a.htm", chmfix::B("x")}};
  Bytes f = builder.Build();
  chmfix::Put64(f, 0x48, f.size());
  EXPECT_THROW(Open(f), ECHMException);
}

TEST(CHMDocument, NamesFoundInAnyLetterCaseButNotWithTheSlash) {
  TChmBuilder b;
  b.Plain = {{"/Html/Index.HTM", chmfix::B("<p>index</p>")}, {"/#SYSTEM", chmfix::B("sys")}};
  auto doc = Open(b.Build());
  for (const char16_t* n : {u"html/index.htm", u"HTML/INDEX.HTM", u"Html/Index.HTM"}) {
    const TCHMContentObject* e = doc->FindEntry(n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Name, u"Html/Index.HTM");
    EXPECT_EQ(e->Key, u"html/index.htm");
  }
  EXPECT_EQ(doc->FindEntry(u"/html/index.htm"), nullptr);
  EXPECT_EQ(Str(doc->ReadFile(u"#system")), "sys");
  EXPECT_TRUE(doc->ReadFile(u"missing.htm").empty());
}

TEST(CHMDocument, ShortNamesDroppedAndNamesDecodedAsStored) {
  struct TCase {
    std::string Stored;
    std::u16string Key;  // empty: dropped
  };
  const std::vector<TCase> cases = {
      {"/", u""},
      {"/ab", u""},
      {"ab", u""},
      {"\xC4\x80", u""},  // one character in two bytes
      {"/abc", u"abc"},
      {"/\xC4\x80x.htm", u"\u0101x.htm"},
      {"/a\xFF" "b.htm", u"a\uFFFDb.htm"},
      {std::string("/a\0b.htm", 8), std::u16string(u"a\0b.htm", 7)},
  };
  std::vector<TDirEntry> entries;
  for (const auto& c : cases) entries.push_back(TDirEntry{c.Stored, 0, 0, 1});
  auto doc = Open(chmfix::WriteChm(entries, chmfix::B("z")));
  size_t kept = 0;
  for (const auto& c : cases) {
    if (c.Key.empty()) continue;
    ++kept;
    const TCHMContentObject* e = doc->FindEntry(c.Key);
    ASSERT_NE(e, nullptr) << c.Stored;
    EXPECT_EQ(Str(doc->ReadEntry(e)), "z");
  }
  EXPECT_EQ(doc->Entries().size(), kept);
}

TEST(CHMDocument, SectionZeroReadsOnlyWhatTheFileHolds) {
  std::vector<TDirEntry> entries = {
      {"/whole.htm", 0, 2, 5},
      {"/cut.htm", 0, 6, 100},
      {"/huge.htm", 0, 1, 0xFFFFFFFFull},
      {"/outside.htm", 0, 1000, 10},
      {"/wide.htm", 0, 0, uint64_t(1) << 40},  // does not fit the entry's fields: left out
  };
  auto doc = Open(chmfix::WriteChm(entries, chmfix::B("0123456789")));
  EXPECT_EQ(Str(doc->ReadFile(u"whole.htm")), "23456");
  EXPECT_EQ(Str(doc->ReadFile(u"cut.htm")), "6789");
  EXPECT_EQ(Str(doc->ReadFile(u"huge.htm")), "123456789");
  EXPECT_TRUE(doc->ReadFile(u"outside.htm").empty());
  EXPECT_EQ(doc->FindEntry(u"wide.htm"), nullptr);
}

TEST(CHMDocument, ChunkCountBeyondTheFileReadsTheChunksThere) {
  std::vector<TDirEntry> entries;
  for (int i = 0; i < 600; ++i) entries.push_back(TDirEntry{"/page" + std::to_string(i) + ".htm", 0, 0, 1});
  Bytes f = chmfix::WriteChm(entries, chmfix::B("q"));
  chmfix::Put32(f, 0x78 + 0x2C, 0x80000000u);
  auto doc = Open(f);
  EXPECT_EQ(doc->Entries().size(), 600u);
  EXPECT_EQ(Str(doc->ReadFile(u"page599.htm")), "q");
}

struct TSectionCase {
  int32_t WindowBits;
  uint32_t ResetFrames;
  bool Aligned;
  uint32_t ControlVersion;
};

class CHMCompressedSection : public ::testing::TestWithParam<TSectionCase> {};

// Files at the start, inside and across blocks: one starting in block 3, others spanning blocks
// over a reset; read in several orders by one document and by fresh documents.
TEST_P(CHMCompressedSection, FilesDecodeAcrossBlocksAndResets) {
  const TSectionCase p = GetParam();
  TChmBuilder b;
  b.WindowBits = p.WindowBits;
  b.ResetFrames = p.ResetFrames;
  b.Aligned = p.Aligned;
  b.ControlVersion = p.ControlVersion;
  const uint32_t B = b.FrameSize;
  b.Compressed = {{"/first.htm", Sample(1000, 1)},
                  {"/span.htm", Sample(3 * B + 500, 2)},
                  {"/odd.htm", Sample(B / 2, 3)},
                  {"/tail.htm", Sample(B + 77, 4)},
                  {"/empty.htm", {}},
                  {"/last.htm", Sample(333, 5)}};
  // span.htm covers blocks 0 to 3, odd.htm starts in block 3 and tail.htm runs from block 3
  // into block 4.
  const Bytes file = b.Build();
  ASSERT_EQ(b.Packed.FrameOffsets.size(), 5u);

  std::vector<size_t> order(b.Compressed.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto doc = Open(file);
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) std::reverse(order.begin(), order.end());
    if (pass == 2) std::rotate(order.begin(), order.begin() + 3, order.end());
    for (size_t i : order) {
      const auto& [name, data] = b.Compressed[i];
      EXPECT_EQ(doc->ReadFile(rtl::UTF8ToUTF16(name.substr(1))), data) << name << " pass " << pass;
    }
  }
  for (const auto& [name, data] : b.Compressed)
    EXPECT_EQ(Open(file)->ReadFile(rtl::UTF8ToUTF16(name.substr(1))), data) << name << " fresh";
}

INSTANTIATE_TEST_SUITE_P(Settings, CHMCompressedSection,
                         ::testing::Values(TSectionCase{16, 2, false, 2}, TSectionCase{16, 2, true, 2},
                                           TSectionCase{17, 4, false, 2}, TSectionCase{15, 1, true, 2},
                                           TSectionCase{18, 3, false, 1}, TSectionCase{21, 2, true, 2}));

TEST(CHMDocument, ControlDataOfOtherWindowAndResetIsFollowed) {
  // Window 2^17 and a reset every fourth block, as ControlData says: a file starting in block 3
  // needs blocks 0 to 2 decoded before it, and the trees of a 2^17 window.
  TChmBuilder b;
  b.WindowBits = 17;
  b.ResetFrames = 4;
  b.Compressed = {{"/a.htm", Sample(3 * b.FrameSize + 10, 8)}, {"/b.htm", Sample(5000, 9)}};
  auto doc = Open(b.Build());
  EXPECT_EQ(doc->ReadFile(u"b.htm"), b.Compressed[1].second);
  EXPECT_EQ(doc->ReadFile(u"a.htm"), b.Compressed[0].second);
}

TEST(CHMDocument, TwoCompressedSectionsReadInTurn) {
  // A second storage over the same bytes as the first: files of sections 1 and 2 read in turn,
  // each section taking the decoder from the other.
  TChmBuilder b;
  b.Compressed = {{"/a.htm", Sample(50000, 1)}, {"/b.htm", Sample(40000, 2)}};
  b.Build();
  std::vector<TDirEntry> entries;
  Bytes s0 = b.Section0;
  Bytes names;
  chmfix::Put16(names, 0, 0);
  chmfix::Put16(names, 2, 3);
  for (std::u16string n : {u"Uncompressed", u"MSCompressed", u"Second"}) {
    chmfix::Put16(names, names.size(), uint32_t(n.size()));
    for (char16_t c : n) chmfix::Put16(names, names.size(), c);
    chmfix::Put16(names, names.size(), 0);
  }
  for (const TDirEntry& e : b.Entries) {
    if (e.Name == "::DataSpace/NameList") {
      entries.push_back(TDirEntry{e.Name, 0, s0.size(), names.size()});
      continue;
    }
    entries.push_back(e);
    if (e.Name.rfind(Storage, 0) == 0)
      entries.push_back(TDirEntry{"::DataSpace/Storage/Second/" + e.Name.substr(Storage.size()), 0, e.Offset, e.Length});
    if (e.Section == 1) entries.push_back(TDirEntry{"/second" + e.Name, 2, e.Offset, e.Length});
  }
  s0.insert(s0.end(), names.begin(), names.end());
  auto doc = Open(chmfix::WriteChm(entries, s0));
  ASSERT_EQ(doc->SectionNames().size(), 3u);
  for (int round = 0; round < 2; ++round)
    for (const auto& [name, data] : b.Compressed) {
      EXPECT_EQ(doc->ReadFile(rtl::UTF8ToUTF16(name.substr(1))), data) << name;
      EXPECT_EQ(doc->ReadFile(rtl::UTF8ToUTF16("second" + name)), data) << name;
    }
}

TEST(CHMDocument, ControlDataRefusedGivesNoBytes) {
  struct TCase {
    const char* What;
    uint32_t Version, Window, Reset;
  };
  for (const TCase& c : {TCase{"version 3", 3, 0, 0}, TCase{"window 2^14", 1, 1u << 14, 0},
                         TCase{"window 2^22", 2, 128, 0}, TCase{"window not a power of two", 2, 3, 0},
                         TCase{"reset inside a block", 1, 0, 0x4000}}) {
    TChmBuilder b;
    b.ControlVersion = c.Version;
    b.ControlWindow = c.Window;
    b.ControlReset = c.Reset;
    b.Compressed = {{"/a.htm", Sample(100, 1)}};
    b.Plain = {{"/plain.htm", chmfix::B("plain")}};
    auto doc = Open(b.Build());
    EXPECT_TRUE(doc->ReadFile(u"a.htm").empty()) << c.What;
    EXPECT_EQ(Str(doc->ReadFile(u"plain.htm")), "plain") << c.What;
  }
  TChmBuilder b;
  b.Compressed = {{"/a.htm", Sample(100, 1)}};
  Bytes f = b.Build();
  const size_t cd = FileOffset(b, f, Storage + "ControlData");
  f[cd + 4] = 'X';
  EXPECT_TRUE(Open(f)->ReadFile(u"a.htm").empty());
}

TEST(CHMDocument, ResetTableSizesAreBoundedByTheSection) {
  TChmBuilder b;
  const uint32_t B = b.FrameSize;
  b.Compressed = {{"/a.htm", Sample(2 * B + 100, 1)}, {"/b.htm", Sample(2 * B, 2)}};
  const Bytes file = b.Build();
  const size_t rt = FileOffset(b, file, ResetTable);
  const Bytes& all = b.Uncompressed;
  {
    // Block size 0: no bytes instead of a division by zero.
    Bytes f = file;
    chmfix::Put64(f, rt + 32, 0);
    EXPECT_TRUE(Open(f)->ReadFile(u"a.htm").empty());
  }
  {
    // An uncompressed length that ends inside b.htm: b.htm gets the bytes up to it.
    Bytes f = file;
    chmfix::Put64(f, rt + 16, 3 * B);
    EXPECT_EQ(Open(f)->ReadFile(u"b.htm"), Bytes(all.begin() + 2 * B + 100, all.begin() + 3 * B));
  }
  {
    // A block offset past "Content": the read ends with the blocks before it.
    Bytes f = file;
    chmfix::Put64(f, rt + 40 + 8 * 3, uint64_t(1) << 40);
    EXPECT_EQ(Open(f)->ReadFile(u"b.htm"), Bytes(all.begin() + 2 * B + 100, all.begin() + 3 * B));
  }
  {
    // A declared length of 4 GiB reads to the section's end.
    auto doc = Open(file);
    TCHMContentObject huge = *doc->FindEntry(u"b.htm");
    huge.Length = 0xFFFFFFFFu;
    EXPECT_EQ(doc->ReadEntry(&huge), b.Compressed[1].second);
  }
  {
    // A block count beyond the table's own bytes counts only the offsets it holds.
    Bytes f = file;
    chmfix::Put32(f, rt + 4, 0x7FFFFFFF);
    EXPECT_EQ(Open(f)->ReadFile(u"a.htm"), b.Compressed[0].second);
  }
}

TEST(CHMDocument, DamagedTreesGiveTheirFileNoBytes) {
  // The first reset interval's trees overfill their table; the second interval still reads.
  TChmBuilder b;
  const uint32_t B = b.FrameSize;
  b.Compressed = {{"/a.htm", Sample(B + 10, 1)}, {"/b.htm", Sample(2 * B, 2)}};
  Bytes f = b.Build();
  chmfix::TLZXWriter w(16);
  w.Header(false);
  w.TreeBlock(false, 2 * B, std::vector<uint8_t>(size_t(w.MainElements), 8));
  const Bytes damaged = w.EndFrame();
  ASSERT_LT(damaged.size(), b.Packed.FrameOffsets[1]);
  std::copy(damaged.begin(), damaged.end(), f.begin() + ptrdiff_t(FileOffset(b, f, Storage + "Content")));
  auto doc = Open(f);
  EXPECT_TRUE(doc->ReadFile(u"a.htm").empty());
  const Bytes& all = b.Uncompressed;
  // b.htm starts in block 1 (damaged interval) and ends in block 3: no bytes either.
  EXPECT_TRUE(doc->ReadFile(u"b.htm").empty());
  TCHMContentObject late = *doc->FindEntry(u"b.htm");
  late.Offset = 2 * B;
  late.Length = 100;
  EXPECT_EQ(doc->ReadEntry(&late), Bytes(all.begin() + 2 * B, all.begin() + 2 * B + 100));
}

TEST(CHMDocument, StorageWithoutResetTableHoldsFilesAsTheyAre) {
  TChmBuilder b;
  b.Plain = {{"/plain.htm", chmfix::B("p")}};
  b.Build();
  // A section 1 whose storage has a Content but no transform.
  std::vector<TDirEntry> entries = b.Entries;
  const std::string content = "raw section bytes";
  entries.push_back(TDirEntry{Storage + "Content", 0, b.Section0.size(), content.size()});
  entries.push_back(TDirEntry{"/inside.htm", 1, 4, 7});
  entries.push_back(TDirEntry{"/past.htm", 1, 12, 100});
  Bytes s0 = b.Section0;
  s0.insert(s0.end(), content.begin(), content.end());
  s0.insert(s0.end(), {'!', '!', '!'});
  auto doc = Open(chmfix::WriteChm(entries, s0));
  EXPECT_EQ(Str(doc->ReadFile(u"inside.htm")), "section");
  EXPECT_EQ(Str(doc->ReadFile(u"past.htm")), "bytes");
  EXPECT_EQ(doc->SectionNames(), (std::vector<String>{u"Uncompressed", u"MSCompressed"}));
}

TEST(CHMDocument, ReadTextUsesTheMetaCharset) {
  struct TCase {
    std::string Bytes;
    std::u16string Text;
  };
  const std::vector<TCase> cases = {
      {"<meta charset=\"windows-1251\"><p>\xC0", u"<meta charset=\"windows-1251\"><p>\u0410"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xC3\xA4",
       u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\u00E4"},
      {"<p>\x80</p>", u"<p>\u20AC</p>"},
  };
  // The page goes on behind the declaration, as pages do.
  const std::string tail = "<p>The rest of the topic page.</p>";
  for (const auto& c : cases) {
    TChmBuilder b;
    b.Compressed = {{"/page.htm", chmfix::B(c.Bytes + tail)}};
    auto doc = Open(b.Build());
    EXPECT_EQ(doc->ReadText(doc->FindEntry(u"page.htm")), c.Text + rtl::UTF8ToUTF16(tail)) << c.Bytes;
  }
}

// The corpus: every help file opens and every entry reads; the ordinary files of the compressed
// section give exactly their length, and reading them in reverse order by the same document
// gives the bytes a fresh document gives.
std::filesystem::path CorpusFolder() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path p = env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus";
  return p / "chm";
}

TEST(CHMDocument, CorpusFilesReadWhole) {
  const auto folder = CorpusFolder();
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(folder)) {
    if (f.path().extension() != ".chm") continue;
    ++files;
    const String name = rtl::UTF8ToUTF16(f.path().string());
    TCHMDocument doc(name);
    std::vector<TBytes> forward;
    for (const auto& e : doc.Entries()) forward.push_back(doc.ReadEntry(&e));
    const auto& entries = doc.Entries();
    for (size_t i = entries.size(); i-- > 0;) {
      const TCHMContentObject& e = entries[i];
      EXPECT_EQ(doc.ReadEntry(&e), forward[i]) << f.path() << " " << rtl::UTF16ToUTF8(e.Name);
      if (e.Section == 1 && e.Key.rfind(u"::", 0) != 0) {
        EXPECT_EQ(forward[i].size(), e.Length) << f.path() << " " << rtl::UTF16ToUTF8(e.Name);
      }
    }
    if (!entries.empty()) {
      TCHMDocument fresh(name);
      EXPECT_EQ(fresh.ReadEntry(fresh.FindEntry(entries.back().Key)), forward.back()) << f.path();
    }
  }
  EXPECT_GT(files, 0);
}

TEST(CHMDocument, HostileCorpusFilesKeepOnlySoundEntries) {
  const auto folder = CorpusFolder();
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  TCHMDocument encints(rtl::UTF8ToUTF16((folder / "encints-64bit-both.chm").string()));
  // Values beyond 32 bits leave their entry out; the others stay.
  EXPECT_NE(encints.FindEntry(u"good00"), nullptr);
  EXPECT_NE(encints.FindEntry(u"good09"), nullptr);
  EXPECT_EQ(encints.FindEntry(u"good10"), nullptr);
  for (const auto& e : encints.Entries()) {
    EXPECT_LE(uint64_t(e.Offset) + e.Length, uint64_t(UINT32_MAX) * 2);
    EXPECT_LE(encints.ReadEntry(&e).size(), size_t(encints.FileSize()));
  }
  for (const char* n : {"cve-2015-4468-namelen-bounds.chm", "cve-2018-14682-unicode-u100.chm"}) {
    TCHMDocument d(rtl::UTF8ToUTF16((folder / n).string()));
    for (const auto& e : d.Entries()) EXPECT_LE(d.ReadEntry(&e).size(), size_t(d.FileSize())) << n;
  }
}

}  // namespace
