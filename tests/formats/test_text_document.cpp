// Text, CSV and HTML documents: the encoding chosen from the first chunk, chunked reads that decode as
// the whole file does, the pre-wrapped page, separators, quoting, line ends and tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "formats/text/html_container.h"
#include "formats/text/text_converter.h"
#include "formats/text/text_document.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// Built from iterators and not from a C string, so NUL bytes inside S are kept.
TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

// Forces reads of Size bytes for the life of the object.
struct TChunkSize {
  // The override is static and so applies to every document loaded while the object lives. The
  // destructor sets it to 0, the normal size, and does not bring back an earlier value, so these
  // objects are not meant to be nested.
  explicit TChunkSize(int32_t Size) { TTextDocument::ChunkSizeOverride = Size; }
  ~TChunkSize() { TTextDocument::ChunkSizeOverride = 0; }
};

// Text and encoding are copied out here because the document they come from ends with LoadText.
struct TLoaded {
  String Text;
  TTextDocument::TTextEncoding Encoding;
};

TLoaded LoadText(const std::string& B) {
  TTextDocument d;
  d.LoadFromBytes(Bytes(B));
  TLoaded r;
  r.Text = d.AsText(nullptr);
  r.Encoding = d.Encoding();
  return r;
}

String CSVHTML(const std::string& B) {
  TCSVDocument d;
  d.LoadFromBytes(Bytes(B));
  return d.GetHTML();
}

// The opening tag of the CSV page's body. CSVTables cuts behind it, and other tests use it to skip
// the style blocks.
const std::string CSVHead = "<div class=\"part docbody\">";

// The tables of a CSV file, after the style blocks.
std::string CSVTables(const std::string& B) {
  const std::string html = rtl::UTF16ToUTF8(CSVHTML(B));
  const size_t at = html.find(CSVHead);
  // The 6 is the length of the closing div tag. Checking the size first keeps the unsigned
  // subtraction below from wrapping round. The marker text differs from the empty string that an
  // empty file gives, so a missing body cannot pass for an empty one.
  if (at == std::string::npos || html.size() < at + CSVHead.size() + 6) return "(no body)";
  return html.substr(at + CSVHead.size(), html.size() - at - CSVHead.size() - 6);
}

// The expected HTML of one table. Cells are inserted as given, so callers write them already
// escaped.
std::string Table(const std::vector<std::vector<std::string>>& Rows) {
  std::string r = "<table class=\"csv\">";
  for (const auto& row : Rows) {
    r += "<tr>";
    for (const auto& c : row) r += "<td>" + c + "</td>";
    r += "</tr>";
  }
  return r + "</table>";
}

TEST(TextDocument, EncodingIsChosenFromTheFirstChunk) {
  using E = TTextDocument::TTextEncoding;
  // Byte strings with NULs are given an explicit length, as a plain literal would end at the first
  // one. In Windows-1252 the byte 80 is the euro sign while 81 and 9D have no character and become
  // U+FFFD. A sequence cut off by the end of the file gives one U+FFFD, but a lone surrogate half
  // is passed on unchanged.
  struct {
    const char* Name;
    std::string Bytes;
    E Encoding;
    String Text;
  } cases[] = {
      {"UTF-8 without a mark", "gr\xC3\xBC\xC3\x9F", TTextDocument::teUTF8, u"gr\u00FC\u00DF"},
      {"pure ASCII", "plain words\n", TTextDocument::teSystem, u"plain words\n"},
      {"Windows-1252", "caf\xE9 \x80\x81\x9D", TTextDocument::teSystem, u"caf\u00E9 \u20AC\uFFFD\uFFFD"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBFok", TTextDocument::teUTF8, u"ok"},
      {"UTF-16 LE mark dropped", std::string("\xFF\xFEZ\0\xE4\0", 6), TTextDocument::teUTF16LE, u"Z\u00E4"},
      {"UTF-16 BE mark dropped", std::string("\xFE\xFF\0Z\0\xE4", 6), TTextDocument::teUTF16BE, u"Z\u00E4"},
      {"UTF-16 LE without a mark", std::string("H\0i\0 \0\xE9\0", 8), TTextDocument::teUTF16LE, u"Hi \u00E9"},
      {"UTF-16 BE without a mark", std::string("\0H\0i\0 \0\xE9", 8), TTextDocument::teUTF16BE, u"Hi \u00E9"},
      {"e acute at the very end", "caf\xC3\xA9", TTextDocument::teUTF8, u"caf\u00E9"},
      {"UTF-8 cut at the end", "\xC3\xBC\xE2\x82", TTextDocument::teUTF8, u"\u00FC\uFFFD"},
      {"UTF-16 of odd length", std::string("\xFF\xFE" "a\0b", 5), TTextDocument::teUTF16LE, u"a\uFFFD"},
      {"a lone surrogate half", std::string("\xFF\xFE\x00\xD8x\0", 6), TTextDocument::teUTF16LE, u"\xD800x"},
      {"NUL bytes in 8-bit text", std::string("a\0\0b", 4), TTextDocument::teSystem, String(u"a\0\0b", 4)},
      {"empty", "", TTextDocument::teNone, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Any chunk size decodes as the whole file does.
    for (int32_t chunk : {0, 1, 2, 3, 5}) {
      SCOPED_TRACE(chunk);
      TChunkSize size(chunk);
      const TLoaded r = LoadText(c.Bytes);
      // The encoding may not depend on the read size either: in the first case a read of one byte
      // brings just the letter g, yet the answer has to be UTF-8.
      EXPECT_EQ(r.Encoding, c.Encoding);
      EXPECT_EQ(r.Text, c.Text);
    }
  }
}

// Random files of the bytes that matter (quotes, separators, line ends, NULs, UTF-8 and UTF-16
// pieces): small reads give the text and the tables that whole reads give.
TEST(TextDocument, SmallReadsDecodeAsWholeReads) {
  // The lone C3 and A9 can meet by chance and form a letter, or stay apart as broken UTF-8. The
  // NUL is built with a count, since a literal holding only a NUL would give an empty string. D8
  // and DC are the high bytes of surrogates in UTF-16.
  const std::string pieces[] = {"\"", ",", ";", "\n", "\r", "\t", std::string(1, '\0'), "a", "\xC3", "\xA9",
                                "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF",
                                "\xD8", "\xDC", " "};
  // A fixed seed produces the same 300 files on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator on unsigned arithmetic, which wraps by definition. The result
  // is taken from bits 16 to 30 because the low bits of such a generator repeat after short
  // periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 300; ++round) {
    std::string b;
    // 0 to 59 pieces, so empty files occur as well.
    const int n = int(next() % 60);
    for (int i = 0; i < n; ++i) b += pieces[next() % std::size(pieces)];
    const int32_t chunk = int32_t(1 + next() % 9);
    SCOPED_TRACE(testing::PrintToString(b) + " in reads of " + std::to_string(chunk));
    // The reference has to be taken before the size object on the next line exists; after it,
    // every load in this round uses the small reads.
    const String text = LoadText(b).Text, csv = CSVHTML(b);
    TChunkSize size(chunk);
    EXPECT_EQ(LoadText(b).Text, text);
    EXPECT_EQ(CSVHTML(b), csv);
  }
}

TEST(TextDocument, LargeFilesAreReadWholeInOrder) {
  // A two-byte character across the first 512,000-byte boundary, and a pair of UTF-16 units
  // across a boundary of odd-sized requests.
  std::string big = "\xC3\xBC" + std::string(511997, 'a');
  big += "\xC3\xA9";
  while (big.size() < 1500000) big += "line of text\n";
  big += "\xC3\xA9";
  const TLoaded r = LoadText(big);
  EXPECT_EQ(r.Encoding, TTextDocument::teUTF8);
  // Compared as one truth value: a failure would print megabytes.
  EXPECT_TRUE(r.Text == rtl::UTF8ToUTF16(big));
  // Three characters take two bytes in the file and one unit in the text; everything else is one
  // to one.
  EXPECT_EQ(r.Text.size(), big.size() - 3);

  std::string wide("\xFF\xFE", 2);
  for (int i = 0; i < 50; ++i) wide += std::string("x\0\x3D\xD8\x00\xDE", 6);  // x U+1F600
  // Requests of 3 and 7 bytes end in the middle of units. Requests of 4 keep units whole but part
  // a pair: behind the two-byte mark, the second emoji has its halves at offsets 10 and 12, and 12
  // is a multiple of 4.
  for (int32_t chunk : {3, 4, 7}) {
    TChunkSize size(chunk);
    EXPECT_EQ(LoadText(wide).Text, [] {
      String s;
      for (int i = 0; i < 50; ++i) s += u"x\U0001F600";
      return s;
    }());
  }
}

TEST(TextDocument, ThePageIsOnePreWrappedBlockOfEscapedText) {
  TTextDocument d;
  d.LoadFromBytes(Bytes("a < b & c\n  \xC3\xBC\n"));
  const std::string css =
      "a {text-decoration: none; color: inherit} a:link:hover {text-decoration:underline} .cres "
      "{color:navy;font-weight:bold} .cstr {color:blue} .ccom {color:green;font-weight:italic}";
  // Line feeds and leading spaces stay as they are because the pre-wrap style displays them; just
  // the markup characters are replaced.
  const std::string page = "<style>" + css + "</style><div class=\"part docbody\" style=\"white-space: pre-wrap\">"
                           "a &lt; b &amp; c\n  \xC3\xBC\n</div>";
  EXPECT_EQ(rtl::UTF16ToUTF8(d.GetHTML()), page);
  // Built once.
  EXPECT_EQ(rtl::UTF16ToUTF8(d.GetHTML()), page);
  EXPECT_FALSE(d.FixedLayout());
  EXPECT_TRUE(d.CanExtractText());
}

TEST(CSVDocument, RowsAndCells) {
  // A separator at the line end opens no further cell and blank lines give no row, but an empty
  // value between two separators is kept. With one comma and one semicolon the comma wins. A quote
  // that is not closed ends at its line, so the next line is a row of its own. A NUL ends the row
  // along with the value. Characters beyond the first plane are written as numeric references, the
  // Cyrillic letters are not.
  struct {
    const char* Name;
    std::string Bytes;
    std::string Tables;
  } cases[] = {
      {"semicolons", "a;b;c\n1;2;3\n", Table({{"a", "b", "c"}, {"1", "2", "3"}})},
      {"a tie keeps the comma", "a,b;c\n", Table({{"a", "b;c"}})},
      {"doubled quotes", "\"\"\"quoted\"\"\",2\n", Table({{"\"quoted\"", "2"}})},
      {"an empty middle cell", "a,,b\n", Table({{"a", "", "b"}})},
      {"a separator at the line end", "a,b,\r\nc\r\n", Table({{"a", "b"}, {"c"}})},
      {"blank lines", "\n\na,b\n\n\r\n1,2", Table({{"a", "b"}, {"1", "2"}})},
      {"spaces belong to the value", " a , b", Table({{" a ", " b"}})},
      {"a quoted line break", "\"one\ntwo\",2\nz\n", Table({{"one\ntwo", "2"}, {"z"}})},
      {"a quoted line break and form feed", "\"one\r\n\ftwo\",2", Table({{"one\r\n\ftwo", "2"}})},
      {"an unclosed quote ends at the line", "\"one\ntwo,2\n", Table({{"one"}, {"two", "2"}})},
      {"a quoted separator", "\"a;b\";c;d\n", Table({{"a;b", "c", "d"}})},
      {"the mark is no part of the first cell", "\xEF\xBB\xBFid,name\n1,x", Table({{"id", "name"}, {"1", "x"}})},
      {"cells are escaped", "<b>,&\n", Table({{"&lt;b&gt;", "&amp;"}})},
      {"a reference after plain characters", "ab&cd,\"x<y\"\n", Table({{"ab&amp;cd", "x&lt;y"}})},
      {"letters beyond Latin-1 and beyond the first plane", "\xD0\x96\xD0\xB8,\xF0\x9F\x98\x80\n",
       Table({{"\xD0\x96\xD0\xB8", "&#x01F600;"}})},
      {"a quoted value closing the file", "a,\"b\"", Table({{"a", "b"}})},
      {"a NUL byte ends a value", std::string("a\0b,c\nd,e\n", 10), Table({{"a"}, {"b", "c"}, {"d", "e"}})},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reads of 1 and 3 bytes put chunk ends inside doubled quotes, CR LF pairs and multi-byte
    // characters, where state has to survive from one read to the next.
    for (int32_t chunk : {0, 1, 3}) {
      SCOPED_TRACE(chunk);
      TChunkSize size(chunk);
      EXPECT_EQ(CSVTables(c.Bytes), c.Tables);
    }
  }
}

TEST(CSVDocument, TablesOfAThousandRowsAfterBothStyleBlocks) {
  std::string csv;
  // 2500 rows split at 1000 give tables of 1000, 1000 and 500 rows.
  for (int i = 0; i < 2500; ++i) csv += std::to_string(i) + ";x\n";
  const std::string html = rtl::UTF16ToUTF8(CSVHTML(csv));
  EXPECT_EQ(html.rfind("<style>a {text-decoration: none;", 0), 0u);
  // The general style block, the CSV one, the body and the first table have to follow each other
  // without a gap.
  const std::string second = "</style><style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid "
                             "#eee 1px}</style>" + CSVHead + "<table class=\"csv\">";
  EXPECT_NE(html.find(second), std::string::npos);
  std::vector<size_t> rows;
  // Counts the row tags between each table's start and its own end, so rows are credited to the
  // table that holds them.
  for (size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1)) {
    const size_t end = html.find("</table>", at);
    size_t n = 0;
    for (size_t r = html.find("<tr>", at); r != std::string::npos && r < end; r = html.find("<tr>", r + 1)) ++n;
    rows.push_back(n);
  }
  EXPECT_EQ(rows, (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_NE(html.find("<tr><td>2499</td><td>x</td></tr></table></div>"), std::string::npos);
}

// Far more text than one piece of the HTML builder holds: every cell in order, escaped or not.
TEST(CSVDocument, EveryCellOfALargeFileInOrder) {
  std::string csv;
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 60000; ++i) {
    const std::string n = std::to_string(i);
    // Row 7 reads 7,\"q 7\",a&7,\"x\"\"7\": a plain value, a quoted one, one that needs escaping
    // and one with a doubled quote.
    csv += n + ",\"q " + n + "\",a&" + n + ",\"x\"\"" + n + "\"\n";
    rows.push_back({n, "q " + n, "a&amp;" + n, "x\"" + n});
  }
  // 60,000 is a multiple of 1000, so the end iterator of the last slice is exactly the end of
  // rows.
  std::string tables;
  for (size_t at = 0; at < rows.size(); at += 1000)
    tables += Table(std::vector<std::vector<std::string>>(rows.begin() + at, rows.begin() + at + 1000));
  EXPECT_EQ(CSVTables(csv), tables);
}

TEST(CSVDocument, AVeryLongRowIsCutAtTheWindowNotLost) {
  // One value of a million letters between two short rows. It may be divided among cells or rows,
  // so the test counts letters and does not compare the layout.
  const std::string csv = "h\n" + std::string(1000000, 'x') + "\nlast";
  const std::string html = rtl::UTF16ToUTF8(CSVHTML(csv));
  size_t xs = 0;
  // Counting begins at the body because the style blocks contain the letter x too, while the table
  // tags and the other two rows do not. Without a body the search returns npos, the loop does not
  // run and the count of 0 fails.
  for (size_t i = html.find(CSVHead); i < html.size(); ++i) xs += html[i] == 'x';
  EXPECT_EQ(xs, 1000000u);
  EXPECT_NE(html.find("<tr><td>last</td></tr></table>"), std::string::npos);
}

TEST(HTMLContainer, TheFileIsTheBodyOnAWhitePage) {
  // The UTF-32 LE mark begins with the UTF-16 LE one, so the longer has to be tried first. A
  // single invalid byte turns the whole text into Windows-1252: with E9 at its end, the four bytes
  // of the emoji become four letters. In the late declaration case koi8-r would make C1 a Cyrillic
  // letter; the expected accented A shows that it was not applied. The base tag goes and the file
  // link loses its target, while other markup stays.
  struct {
    const char* Name;
    std::string Bytes;
    String Body;
  } cases[] = {
      {"UTF-8 mark dropped", "\xEF\xBB\xBF<p>\xC3\xBC</p>", u"<p>\u00FC</p>"},
      {"UTF-16 LE with its mark", std::string("\xFF\xFE<\0b\0>\0\xE4\0", 10), u"<b>\u00E4"},
      {"UTF-16 BE with its mark", std::string("\xFE\xFF\0<\0b\0>\0\xE4", 10), u"<b>\u00E4"},
      {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0<\0\0\0b\0\0\0>\0\0\0\xE4\0\0\0", 20), u"<b>\u00E4"},
      {"UTF-32 BE with its mark", std::string("\0\0\xFE\xFF\0\0\0<\0\0\0b\0\0\0>\0\0\0\xE4", 20), u"<b>\u00E4"},
      {"UTF-8 without a mark", "<p>gr\xC3\xBC\xC3\x9F</p>", u"<p>gr\u00FC\u00DF</p>"},
      {"Windows-1252 without a declaration", "<p>caf\xE9</p>", u"<p>caf\u00E9</p>"},
      {"UTF-8 whose first letter beyond ASCII takes four bytes", "<p>\xF0\x9F\x98\x80 gr\xC3\xBC\xC3\x9F</p>",
       u"<p>\U0001F600 gr\u00FC\u00DF</p>"},
      {"four-byte UTF-8 in a Windows-1252 text", "<p>\xF0\x9F\x98\x80 caf\xE9</p>",
       u"<p>\u00F0\u0178\u02DC\u20AC caf\u00E9</p>"},
      {"the meta charset", "<meta charset=\"windows-1256\"><p>\xC7\xE1</p>" + std::string(30, ' '),
       u"<meta charset=\"windows-1256\"><p>\u0627\u0644</p>" + String(30, u' ')},
      {"a declaration after 1000 bytes is not read", std::string(1000, ' ') + "<meta charset=koi8-r>\xC1",
       String(1000, u' ') + u"<meta charset=koi8-r>\u00C1"},
      {"markup kept, the way out confined", "<body style=\"background:red\"><base href=\"file:///\"><a href=\"file:///x\">x</a>",
       u"<body style=\"background:red\"><a href=\"\">x</a>"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THTMLContainer d;
    d.LoadFromBytes(Bytes(c.Bytes));
    // The white background is placed ahead of the file's content, so a background set by the page
    // itself can still win.
    EXPECT_EQ(d.GetHTML(), u"<style>body {background: white}</style>" + c.Body);
    EXPECT_FALSE(d.FixedLayout());
  }
}

std::string Corpus() {
  const char* c = std::getenv("QV_CORPUS");
  return c ? c : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

// Looks at the txt folder alone; a corpus is expected to have csv and html beside it, as the tests
// below open them without asking.
bool HasCorpus() { return std::filesystem::is_directory(Corpus() + "/txt"); }

// Every text, CSV and HTML file of the corpus converts, to HTML and to text.
TEST(TextCorpus, EveryFileConverts) {
  if (!HasCorpus()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  size_t files = 0;
  for (const char* dir : {"txt", "csv", "html"})
    for (const auto& e : std::filesystem::directory_iterator(Corpus() + "/" + dir)) {
      SCOPED_TRACE(e.path().string());
      const String path = rtl::UTF8ToUTF16(e.path().string());
      const String html = ConvertFile(path);
      EXPECT_EQ(html.rfind(u"<style>", 0), 0u);
      // Some files may hold no text, so the result is not examined; it is enough that nothing is
      // thrown.
      EXPECT_NO_THROW(ConvertFileToText(path));
      ++files;
    }
  EXPECT_GT(files, 30u);
}

TEST(TextCorpus, TheMendedCases) {
  if (!HasCorpus()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  auto file = [](const std::string& Name) { return rtl::UTF8ToUTF16(Corpus() + "/" + Name); };
  // The mark is no part of the first cell.
  EXPECT_NE(rtl::UTF16ToUTF8(ConvertFile(file("csv/test_utf8_bom.csv"))).find("<tr><td>foo</td><td>bar</td>"),
            std::string::npos);
  // A quoted value over line ends stays one cell, and its row one row.
  const std::string header = rtl::UTF16ToUTF8(ConvertFile(file("csv/test_header_newline.csv")));
  EXPECT_NE(header.find(" start "), std::string::npos);
  EXPECT_NE(header.find(" end "), std::string::npos);
  EXPECT_NE(header.find("</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>"),
            std::string::npos);
  // If the line end inside the quotes had split the value, its second line would open a row with
  // this text.
  EXPECT_EQ(header.find("<tr><td> start"), std::string::npos);
  // UTF-16 without a mark shows no NULs between its letters.
  for (const char* name : {"txt/candide-utf-16le.txt", "txt/UTF-16BE_nobom-utf16be.txt"}) {
    SCOPED_TRACE(name);
    const String text = ConvertFileToText(file(name));
    EXPECT_EQ(text.find(u'\0'), String::npos);
    // An empty text contains no NUL either, so the length is checked as well.
    EXPECT_GT(text.size(), 20u);
  }
  // The page's own charset declaration.
  const String arabic = ConvertFile(file("html/arabic_newspapers.html"));
  size_t letters = 0;
  // U+0621 to U+064A are the Arabic letters. Windows-1252 has no character in that range, so a
  // page read without regard to its declaration would score close to none.
  for (Char c : arabic) letters += c >= 0x0621 && c <= 0x064A;
  EXPECT_GT(letters, 100u);
}

TEST(TextConverters, TheRowsAreFoundWithOrWithoutADotInAnyCase) {
  StartEngine();
  // The same class has to come back whatever the case of the type and with or without the dot; cfg
  // shares the plain text class with txt, and htm the container with html.
  struct {
    const char16_t* Type;
    THtOfficeDocumentClass Class;
  } cases[] = {{u"TXT", &TTextDocument::ClassRef}, {u".txt", &TTextDocument::ClassRef},
               {u"Cfg", &TTextDocument::ClassRef}, {u".CFG", &TTextDocument::ClassRef},
               {u"csv", &TCSVDocument::ClassRef},  {u".Csv", &TCSVDocument::ClassRef},
               {u"html", &THTMLContainer::ClassRef}, {u".HTM", &THTMLContainer::ClassRef},
               {u"Htm", &THTMLContainer::ClassRef}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Type));
    IHtDocumentConverterRef conv = THtDocumentConverter::GetConverter(c.Type);
    // An assertion that ends the test, because the next line dereferences conv.
    ASSERT_TRUE(conv);
    EXPECT_EQ(conv->DocumentClass(), DocumentClassToken(c.Class));
  }
  // Through the converter, a stream gives the document's HTML and text.
  IHtDocumentConverterRef csv = THtDocumentConverter::GetConverter(u"CSV");
  rtl::TBytesStream s(Bytes("a;b\n"));
  EXPECT_NE(rtl::UTF16ToUTF8(csv->StreamtoHTML(s, nullptr)).find(Table({{"a", "b"}})), std::string::npos);
}

}  // namespace
