/*
 * Exercises the stream classes over memory, borrowed memory and files against one shared contract:
 * positions may lie past the end, reads there give nothing, and a write there fills the gap with
 * zeros. Read and Write report how much they moved, while ReadBuffer and WriteBuffer turn a
 * shortfall into an exception. A small stream with little more than Seek shows what the base class
 * derives by itself. The file tests run in a fresh folder per test, and close a written file
 * before reading it back by name.
 */
#include "rtl/stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "test_support.h"

using namespace rtl;

namespace {

using qvtest::Bytes;

// Copies straight from the buffer, so the result covers the whole stream wherever its position is.
TBytes Contents(TMemoryStream& m) { return TBytes(m.Memory(), m.Memory() + m.Size()); }

// A fresh folder under the temp path, removed with everything in it afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string,
    // and tmpl holds the real folder name afterwards.
    std::string tmpl = ToSysPath(GetTempPath()) + "/qv_stream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + FDir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  String Path(std::string_view name) const { return UTF8ToUTF16(FDir + "/" + std::string(name)); }
  std::string FDir;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Memory streams

TEST(MemoryStream, WriteReadAndReadAtEnd) {
  TMemoryStream m;
  EXPECT_EQ(m.Write("hello", 5), 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 0) << "reading at the end gives nothing";
  m.SetPosition(1);
  EXPECT_EQ(m.Read(buf, 8), 4) << "a read past the end is short";
  EXPECT_EQ(std::string(buf, 4), "ello");
  EXPECT_EQ(m.Position(), 5);
  m.SetPosition(100);
  EXPECT_EQ(m.Read(buf, 1), 0) << "a read beyond the end gives nothing";
  EXPECT_EQ(m.Size(), 5) << "seeking past the end alone does not grow the stream";
}

TEST(MemoryStream, WritePastEndZeroFillsTheGap) {
  TMemoryStream m;
  m.Write("ab", 2);
  // Size 2 plus offset 3 gives position 5, so the next write leaves indices 2 to 4 as the gap.
  EXPECT_EQ(m.Seek(3, soEnd), 5);
  m.Write("Z", 1);
  EXPECT_EQ(Contents(m), (TBytes{'a', 'b', 0, 0, 0, 'Z'}));
}

TEST(MemoryStream, GapAfterShrinkIsZeroNotOldData) {
  // The capacity keeps the old bytes after a shrink; they must not come back through a gap.
  TMemoryStream m;
  m.Write("0123456789", 10);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2) << "position is clamped to the new size";
  // Indices 2 to 5 held the digits 2 to 5 before the shrink, so stale bytes would be recognisable
  // in the gap.
  m.SetPosition(6);
  m.Write("X", 1);
  EXPECT_EQ(Contents(m), (TBytes{'0', '1', 0, 0, 0, 0, 'X'}));
  // Growing by SetSize has to clear as well: indices 7 and 8 once held the digits 7 and 8.
  m.SetSize(9);
  EXPECT_EQ(Contents(m), (TBytes{'0', '1', 0, 0, 0, 0, 'X', 0, 0}));
}

TEST(MemoryStream, SeekOrigins) {
  TMemoryStream m;
  m.Write("abcdef", 6);
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t from;
    int64_t expected;
  };
  // The stream is 6 bytes long, so the targets 8 and 10 lie past its end and are still accepted.
  const Case cases[] = {
      {2, soBeginning, 5, 2}, {-2, soCurrent, 5, 3}, {3, soCurrent, 5, 8}, {-1, soEnd, 0, 5}, {4, soEnd, 0, 10},
  };
  for (const Case& c : cases) {
    m.SetPosition(c.from);
    EXPECT_EQ(m.Seek(c.offset, c.origin), c.expected) << c.offset << " origin " << int(c.origin);
    EXPECT_EQ(m.Position(), c.expected);
  }
}

TEST(MemoryStream, PositionBeforeStartRaises) {
  TMemoryStream m;
  m.Write("abc", 3);
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  // Size 3 minus 4 is -1, the nearest position that has to be refused.
  EXPECT_THROW(m.Seek(-4, soEnd), EStreamError);
  m.SetPosition(1);
  EXPECT_THROW(m.Seek(-2, soCurrent), EStreamError);
  // Adding the size of 3 to INT64_MAX does not fit in int64_t, so the sum must raise instead of
  // wrapping round.
  EXPECT_THROW(m.Seek(INT64_MAX, soEnd), EStreamError) << "an overflowing seek";
  EXPECT_THROW(m.SetSize(-1), EStreamError);
}

TEST(MemoryStream, GrowsAcrossManyWritesAndKeepsData) {
  TMemoryStream m;
  std::string expected;
  // The pieces add up to 23890 bytes in writes of two to five bytes, so the buffer has to grow
  // with data already in it.
  for (int i = 0; i < 5000; ++i) {
    std::string piece = std::to_string(i) + ",";
    m.WriteBuffer(piece.data(), int64_t(piece.size()));
    expected += piece;
  }
  ASSERT_EQ(m.Size(), int64_t(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Memory()), expected.size()), expected);
}

TEST(MemoryStream, OverwriteInsideKeepsSize) {
  TMemoryStream m;
  m.Write("abcdef", 6);
  m.SetPosition(2);
  m.Write("XY", 2);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(5);
  // This write straddles the end: the first byte replaces the f at index 5, the second extends the
  // stream to 7 bytes.
  m.Write("12", 2);
  EXPECT_EQ(Contents(m), Bytes("abXYe12"));
}

TEST(MemoryStream, ClearEmptiesAndResets) {
  TMemoryStream m;
  m.Write("abc", 3);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
  m.Write("z", 1);
  EXPECT_EQ(Contents(m), Bytes("z"));
}

TEST(MemoryStream, ImpossibleSizeRaisesInsteadOfAllocating) {
  TMemoryStream m;
  // The seek itself succeeds because it reserves nothing; the one-byte write is what would need
  // 2^50 + 1 bytes. The failed write must leave the size at 0.
  m.Seek(int64_t(1) << 50, soBeginning);
  EXPECT_THROW(m.Write("x", 1), EOutOfMemory);
  EXPECT_EQ(m.Size(), 0);
}

// ---------------------------------------------------------------------------------------
// ReadBuffer / WriteBuffer / CopyFrom / ReadRemaining

TEST(StreamBase, ReadBufferRaisesOnShortRead) {
  TBytesStream s(Bytes("abc"));
  char buf[4];
  s.ReadBuffer(buf, 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  // One byte is left and two are asked for. The position is set again below, so the test does not
  // depend on where a failed read leaves it.
  EXPECT_THROW(s.ReadBuffer(buf, 2), EReadError);
  s.SetPosition(3);
  // Asking for zero bytes at the end is no shortfall, so it must not raise.
  EXPECT_NO_THROW(s.ReadBuffer(buf, 0));
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
}

TEST(StreamBase, WriteBufferRaisesWhenNothingCanBeWritten) {
  const char data[] = "xyz";
  TPointerStream p(data, 3);
  EXPECT_THROW(p.WriteBuffer("a", 1), EWriteError);
}

TEST(StreamBase, CopyFromWholeAndPart) {
  TBytes big(200000);
  // In a byte, i * 7 alone repeats every 256 positions; the slowly growing i / 251 breaks that
  // period, so data copied from a wrong offset does not match by chance.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + i / 251);
  TBytesStream src(big);
  // A position other than 0 shows that a count of 0 rewinds the source before copying.
  src.SetPosition(1234);

  TMemoryStream all;
  EXPECT_EQ(all.CopyFrom(src, 0), int64_t(big.size())) << "count 0 copies everything from the start";
  EXPECT_EQ(Contents(all), big);

  src.SetPosition(10);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(src, 70000), 70000);
  EXPECT_EQ(Contents(part), TBytes(big.begin() + 10, big.begin() + 70010));
  EXPECT_EQ(src.Position(), 70010);

  // Five bytes remain and six are requested, so an explicit count is a demand, not an upper limit.
  src.SetPosition(big.size() - 5);
  TMemoryStream tooMuch;
  EXPECT_THROW(tooMuch.CopyFrom(src, 6), EReadError);
}

TEST(StreamBase, ReadRemaining) {
  TBytesStream s(Bytes("0123456789"));
  s.SetPosition(7);
  EXPECT_EQ(s.ReadRemaining(), Bytes("789"));
  EXPECT_EQ(s.Position(), 10);
  EXPECT_TRUE(s.ReadRemaining().empty());
  s.SetPosition(50);
  EXPECT_TRUE(s.ReadRemaining().empty()) << "past the end";
}

// A stream that only implements the three primitives, to exercise the base class's Size.
class SeekOnlyStream : public TStream {
 public:
  explicit SeekOnlyStream(int64_t size) : FSize(size) {}
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t) override { return 0; }
  // Accepts any position without a range check, which is enough here: seeking to offset 0 from
  // soEnd yields FSize.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    FPos = origin == soBeginning ? offset : origin == soCurrent ? FPos + offset : FSize + offset;
    return FPos;
  }
  int64_t FSize, FPos = 0;
};

TEST(StreamBase, DefaultSizeRestoresPosition) {
  SeekOnlyStream s(42);
  // Size has only Seek to learn the length from, so it has to visit the end at 42 and then return
  // to 17.
  s.SetPosition(17);
  EXPECT_EQ(s.Size(), 42);
  EXPECT_EQ(s.Position(), 17);
  EXPECT_THROW(s.SetSize(3), EStreamError);
}

// ---------------------------------------------------------------------------------------
// Bytes and pointer streams

TEST(BytesStream, TakesBytesAndGivesExactSize) {
  TBytesStream s(Bytes("abcdef"));
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 0);
  s.SetSize(3);
  EXPECT_EQ(s.Bytes(), Bytes("abc")) << "Bytes is exactly Size() long, not the capacity";
  s.Seek(0, soEnd);
  s.Write("XYZW", 4);
  EXPECT_EQ(s.Bytes(), Bytes("abcXYZW"));
  EXPECT_TRUE(TBytesStream().Bytes().empty());
}

TEST(PointerStream, ReadsForeignMemoryReadOnly) {
  const char data[] = "pointer";
  TPointerStream p(data, 7);
  EXPECT_EQ(p.Size(), 7);
  char buf[16] = {};
  EXPECT_EQ(p.Read(buf, 16), 7);
  EXPECT_EQ(std::string(buf, 7), "pointer");
  EXPECT_EQ(p.Read(buf, 1), 0);
  // 7 - 3 is 4, which leaves the last three characters to read.
  EXPECT_EQ(p.Seek(-3, soEnd), 4);
  EXPECT_EQ(p.Read(buf, 16), 3);
  EXPECT_EQ(std::string(buf, 3), "ter");
  EXPECT_EQ(p.Seek(10, soBeginning), 10);
  EXPECT_EQ(p.Read(buf, 1), 0);
  EXPECT_THROW(p.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(p.Write("x", 1), EWriteError);
  EXPECT_EQ(std::string(data), "pointer");
}

// ---------------------------------------------------------------------------------------
// File streams

using FileStream = TempDir;

TEST_F(FileStream, CreateWriteReopenRead) {
  String name = Path("a.bin");
  {
    // The inner scope destroys the writer before the file is opened again for reading.
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello world", 11);
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(f.FileName(), name);
  }
  TFileStream r(name, fmOpenRead);
  EXPECT_EQ(r.Size(), 11);
  char buf[32] = {};
  r.SetPosition(6);
  EXPECT_EQ(r.Read(buf, 32), 5) << "a short read reports the count actually read";
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(r.Read(buf, 32), 0);
  // Here Write reports 0 and WriteBuffer turns that into EWriteError, whereas the pointer and
  // resource streams raise from Write itself.
  EXPECT_EQ(r.Write("x", 1), 0) << "a read-only file takes no bytes";
  EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
}

TEST_F(FileStream, CreateTruncatesExistingFile) {
  String name = Path("t.txt");
  WriteAllBytes(name, Bytes("a long old content"));
  {
    TFileStream f(name, fmCreate);
    EXPECT_EQ(f.Size(), 0);
    f.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadAllBytes(name), Bytes("new"));
}

TEST_F(FileStream, SeekPastEndAndWriteLeavesZeros) {
  String name = Path("gap.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("ab", 2);
    EXPECT_EQ(f.Seek(3, soEnd), 5);
    f.WriteBuffer("Z", 1);
  }
  EXPECT_EQ(ReadAllBytes(name), (TBytes{'a', 'b', 0, 0, 0, 'Z'}));
}

TEST_F(FileStream, ReadWriteModeKeepsContentAndSetSize) {
  String name = Path("rw.bin");
  WriteAllBytes(name, Bytes("0123456789"));
  {
    TFileStream f(name, fmOpenReadWrite);
    EXPECT_EQ(f.Size(), 10);
    f.SetPosition(8);
    f.WriteBuffer("AB", 2);
    // The position was 10 after writing two bytes at 8, so cutting the file to 4 bytes has to pull
    // it back.
    f.SetSize(4);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.Position(), 4) << "the position follows a shrink";
    EXPECT_THROW(f.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(f.Seek(-5, soEnd), EStreamError);
  }
  EXPECT_EQ(ReadAllBytes(name), Bytes("0123"));
}

TEST_F(FileStream, FailedOpenNamesTheFile) {
  // Opens and closes at once, as only the outcome of the constructor matters to the checks below.
  auto open = [](const String& n, TFileMode mode) { TFileStream f(n, mode); };
  String missing = Path("does-not-exist.txt");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // Message() is searched as UTF-16, so the path is compared without a conversion in between.
    EXPECT_NE(e.Message().find(missing), String::npos) << e.what();
  }
  EXPECT_THROW(open(missing, fmOpenReadWrite), EFOpenError);

  String inMissingDir = Path("no/such/dir/x.txt");
  try {
    TFileStream f(inMissingDir, fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find(inMissingDir), String::npos) << e.what();
  }
  // On POSIX systems a folder can be opened for reading, so a successful open alone does not prove
  // that the name is a file.
  EXPECT_THROW(open(UTF8ToUTF16(FDir), fmOpenRead), EFOpenError) << "a folder is not a file";
  EXPECT_THROW(open(String(), fmOpenRead), EFOpenError);
}

TEST_F(FileStream, NonAsciiFileName) {
  // The literal is split before the e because a hex escape takes in all hex digits that follow it.
  String name = Path("gr\xC3\xBC\xC3\x9F" "e.txt");
  WriteAllBytes(name, Bytes("x"));
  EXPECT_TRUE(FileExists(name));
  TFileStream f(name, fmOpenRead);
  EXPECT_EQ(f.Size(), 1);
}

TEST_F(FileStream, MemoryStreamLoadAndSave) {
  String name = Path("m.bin");
  TMemoryStream m;
  m.Write("payload", 7);
  m.SaveToFile(name);
  TMemoryStream back;
  // Longer than the 7-byte payload, so any remainder of the old content would show after loading.
  back.Write("old content to replace", 22);
  back.LoadFromFile(name);
  EXPECT_EQ(Contents(back), Bytes("payload"));
  EXPECT_EQ(back.Position(), 0);

  // LoadFromStream takes the whole source, wherever its position was.
  TBytesStream src(Bytes("whole"));
  src.SetPosition(3);
  back.LoadFromStream(src);
  EXPECT_EQ(Contents(back), Bytes("whole"));

  TMemoryStream target;
  target.Write(">", 1);
  // The source position is ignored when saving, while the target is written from its own position,
  // here after the first byte.
  m.SetPosition(3);
  m.SaveToStream(target);
  EXPECT_EQ(Contents(target), Bytes(">payload")) << "SaveToStream writes everything";

  EXPECT_THROW(back.LoadFromFile(Path("missing")), EFOpenError);
}
