/*
 * Runs THtFormatQualifier over byte strings and compares the key it returns with the expected one,
 * where an empty key means the format is not told. Small builders make compound files, zips and
 * marked UTF-16 text in memory and pad them, because input under 512 bytes gets an empty key
 * whatever it holds. Detection goes through Qualify, which also checks that the stream position is
 * restored. The corpus test applies the same check to real files and is skipped unless QV_CORPUS
 * names a directory.
 */
#include "office/format_qualifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "../rtl/zip_writer.h"
#include "cfb_writer.h"
#include "office/office_exceptions.h"
#include "rtl/files.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

// Only lengthens: a string of n bytes or more comes back unchanged. The default of 600 clears the
// 512-byte minimum, so "hello" gets 595 spaces. Binary inputs pass a zero fill instead.
std::string Padded(std::string s, size_t n = 600, char fill = ' ') {
  if (s.size() < n) s.append(n - s.size(), fill);
  return s;
}

// The position check is a non-fatal EXPECT, so the key is still returned when it fails. If
// GetFormat throws, the check is skipped and the exception reaches the caller, which the
// broken-container test relies on.
std::string Qualify(const std::string& bytes, int64_t at = 0) {
  rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(at);
  THtFormatQualifier q;
  const String key = q.GetFormat(s);
  EXPECT_EQ(s.Position(), at) << "the stream is put back";
  return rtl::UTF16ToUTF8(key);
}

// Chains the streams as siblings instead of building a balanced tree. The root is entry 0 and
// points to entry 1; with two names, entry 1 links to entry 2 and entry 2 ends the chain with -1.
// Pass at least one name, or the root's link to entry 1 leads nowhere.
std::string Cfb(std::vector<std::u16string> names) {
  std::vector<qvtest::TCfbEntry> e{{u"Root Entry", 5, -1, -1, 1, ""}};
  for (size_t i = 0; i < names.size(); ++i)
    e.push_back({names[i], 2, -1, i + 1 < names.size() ? int32_t(i + 2) : -1, -1, "data"});
  return qvtest::MakeCfb(e).Bytes;
}

// The zero fill brings a small archive up to the minimum size. It lands after the archive's end
// record, so the reader has to search backwards for that record.
std::string Zip(std::vector<std::string> names) {
  std::vector<qvtest::TZipEntryDesc> e;
  for (const std::string& n : names) e.push_back({n, Padded("<x/>", 400), true});
  return Padded(qvtest::MakeZip(e), 512, '\0');
}

std::string UTF16(const std::u16string& s, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    // The braces build a two-character string, which keeps zero bytes. "<" in little-endian order
    // becomes 3C 00, and appending it as a C string would lose the 00.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Several rows fix precedence: a zip with both a workbook and a Word document is XLSX, while a
// compound file with both streams is DOC. The two UTF-16 rows hold the same text, yet only the
// little-endian one gives HTML. The first row is 6 + 505 = 511 bytes, one short of the minimum.
TEST(FormatQualifier, Table) {
  struct {
    const char* Name;
    std::string Bytes;
    const char* Key;
  } cases[] = {
      {"511 bytes of HTML", std::string("<html>") + std::string(505, ' '), ""},
      {"tab, spaces and mixed-case html", Padded("\t  <HtMl><body>x"), "HTML"},
      {"a body start tag", Padded("<body>x</body>"), ""},
      {"UTF-8 mark and a word", Padded("\xEF\xBB\xBFhello"), "TXT"},
      {"a word without the mark", Padded("hello"), ""},
      {"UTF-8 mark, then only spaces", Padded("\xEF\xBB\xBF"), ""},
      {"UTF-16LE mark and <", Padded(UTF16(u"<p>", false), 600, '\0'), "HTML"},
      {"UTF-16BE mark and <", Padded(UTF16(u"<p>", true), 600, '\0'), "TXT"},
      {"mail headers", Padded("From: someone\r\n"), "EML"},
      {"html after 503 spaces", std::string(504, ' ') + "<html>" + std::string(10, ' '), ""},
      {"RTF", Padded("{\\rtf1\\ansi hello}"), "RTF"},
      {"PDF", Padded("%PDF-1.7\n"), "PDF"},
      {"BIFF8 stream", Padded("\x09\x08\x10\x00", 600, '\0'), "XLS"},
      {"zip with a binary workbook only", Zip({"[Content_Types].xml", "xl/workbook.bin"}), ""},
      {"zip with a workbook", Zip({"[Content_Types].xml", "xl/workbook.xml", "word/document.xml"}), "XLSX"},
      {"zip with a presentation", Zip({"ppt/presentation.xml"}), "PPTX"},
      {"zip with a document", Zip({"word/document.xml"}), "DOCX"},
      {"zip with a package", Zip({"mimetype", "OEBPS/content.opf"}), "EPUB"},
      {"zip with content.xml", Zip({"content.xml"}), "SXC"},
      {"compound file with Workbook and WordDocument", Cfb({u"Workbook", u"WordDocument"}), "DOC"},
      {"compound file with Book", Cfb({u"Book"}), "XLS"},
      {"compound file with PowerPoint Document", Cfb({u"PowerPoint Document"}), "PPT"},
      {"compound file with message properties", Cfb({u"__properties_version1.0"}), "MSG"},
      {"encrypted package", Cfb({u"EncryptionInfo", u"EncryptedPackage"}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Qualify(c.Bytes), c.Key) << c.Name;
}

// Compound files and zips store offsets counted from their own start. With 100 bytes in front, a
// reader that took them from the start of the stream would land in the wrong place.
TEST(FormatQualifier, ReadsFromTheStreamsPosition) {
  const std::string prefix(100, 'x');
  EXPECT_EQ(Qualify(prefix + Cfb({u"WordDocument"}), 100), "DOC");
  EXPECT_EQ(Qualify(prefix + Zip({"word/document.xml"}), 100), "DOCX");
  EXPECT_EQ(Qualify(prefix + Padded("{\\rtf1}"), 100), "RTF");
}

TEST(FormatQualifier, BrokenContainersRaiseTheirReadersErrors) {
  std::string cfb = Cfb({u"WordDocument"});
  // Byte 30 of a compound file header holds the sector size as a power of two. The format allows 9
  // or 12, so 14 is refused, while the signature at the start still marks the data as a compound
  // file.
  cfb[30] = 14;
  EXPECT_THROW(Qualify(cfb), EHtOfficeException);
  std::string zip = Zip({"word/document.xml"});
  // Overwrites the end record's signature with the same number of bytes, so nothing else in the
  // archive moves.
  zip.replace(zip.find("PK\x05\x06"), 4, "XXXX");
  EXPECT_THROW(Qualify(zip), rtl::EZipException);
}

// Each corpus file gives its folder's key, except the ones the content cannot tell.
TEST(FormatQualifier, CorpusFiles) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  // A binary workbook is expected to give an empty key, as in the table test.
  const std::map<std::string, std::string> keys = {
      {"doc", "DOC"},   {"xls", "XLS"},   {"ppt", "PPT"}, {"msg", "MSG"}, {"rtf", "RTF"},   {"docx", "DOCX"},
      {"xlsx", "XLSX"}, {"pptx", "PPTX"}, {"pdf", "PDF"}, {"sxc", "SXC"}, {"html", "HTML"}, {"txt", "TXT"},
      {"xlsb", ""}};
  // Files under 512 bytes give nothing whatever they hold; these others for the reason named.
  const std::map<std::string, const char*> others = {
      {"docx/bug53475-password-is-pass.docx", "a protected package is a compound file of no known stream"},
      {"xlsx/encryptSHA512.xlsx", "protected package"},
      {"xlsx/protected_passtika.xlsx", "protected package"},
      {"xls/biff4_no_format_no_window2.xls", "a BIFF4 stream starts 09 04"},
  };
  int checked = 0;
  for (const auto& [folder, key] : keys) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    // A partial corpus is accepted here; the count at the end is what stops a nearly empty one
    // from passing.
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      // Joined with a forward slash on every platform, so that it matches the keys of the map
      // above.
      const std::string name = folder + "/" + f.path().filename().string();
      const TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(f.path().string()));
      std::string want = key;
      if (b.size() < 512 || others.count(name)) want = "";
      // Text without a byte-order mark, and HTML that begins with "<!", are not told by content.
      const bool bom = b.size() >= 2 && ((b[0] == 0xEF && b[1] == 0xBB) || b[0] == 0xFF || b[0] == 0xFE);
      if (folder == "txt" && !bom) want = "";
      if (folder == "html" && !bom) {
        // Skips leading blanks, then looks for "<!". For two spaces and "<!DOCTYPE", i stops at 2
        // and the expected key becomes empty. The bounds test covers a file of nothing but blanks.
        size_t i = 0;
        while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n')) ++i;
        if (i + 1 < b.size() && b[i] == '<' && b[i + 1] == '!') want = "";
      }
      EXPECT_EQ(Qualify(std::string(b.begin(), b.end())), want) << name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace qv
