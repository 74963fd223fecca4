/*
 * Tests path handling as pure string work, then real files and folders, then GUIDs in text and
 * byte form. Tests that create files run in a temporary folder of their own that is removed
 * afterwards, so they cannot see each other's files. Tests that depend on environment variables
 * change them only for the length of a block.
 */
#include "rtl/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rtl/exceptions.h"
#include "test_support.h"

using namespace rtl;

namespace {

using qvtest::U8;

// A fresh folder under the temp path, removed with everything in it afterwards.
class FilesTemp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ToSysPath(GetTempPath()) + "/qv_files_XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and FDir can be set only after it. A failed ASSERT in SetUp keeps the test body from
    // running.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    FDir = UTF8ToUTF16(tmpl);
  }
  void TearDown() override {
    // The quotes keep a temp path with spaces in one shell word.
    std::string cmd = "rm -rf '" + ToSysPath(FDir) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  String FDir;
};

// Sets an environment variable for one test and puts the old value back.
class EnvOverride {
 public:
  // A null value removes the variable for the lifetime of the object, while an empty string sets
  // it to empty. The tests need both cases.
  EnvOverride(const char* name, const char* value) : FName(name) {
    const char* old = std::getenv(name);
    FHad = old != nullptr;
    // The old text is copied before setenv or unsetenv runs, since those calls may invalidate the
    // pointer from getenv.
    if (FHad) FOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
  ~EnvOverride() {
    if (FHad)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The tests pass string literals.
  const char* FName;
  // Tells a variable that was not set from one that was set but empty, so that the right one of
  // the two is restored.
  bool FHad;
  std::string FOld;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Path strings

TEST(PathStrings, SplittingTable) {
  struct Case {
    const char16_t* path;
    const char16_t* filePath;
    const char16_t* fileDir;
    const char16_t* name;
    const char16_t* ext;
  };
  // In each row filePath plus name gives back the input. The folder form drops all trailing
  // delimiters, so "a//" becomes "a", but the root stays "/". The extension starts at the last dot
  // after the last delimiter and includes that dot.
  const Case cases[] = {
      {u"/home/u/doc.tar.gz", u"/home/u/", u"/home/u", u"doc.tar.gz", u".gz"},
      {u"doc", u"", u"", u"doc", u""},
      {u"/doc.txt", u"/", u"/", u"doc.txt", u".txt"},
      {u"a/b/", u"a/b/", u"a/b", u"", u""},
      {u"dir.d/file", u"dir.d/", u"dir.d", u"file", u""},
      {u"a//b.x", u"a//", u"a", u"b.x", u".x"},
      {u"name.", u"", u"", u"name.", u"."},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // Adds the input path to any failure message below, since the four checks do not show it
    // themselves.
    SCOPED_TRACE(U8(c.path));
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath);
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
}

TEST(PathStrings, DelimitersChangeExtAndCombine) {
  EXPECT_EQ(PathDelim(), u'/');
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a/"), u"/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/a"), u"/a");

  EXPECT_EQ(ChangeFileExt(u"/x/report.doc", u".html"), u"/x/report.html");
  EXPECT_EQ(ChangeFileExt(u"/x.d/report", u".html"), u"/x.d/report.html") << "a dot in a folder is no extension";
  // An empty extension removes the last one only.
  EXPECT_EQ(ChangeFileExt(u"a.b.c", u""), u"a.b");

  EXPECT_EQ(CombinePath(u"/tmp", u"f.txt"), u"/tmp/f.txt");
  EXPECT_EQ(CombinePath(u"/tmp/", u"f.txt"), u"/tmp/f.txt");
  // With an empty folder no delimiter is added, because "/f.txt" would point to the root instead
  // of the current folder.
  EXPECT_EQ(CombinePath(u"", u"f.txt"), u"f.txt");
  EXPECT_EQ(CombinePath(u"/tmp", u"/etc/x"), u"/etc/x") << "an absolute name stands alone";
  EXPECT_EQ(CombinePath(u"/tmp", u""), u"/tmp");
  EXPECT_EQ(ToSysPath(u"/gr\u00FC\u00DFe"), "/gr\xC3\xBC\xC3\x9F" "e");
}

// ---------------------------------------------------------------------------------------
// The file system

TEST_F(FilesTemp, ForceDirectoriesCreatesNestedLevels) {
  String deep = FDir + u"/one/two/three/four";
  EXPECT_FALSE(DirectoryExists(FDir + u"/one"));
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(DirectoryExists(FDir + u"/one/two"));
  EXPECT_TRUE(ForceDirectories(deep + u"/")) << "an existing folder, with a trailing delimiter";
  EXPECT_TRUE(ForceDirectories(FDir + u"/one//two/five")) << "doubled delimiters";
  EXPECT_TRUE(DirectoryExists(FDir + u"/one/two/five"));
  // An empty path counts as a failure, not as a folder that already exists.
  EXPECT_FALSE(ForceDirectories(String()));
}

TEST_F(FilesTemp, ForceDirectoriesFailsUnderAFile) {
  String file = FDir + u"/plain";
  WriteAllBytes(file, TBytes{1});
  EXPECT_FALSE(ForceDirectories(file)) << "a file is in the way";
  EXPECT_FALSE(ForceDirectories(file + u"/sub/dir"));
  EXPECT_TRUE(FileExists(file));
}

TEST_F(FilesTemp, ExistsReadWriteDelete) {
  String f = FDir + u"/data.bin";
  EXPECT_FALSE(FileExists(f));
  TBytes data(100000);
  // 253 does not divide the usual block sizes, so the pattern shifts from block to block: the byte
  // at 4096 is 48, not 0. A block that is repeated or misplaced would show up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 253);
  WriteAllBytes(f, data);
  EXPECT_TRUE(FileExists(f));
  EXPECT_FALSE(DirectoryExists(f));
  EXPECT_TRUE(DirectoryExists(FDir));
  EXPECT_FALSE(FileExists(FDir)) << "a folder is not a file";
  EXPECT_EQ(ReadAllBytes(f), data);

  // Two bytes over a file of 100000: without truncation the old tail would be read back as well.
  WriteAllBytes(f, "ab", 2);
  EXPECT_EQ(ReadAllBytes(f), (TBytes{'a', 'b'})) << "writing replaces the whole file";
  // An empty file is a valid result and reads back as no bytes, without an exception.
  WriteAllBytes(f, TBytes{});
  EXPECT_TRUE(ReadAllBytes(f).empty());

  EXPECT_TRUE(DeleteFile(f));
  EXPECT_FALSE(FileExists(f));
  EXPECT_FALSE(DeleteFile(f));
  EXPECT_FALSE(DeleteFile(FDir)) << "DeleteFile removes no folder";
  EXPECT_THROW(ReadAllBytes(f), EFOpenError);
  // WriteAllBytes does not create missing parent folders.
  EXPECT_THROW(WriteAllBytes(FDir + u"/missing/x", TBytes{1}), EFCreateError);
}

TEST_F(FilesTemp, WholeFileReadsTakeRegularFilesUpToTheCap) {
  const std::string dir = ToSysPath(FDir);
  WriteAllBytes(FDir + u"/ten", "0123456789", 10);
  ASSERT_EQ(symlink((dir + "/ten").c_str(), (dir + "/link").c_str()), 0);
  // Opening a pipe for reading normally blocks until a writer comes. None does here, so a plain
  // open would hang the run.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // The cap is inclusive: ten bytes pass with a cap of 10 and are refused with 9.
  struct {
    std::string Path;
    int64_t Cap;
    TFileReadResult Result;
    size_t Size;
  } cases[] = {
      {dir + "/ten", MaxFileBytes, frOk, 10},
      {dir + "/ten", 10, frOk, 10},
      {dir + "/ten", 9, frTooLarge, 0},
      {dir + "/link", MaxFileBytes, frOk, 10},  // a link named by the caller is resolved
      {dir + "/missing", MaxFileBytes, frCannotOpen, 0},
      {"", MaxFileBytes, frCannotOpen, 0},
      {dir, MaxFileBytes, frNotRegular, 0},
      {dir + "/pipe", MaxFileBytes, frNotRegular, 0},  // refused at once, never waits for a writer
      {"/dev/zero", MaxFileBytes, frNotRegular, 0},
  };
  for (const auto& c : cases) {
    // The leftover byte shows that a failed read also empties the output; otherwise its size would
    // stay 1.
    TBytes out{7};
    EXPECT_EQ(TryReadFile(c.Path, out, c.Cap), c.Result) << c.Path << " cap " << c.Cap;
    EXPECT_EQ(out.size(), c.Size) << c.Path << ": the whole file or nothing";
  }
  EXPECT_THROW(ReadAllBytes(UTF8ToUTF16(dir + "/pipe")), EFOpenError);
  try {
    ReadAllBytes(FDir);
    ADD_FAILURE() << "a folder is read";
  } catch (const EFOpenError& e) {
    // The message has to give the system's reason and not just say that opening failed.
    EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
  }
}

TEST(FileSystem, HomeTempAndCurrentFolder) {
  {
    EnvOverride home("HOME", "/home/someone/");
    EXPECT_EQ(GetHomePath(), u"/home/someone");
  }
  {
    EnvOverride tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(GetTempPath(), u"/var/tmp");
  }
  {
    // An unset TMPDIR and, in the next block, an empty one both fall back to /tmp. Each block ends
    // before the next starts, so the overrides never overlap.
    EnvOverride tmp("TMPDIR", nullptr);
    EXPECT_EQ(GetTempPath(), u"/tmp");
  }
  {
    EnvOverride tmp("TMPDIR", "");
    EXPECT_EQ(GetTempPath(), u"/tmp");
  }
  String cwd = GetCurrentDir();
  ASSERT_FALSE(cwd.empty());
  EXPECT_EQ(cwd[0], u'/');
  EXPECT_TRUE(DirectoryExists(cwd));
}

// ---------------------------------------------------------------------------------------
// GUIDs

TEST(Guid, BytesAreInPlatformOrder) {
  // The first three fields are stored with the low byte first, so 33 22 11 00 reads as 0x00112233.
  // The last eight bytes keep their order.
  const uint8_t bytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                             0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  TGUID g = TGUID::FromBytes(bytes);
  EXPECT_EQ(g.D1, 0x00112233u);
  EXPECT_EQ(g.D2, 0x4455);
  EXPECT_EQ(g.D3, 0x6677);
  EXPECT_EQ(g.D4[0], 0x88);
  EXPECT_EQ(g.D4[7], 0xFF);
  EXPECT_EQ(GUIDToString(g), u"{00112233-4455-6677-8899-AABBCCDDEEFF}");
  uint8_t back[16];
  g.ToBytes(back);
  EXPECT_EQ(std::memcmp(back, bytes, 16), 0);
}

TEST(Guid, TextRoundTrip) {
  const char16_t* texts[] = {u"{00000000-0000-0000-0000-000000000000}", u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081}",
                             u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"};
  for (const char16_t* t : texts) {
    TGUID g = StringToGUID(t);
    EXPECT_EQ(GUIDToString(g), t);
    uint8_t b[16];
    g.ToBytes(b);
    EXPECT_EQ(TGUID::FromBytes(b), g);
  }
  // Compared as values and not as text, because GUIDToString writes upper-case digits.
  EXPECT_EQ(StringToGUID(u"{f3a1b2c4-0d9e-4f11-8a2b-3c4d5e6f7081}"),
            StringToGUID(u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081}"))
      << "lower-case digits are read too";
}

TEST(Guid, MalformedTextIsRefused) {
  // Several entries keep the full 38 characters, such as the moved separator or the wrong
  // brackets, so checking the length alone would let them through.
  const char16_t* bad[] = {
      u"",
      u"F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081",      // no braces
      u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F708}",     // one digit short
      u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F70811}",   // one digit more
      u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F708G}",    // not hex
      u"{F3A1B2C4+0D9E-4F11-8A2B-3C4D5E6F7081}",    // wrong separator
      u"{F3A1B2C40-D9E-4F11-8A2B-3C4D5E6F7081}",    // separator moved
      u"(F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081)",    // wrong brackets
      u"{F3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081 ",    // no closing brace
      u"{ 3A1B2C4-0D9E-4F11-8A2B-3C4D5E6F7081}",    // space for a digit
  };
  for (const char16_t* t : bad) {
    TGUID g;
    // A marker value that shows whether a failed parse has written to g.
    g.D1 = 0xDEADBEEF;
    EXPECT_FALSE(TryStringToGUID(t, g)) << U8(t);
    EXPECT_EQ(g.D1, 0xDEADBEEFu) << "a failed parse leaves the result alone";
    EXPECT_THROW(StringToGUID(t), EConvertError) << U8(t);
  }
}
