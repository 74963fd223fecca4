/*
 * Exercises the viewer's helper functions: field and word lookup, small conversions, shortening
 * text to a width, host and user names, Base64 written to disk, bitmap encoding, a string resource
 * and the splitter grip. Where a function works by side effect, the result is read back, with
 * ReadFile from disk and PixelAt from the painted bitmap. The tests do not build on each other,
 * but some touch state outside themselves: HOME is changed for a moment, and files are written
 * below the temporary folder.
 */
#include "viewer/tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/base64.h"
#include "rtl/files.h"
#include "bitmap_pixels.h"

namespace {

using qv::GetToken;

// Fields count from 1. Neighbouring separators keep an empty field between them, so the third
// field of "a##c" is "c", and a number outside the range gives an empty string.
TEST(ViewerTools, GetTokenFields) {
  struct Case {
    const char16_t* Text;
    int N;
    const char16_t* Want;
  } cases[] = {
      {u"a#b#c", 1, u"a"}, {u"a#b#c", 2, u"b"}, {u"a#b#c", 3, u"c"}, {u"a#b#c", 4, u""}, {u"a#b#c", 0, u""},
      {u"a##c", 2, u""},   {u"a##c", 3, u"c"},  {u"a#b#", 2, u"b"},  {u"a#b#", 3, u""},  {u"#x", 1, u""},
      {u"#x", 2, u"x"},    {u"abc", 1, u"abc"}, {u"abc", 2, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetToken(u'#', c.Text, c.N), c.Want) << rtl::UTF16ToUTF8(c.Text) << " " << c.N;
  for (int n = -1; n <= 3; ++n) EXPECT_EQ(GetToken(u'#', u"", n), u"");
}

// Positions count from 1, and 0 means not found. The search does not go on after a failed first
// occurrence: in "ProfileID ID" the whole word at position 11 is not reported.
TEST(ViewerTools, PosWholeWord) {
  struct Case {
    const char16_t* Word;
    const char16_t* Text;
    int64_t Want;
  } cases[] = {
      {u"ID", u"ProfileID ID", 0},        // the first occurrence is inside a word
      {u"ID", u"ID: 4", 1},               {u"Rechnung", u"Rechnungsnummer", 0},
      {u"id", u"x ID", 3},                // case ignored
      {u"Nr", u"\u00fcNr 1", 0},          // a listed non-ASCII letter binds
      {u"Nr", u"7Nr-1", 2},               // digits and punctuation bound a word
      {u"abc", u"xyz", 0},                {u"abc", u"abc", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::PosWholeWord(c.Word, c.Text), c.Want) << rtl::UTF16ToUTF8(c.Text);
}

TEST(ViewerTools, SmallConversions) {
  // The input holds red in its lowest byte and the result is ARGB, so red and blue change places
  // and the alpha is set to FF: 0x123456 becomes 0xFF563412.
  EXPECT_EQ(qv::ColorToAlphaColor(0x0000FFu), 0xFFFF0000u);
  EXPECT_EQ(qv::ColorToAlphaColor(0x123456u), 0xFF563412u);
  // An empty path stays empty, since a slash added to it would name the root folder.
  EXPECT_EQ(qv::IncludeTrailingSlash(u""), u"");
  EXPECT_EQ(qv::IncludeTrailingSlash(u"/a"), u"/a/");
  EXPECT_EQ(qv::IncludeTrailingSlash(u"/a/"), u"/a/");
  EXPECT_EQ(qv::LineBreaks(3), u"\n\n\n");
  EXPECT_EQ(qv::LineBreaks(0), u"");
  EXPECT_TRUE(qv::IsDarkStyleName(u"MyDARKStyle"));
  EXPECT_TRUE(qv::IsDarkStyleName(u"Charcoal"));
  EXPECT_FALSE(qv::IsDarkStyleName(u"Light"));
}

TEST(ViewerTools, ShortenTextWithEllipsis) {
  // Ten pixels a character.
  auto width = [](rtl::StringView s) { return double(s.size()) * 10; };
  EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcd", 46), u"abcd");  // 40 <= 46 - 6
  // 40 > 45 - 6: prefixes grow while prefix + "..." is narrower than 37: "", "a" (40 is not).
  EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcd", 45), u"a...");
  // Limit 72: "abcd..." (70) still grows, "abcde..." (80) is the first that reaches it.
  EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcdefghij", 80), u"abcde...");
  EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcdefghij", 30), u"...");
  EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcdefghij", 0), u"...");
  // A long value: the same prefix, found in a few measurements of short texts.
  const rtl::String big(200000, u'x');
  // The limits on calls and length rule out measuring the whole value even once, as well as
  // growing the prefix by single characters from a long text.
  int calls = 0;
  size_t longest = 0;
  auto counting = [&](rtl::StringView s) {
    ++calls;
    longest = std::max(longest, s.size());
    return double(s.size()) * 10;
  };
  EXPECT_EQ(qv::ShortenTextWithEllipsis(counting, big, 80), u"xxxxx...");
  EXPECT_LE(calls, 20);
  EXPECT_LE(longest, 2003u);
  // Every limit gives the prefix that growing one character at a time gives.
  for (int limit = 0; limit < 140; ++limit) {
    // Reference result by the slow method. The size test matters at limit 139: ten characters and
    // the dots measure 130, still under 131, and the index would leave the ten letters.
    rtl::String prefix;
    while (prefix.size() < 10 && width(prefix + u"...") < limit - 8) prefix.push_back(u"abcdefghij"[prefix.size()]);
    // The two limits differ: the whole text may take limit - 6, but a prefix grows only below
    // limit - 8. At 106 the text of width 100 fits; at 105 it does not, and the prefix stops at
    // "abcdefg...", which is 100 against 97.
    const rtl::String want = width(u"abcdefghij") <= limit - 6 ? rtl::String(u"abcdefghij") : prefix + u"...";
    EXPECT_EQ(qv::ShortenTextWithEllipsis(width, u"abcdefghij", limit), want) << limit;
  }
}

TEST(ViewerTools, HostNameFallbacks) {
  std::string dir = (std::filesystem::temp_directory_path() / "qv-host-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  auto file = [&](const char* name, const char* text) {
    std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << text;
    return rtl::UTF8ToUTF16(p);
  };
  // A name from the system wins, and the file is only the fallback.
  EXPECT_EQ(qv::HostNameFrom(u"sys", file("h1", "other\n")), u"sys");
  EXPECT_EQ(qv::HostNameFrom(u"", file("h2", "box\n")), u"box");
  // The first line holds nothing but spaces and is passed over for the next one.
  EXPECT_EQ(qv::HostNameFrom(u"", file("h3", "  \nsecond\nthird\n")), u"second");
  EXPECT_EQ(qv::HostNameFrom(u"", file("h4", "")), u"");
  EXPECT_EQ(qv::HostNameFrom(u"", rtl::UTF8ToUTF16(dir + "/missing")), u"");
  EXPECT_EQ(qv::HostNameFrom(u"", rtl::UTF8ToUTF16(dir)), u"");  // a folder is no file
  std::filesystem::remove_all(dir);
  char buf[256] = {};
  // gethostname need not terminate a name it cuts short. The zeroed buffer and the length one
  // below its size keep a zero at the end.
  if (::gethostname(buf, sizeof buf - 1) == 0 && buf[0]) {
    EXPECT_EQ(qv::GetHostName(), rtl::UTF8ToUTF16(buf));
  }
  EXPECT_EQ(qv::GetComputerName(), qv::GetHostName());
}

TEST(ViewerTools, UserNameIsLastFolderOfHome) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. After that, old is only
  // compared with null.
  std::string keep = old ? old : "";
  ::setenv("HOME", "/home/someone/", 1);
  // EXPECT rather than ASSERT, so that HOME is restored even when the comparison fails.
  EXPECT_EQ(qv::GetUserName(), u"someone");
  if (old) ::setenv("HOME", keep.c_str(), 1);
  else ::unsetenv("HOME");
}

// A file that cannot be opened gives an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string ReadFile(const rtl::String& p) {
  std::ifstream f(rtl::ToSysPath(p), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(ViewerTools, Base64ToTempFileStaysInItsPrivateFolder) {
  const rtl::String b64 = u"aGVs\r\nbG8=";  // "hello", with a line break
  struct Case {
    const char16_t* Name;
    const char16_t* Want;
  } cases[] = {{u"../../etc/evil.txt", u"evil.txt"}, {u"a\\b\\c.pdf", u"c.pdf"}, {u"..", u"attachment"},
               {u"", u"attachment"},                 {u"x\ny.txt", u"xy.txt"}};
  rtl::String folder;
  // Only the part after the last slash or backslash is kept, and control characters such as the
  // line break are dropped. A name that leaves nothing usable, ".." or an empty one, becomes
  // "attachment".
  for (const Case& c : cases) {
    rtl::String path = qv::Base64ToTempFile(b64, c.Name);
    EXPECT_EQ(rtl::ExtractFileName(path), c.Want);
    EXPECT_EQ(ReadFile(path), "hello");
    // The first path sets the folder, and every later call has to use the same one.
    if (folder.empty()) folder = rtl::ExtractFileDir(path);
    EXPECT_EQ(rtl::ExtractFileDir(path), folder);
    struct stat st {};
    ASSERT_EQ(::stat(rtl::ToSysPath(path).c_str(), &st), 0);
    // The mask strips the file type from the mode. What remains is read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(rtl::ExtractFileDir(folder), rtl::GetTempPath());
  struct stat st {};
  ASSERT_EQ(::stat(rtl::ToSysPath(folder).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Written again: replaced, and a link planted in its place is not followed.
  rtl::String path = qv::Base64ToTempFile(u"YQ==", u"evil.txt");
  // The loop left "hello" under this name. Overwriting without truncating would give "aello".
  EXPECT_EQ(ReadFile(path), "a");
  std::string target = rtl::ToSysPath(folder) + "/target";
  std::ofstream(target) << "keep";
  ::unlink(rtl::ToSysPath(path).c_str());
  ASSERT_EQ(::symlink(target.c_str(), rtl::ToSysPath(path).c_str()), 0);
  qv::Base64ToTempFile(u"YQ==", u"evil.txt");
  // Had the write gone through the link, the target would now hold "a".
  EXPECT_EQ(ReadFile(rtl::UTF8ToUTF16(target)), "keep");
}

TEST(ViewerTools, Base64ToFileWritesThePath) {
  std::string dir = (std::filesystem::temp_directory_path() / "qv-b64-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  rtl::String p = rtl::UTF8ToUTF16(dir + "/out.bin");
  // The length is passed because the data begins with a zero byte. FF in turn shows that nothing
  // is treated as text on the way.
  qv::Base64ToFile(rtl::EncodeBase64(reinterpret_cast<const uint8_t*>("\x00\x01\xff"), 3), p);
  EXPECT_EQ(ReadFile(p), std::string("\x00\x01\xff", 3));
  // A missing parent folder is not created; the call throws.
  EXPECT_THROW(qv::Base64ToFile(u"YQ==", rtl::UTF8ToUTF16(dir + "/no/such/out.bin")), rtl::Exception);
  std::filesystem::remove_all(dir);
}

TEST(ViewerTools, SaveBitmapToStreamPicksTheCodec) {
  fmx::TBitmap bmp(4, 3);
  struct Case {
    const char16_t* Ext;
    bool Jpeg;
  } cases[] = {{u".jpeg", true}, {u".jpg", true}, {u".png", false}, {u".bmp", false}, {u".gif", false}};
  for (const Case& c : cases) {
    rtl::TMemoryStream s;
    // The two leading bytes show that encoding starts at the current position and keeps what
    // stands before it.
    s.Write("xy", 2);  // written at the position, the position then 0
    ASSERT_TRUE(qv::SaveBitmapToStream(bmp, c.Ext, s, 80));
    EXPECT_EQ(s.Position(), 0);
    // More than 6 bytes means at least four follow the "xy", so the signature checks below stay
    // inside the buffer.
    ASSERT_GT(s.Size(), 6);
    const uint8_t* m = s.Memory() + 2;
    EXPECT_EQ(s.Memory()[0], 'x');
    if (c.Jpeg) {
      EXPECT_TRUE(m[0] == 0xFF && m[1] == 0xD8 && m[2] == 0xFF) << rtl::UTF16ToUTF8(c.Ext);
    } else {
      // Extensions other than the two JPEG ones end up as PNG, including .bmp and .gif.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(m), 4), "\x89PNG") << rtl::UTF16ToUTF8(c.Ext);
    }
  }
}

TEST(ViewerTools, SaveEmptyBitmapFailsAndLeavesStream) {
  fmx::TBitmap empty;
  rtl::TMemoryStream s;
  s.Write("ab", 2);
  try {
    qv::SaveBitmapToStream(empty, u".png", s, 80);
    ADD_FAILURE() << "no exception";
  } catch (const qv::EBitmapSavingFailed& e) {
    // The message names the format without the dot of the extension.
    EXPECT_EQ(e.Message(), u"Fehler beim speichern des Bitmaps als png");
  }
  // Only "ab" remains: a failed save must not leave partial output behind.
  EXPECT_EQ(s.Size(), 2);
}

TEST(ViewerTools, StringListFromResource) {
  // The list belongs to the caller. An unknown name throws instead of giving an empty list.
  std::unique_ptr<rtl::TStringList> l = qv::StringListFromResource(u"LINES_resource.txt");
  ASSERT_EQ(l->Count(), 4);
  EXPECT_EQ((*l)[0], u"eins");  // the byte-order mark dropped
  EXPECT_EQ((*l)[1], u"zwei");
  EXPECT_EQ((*l)[2], u"drei");
  EXPECT_EQ((*l)[3], u"vier");
  EXPECT_THROW(qv::StringListFromResource(u"no_such_resource"), rtl::EResNotFound);
}

}  // namespace

namespace {

// The pixel at (X, Y) as ARGB.

}  // namespace

TEST(ViewerTools, DrawSplitterGrip) {
  const uint32_t blue = 0xFF0000FFu, white = 0xFFFFFFFFu;
  {
    // Taller than wide: the grip runs across from half the height down, 10 pixels.
    fmx::TBitmap b(40, 100);
    {
      fmx::TCanvas c(b.Surface());
      // Half of the height of 100 is 50, so the grip covers 50 to 60: row 55 is white, while 20
      // and 70 keep the bar's colour.
      qv::DrawSplitterGrip(c, rtl::TRectF(0, 0, 20, 100), blue, true);
    }
    EXPECT_EQ(PixelAt(b, 10, 20), blue);
    EXPECT_EQ(PixelAt(b, 10, 55), white);
    EXPECT_EQ(PixelAt(b, 10, 70), blue);
    EXPECT_EQ(PixelAt(b, 30, 55), 0u);  // outside the rectangle: untouched
    const uint32_t edge = PixelAt(b, 10, 50);  // the outline
    // Both channels have to be low, because the bar has full blue and the grip's white has full
    // red and blue. Only a darker outline passes.
    EXPECT_LT(edge & 0xFF, 0x90u);
    EXPECT_LT((edge >> 16) & 0xFF, 0x90u);
  }
  {
    // Wider than tall: the grip stands from (width + 10) / 2 to 10 pixels right of it.
    fmx::TBitmap b(100, 20);
    {
      fmx::TCanvas c(b.Surface());
      // (100 + 10) / 2 puts the grip at 55 to 65, so column 60 lies inside it and 20 and 80
      // outside.
      qv::DrawSplitterGrip(c, rtl::TRectF(0, 0, 100, 20), blue, true);
    }
    EXPECT_EQ(PixelAt(b, 20, 10), blue);
    EXPECT_EQ(PixelAt(b, 60, 10), white);
    EXPECT_EQ(PixelAt(b, 80, 10), blue);
  }
  {
    fmx::TBitmap b(40, 100);
    {
      fmx::TCanvas c(b.Surface());
      qv::DrawSplitterGrip(c, rtl::TRectF(0, 0, 20, 100), blue, false);
    }
    // The same point was white with the flag set; without it the bar is still filled.
    EXPECT_EQ(PixelAt(b, 10, 55), blue);  // no grip
  }
}
