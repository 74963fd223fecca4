// The engine's front door: which files open as what (by extension, by content, refused with one
// line), the start-up once from any thread, renders that match the engine's own paint path, and
// data: web fonts in the window's document as in a render.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "canvas/meta_canvas.h"
#include "canvas/paged_exporters.h"
#include "canvas/svg_canvas.h"
#include "elements/windows/panel.h"
#include "elements/svg_root.h"
#include "formats/pdf/pdf_export.h"
#include "formats/pdf/pdf_document.h"
#include "formats/engine.h"
#include "foundation/checksums.h"
#include "foundation/fast_string.h"
#include "layout/document_pager.h"
#include "layout/element_paint.h"
#include "layout/element_style.h"
#include "office/cfb_writer.h"
#include "office/drawing/shape_library.h"
#include "office/pict_builder.h"
#include "office/picture_support.h"
#include "rtl/strings.h"
#include "rtl/zip_file.h"

using namespace qv;

// Pango and fontconfig keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class FrontDoorTest : public testing::Test {
 protected:
  std::string Dir;
  void SetUp() override {
    Dir = testing::TempDir() + "qv_front_" + std::to_string(getpid()) + "_" +
          testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : Dir)
      if (c == '/' && &c > Dir.data() + testing::TempDir().size()) c = '_';
    mkdir(Dir.c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  String Write(const std::string& Name, const std::string& Bytes) {
    const std::string p = Dir + "/" + Name;
    std::ofstream(p, std::ios::binary) << Bytes;
    return rtl::UTF8ToUTF16(p);
  }
  // The message of the error the source of Path raises, or "" when it opens.
  static std::string OpenError(const String& Path) {
    try {
      ReadDocumentSource(Path);
    } catch (const EOpenDocumentError& e) {
      return e.what();
    }
    return "";
  }
};

const std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect width=\"30\" "
                        "height=\"20\" fill=\"red\"/></svg>";
// The page of a text document: its style block and one pre-wrapped block.
const std::string TextPage =
    "<style>a {text-decoration: none; color: inherit} a:link:hover {text-decoration:underline} .cres "
    "{color:navy;font-weight:bold} .cstr {color:blue} .ccom {color:green;font-weight:italic}</style>"
    "<div class=\"part docbody\" style=\"white-space: pre-wrap\">";
const std::string TextEnd = "</div>";

TEST_F(FrontDoorTest, FilesOpenByExtensionAndContent) {
  // A PDF file without pages is its style block alone.
  TPDFDocument NoPages;
  NoPages.BuildCSS();
  const std::string PdfNoPages = "<style>" + rtl::UTF16ToUTF8(NoPages.GetCSS()) + "</style>";
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char16_t* Format;  // null: refused as not supported yet
    std::string HTML;        // the markup expected, for files that open
  } cases[] = {
      {"page.html", "<p>a &amp; b</p>", u"HTML", "<p>a &amp; b</p>"},
      {"page.HTM", "<p>x</p>", u"HTML", "<p>x</p>"},
      {"page.xhtml", "<?xml version=\"1.0\"?><html><body>x</body></html>",
       u"HTML", "<?xml version=\"1.0\"?><html><body>x</body></html>"},
      {"picture.svg", Svg, u"SVG", rtl::UTF16ToUTF8(SVGDocumentHTML(rtl::UTF8ToUTF16(Svg)))},
      {"notes.txt", "a < b & c > d\n", u"TXT", TextPage + "a &lt; b &amp; c &gt; d\n" + TextEnd},
      // Markup in a text file is shown as the text it is.
      {"markup.txt", "<b>bold</b>", u"TXT", TextPage + "&lt;b&gt;bold&lt;/b&gt;" + TextEnd},
      {"settings.cfg", "key=value", u"CFG", TextPage + "key=value" + TextEnd},
      // Unknown extensions: the content decides.
      {"page.dat", " \n<html><body>y</body></html>", u"HTML", " \n<html><body>y</body></html>"},
      {"README", "plain words", u"TXT", TextPage + "plain words" + TextEnd},
      // A binary format's name on plain text: the name is wrong and the text is shown.
      {"letter.pdf", "Dear reader,\n", u"TXT", TextPage + "Dear reader,\n" + TextEnd},
      {"report.pdf", "%PDF-1.4\n1 0 obj\n", u"PDF", PdfNoPages},
      {"archive.zip", std::string("PK\x03\x04\x14\0", 6), nullptr, ""},
      {"blob.bin", std::string("abc\0def", 7), nullptr, ""},
      {"manual.rtf", "{\\rtf1\\ansi hello}", u"RTF",
       "<style>@page {margin: 48px 48px 48px 48px;}.pageheader, .pagefooter {padding-left:48px;padding-right:48px;"
       "box-sizing:border-box}.docbody {}.pagenum:before {content:counter(page)} .pagecount:before "
       "{content:counter(pagecount)}.textbox {padding: 5px 9px 5px 9px;box-sizing:border-box;}p.MsoNormal, "
       "li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: 1.0pt; "
       "margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap; tab-interval:48px}</style>"
       "<p class=\"MsoNormal\" style=\"\"><span >hello</span></p>"},
      {"data.csv", "a,b\n1,2\n", u"CSV",
       TextPage.substr(0, TextPage.find("<div")) +
           "<style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid #eee 1px}</style><div "
           "class=\"part docbody\"><table class=\"csv\"><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr>"
           "</table></div>"},
      {"invoice.xml", "<?xml version=\"1.0\"?><Invoice/>", nullptr, ""},
      // Text named as text, but a binary format's bytes.
      {"fake.txt", "%PDF-1.7\n", nullptr, ""},
  };
  // A presentation too short for its container fails in the presentation reader.
  const String slides = Write("slides.ppt", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10));
  EXPECT_EQ(OpenError(slides), rtl::UTF16ToUTF8(slides) + ": Office container file is corrupted");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const String path = Write(c.Name, c.Bytes);
    if (!c.Format) {
      EXPECT_EQ(OpenError(path), rtl::UTF16ToUTF8(path) + " is not supported yet");
      continue;
    }
    const TDocumentSource src = ReadDocumentSource(path);
    EXPECT_EQ(src.Format, c.Format);
    EXPECT_EQ(src.FileName, path);
    EXPECT_EQ(rtl::UTF16ToUTF8(src.HTML), c.HTML);
  }
  // A DOCX package cut short reaches the DOCX converter, whose package reader refuses it: one line
  // naming the file.
  const String cut = Write("report.docx", std::string("PK\x03\x04\x14\0\0\0", 8) + "word/document.xml");
  EXPECT_EQ(OpenError(cut), rtl::UTF16ToUTF8(cut) + ": Invalid Zip File: no end of central directory");
  // So does a compound file cut short that is named as a workbook.
  const String sheet = Write("sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10));
  EXPECT_EQ(OpenError(sheet), rtl::UTF16ToUTF8(sheet) + ": Office container file is corrupted");
}

// A damaged book is read by its converter, whose error reaches the caller as one line naming the file.
TEST_F(FrontDoorTest, ADamagedBookFailsInItsConverter) {
  const String path = Write("book.epub", std::string("PK\x03\x04", 4) + "mimetypeapplication/epub+zip");
  const std::string error = OpenError(path);
  EXPECT_EQ(error.rfind(rtl::UTF16ToUTF8(path) + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("Invalid Zip File"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(FrontDoorTest, TheTextConverterByFileStreamAndText) {
  StartEngine();
  const std::string text = "Zeile 1 <&>\nZeile \xC3\xA4\n";
  const String path = Write("notes.txt", text);
  IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(u"Txt");
  ASSERT_TRUE(c);
  const String page = c->FiletoHTML(path, nullptr);
  EXPECT_EQ(rtl::UTF16ToUTF8(page), TextPage + "Zeile 1 &lt;&amp;&gt;\nZeile \xC3\xA4\n" + TextEnd);
  EXPECT_EQ(ReadDocumentSource(path).HTML, page);
  // The text itself, handed to the callback too; a byte-order mark says UTF-16.
  const std::string utf16("\xFF\xFEZ\0\xE4\0", 6);
  rtl::TPointerStream s(utf16.data(), int64_t(utf16.size()));
  String got;
  EXPECT_EQ(c->StreamtoText(s, nullptr, [&got](TObject*, TFastString& T) {
    got = T.AsString();
    return true;
  }), u"Z\u00E4");
  EXPECT_EQ(got, u"Z\u00E4");
}

// The office format qualifier names files by content from start-up on; a container too damaged to
// name is refused, and a file it names goes to that format's reader, whose error it reports.
TEST_F(FrontDoorTest, ContentIsNamedByTheOfficeQualifier) {
  StartEngine();
  std::vector<qvtest::TCfbEntry> entries{{u"Root Entry", 5, -1, -1, 1, ""},
                                         {u"PowerPoint Document", 2, -1, -1, -1, std::string(600, 'w')}};
  const std::string doc = qvtest::MakeCfb(entries).Bytes;
  rtl::TPointerStream s(doc.data(), int64_t(doc.size()));
  EXPECT_EQ(THtDocumentConverter::GetStreamFormat(s), u"PPT");
  const std::string word =
      qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, -1, -1, std::string(600, '\0')}}).Bytes;
  std::string broken = doc;
  broken[30] = 20;
  const std::string html = "<html><body><p>long</p>" + std::string(600, ' ') + "</body></html>";
  struct {
    const char* Name;
    std::string Bytes;
    const char16_t* Format;
  } cases[] = {{"broken.dat", broken, nullptr},
               {"word.dat", word, u"DOC"},
               {"page.dat", html, u"HTML"},
               {"marked.dat", "\xEF\xBB\xBFplain" + std::string(600, ' '), u"TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String path = Write(c.Name, c.Bytes);
    if (!c.Format) {
      EXPECT_EQ(OpenError(path), rtl::UTF16ToUTF8(path) + " is not supported yet");
      continue;
    }
    EXPECT_EQ(ReadDocumentSource(path).Format, c.Format);
  }
  // Named a presentation by its content, a compound file without the presentation's streams
  // fails in the presentation reader.
  for (const char* name : {"letter.dat", "letter.ppt"}) {
    SCOPED_TRACE(name);
    const String path = Write(name, doc);
    EXPECT_EQ(OpenError(path), rtl::UTF16ToUTF8(path) + ": DirEntry Current User not found");
  }
}

TEST_F(FrontDoorTest, ConvertFileByExtensionTypeOrContent) {
  const String notes = Write("notes.txt", "a & b\n");
  EXPECT_EQ(rtl::UTF16ToUTF8(ConvertFile(notes)), TextPage + "a &amp; b\n" + TextEnd);
  EXPECT_EQ(ConvertFileToText(notes), u"a & b\n");
  // The type given wins over the extension.
  const String odd = Write("notes.weird", "x");
  TConvertOptions cfg;
  cfg.FileType = u"CFG";
  EXPECT_EQ(ConvertFileToText(odd, cfg), u"x");
  // A byte-order mark names text whatever the extension.
  const String marked = Write("marked.weird", "\xEF\xBB\xBFword" + std::string(600, ' '));
  EXPECT_EQ(rtl::UTF16ToUTF8(ConvertFileToText(marked)), "word" + std::string(600, ' '));
  auto error = [](const String& Path, const TConvertOptions& O) {
    try {
      ConvertFile(Path, O);
    } catch (const EOpenDocumentError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  TConvertOptions doc;
  doc.FileType = u"EML";
  EXPECT_EQ(error(notes, doc), rtl::UTF16ToUTF8(notes) + " is not supported yet (no converter for EML)");
  EXPECT_EQ(error(odd, TConvertOptions()), rtl::UTF16ToUTF8(odd) + " is not supported yet");
  EXPECT_EQ(error(rtl::UTF8ToUTF16(Dir + "/none.txt"), TConvertOptions()), "no such file: " + Dir + "/none.txt");
}

TEST_F(FrontDoorTest, PathsThatAreNoDocumentsHaveTheirOwnMessage) {
  const std::string missing = Dir + "/no-such-file.html";
  EXPECT_EQ(OpenError(rtl::UTF8ToUTF16(missing)), "no such file: " + missing);
  EXPECT_EQ(OpenError(rtl::UTF8ToUTF16(Dir)), Dir + " is a folder");
  EXPECT_EQ(OpenError(rtl::UTF8ToUTF16(Dir + "/page.html/x.html")), "no such file: " + Dir + "/page.html/x.html");
  if (geteuid() != 0) {
    const String locked = Write("locked.html", "<p>x</p>");
    chmod(rtl::UTF16ToUTF8(locked).c_str(), 0);
    EXPECT_EQ(OpenError(locked), "cannot read file: " + rtl::UTF16ToUTF8(locked));
  }
  // Control characters of a name are escaped, so the message stays one line.
  EXPECT_EQ(OpenError(rtl::UTF8ToUTF16(Dir + "/a\nb.html")), "no such file: " + Dir + "/a\\x0Ab.html");
}

TEST_F(FrontDoorTest, DocumentsResolveInsideTheirFolder) {
  const String page = Write("page.html", "<p>x</p>");
  std::unique_ptr<THtDocument> doc = OpenDocument(page);
  EXPECT_EQ(doc->CurrentFile, page);
  EXPECT_EQ(doc->ResourceBase, rtl::UTF8ToUTF16(Dir));
  // A standalone picture resolves nothing, as it always has.
  doc = OpenDocument(Write("picture.svg", " " + Svg + "\n"));
  EXPECT_TRUE(doc->ResourceBase.empty());
  ASSERT_TRUE(doc->BodyElement);
  EXPECT_EQ(doc->BodyElement->ChildCount(), 1);  // the blanks around the picture are gone
  EXPECT_TRUE(FirstSVGElement(*doc));
}

// A markup file opens with the text the HTML converter reads from it: decoded by its mark, its
// charset declaration, UTF-8 or Windows-1252, and confined to its folder; the converter's
// white-page style stays out, so the page's own doctype still sets its mode.
TEST_F(FrontDoorTest, MarkupFilesOpenAsTheHTMLConverterReadsThem) {
  const std::string arabic = "\xD8\xA7\xD9\x84";  // U+0627 U+0644, "\xC7\xE1" in Windows-1256
  const std::string equiv = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1256\">";
  struct {
    const char* Name;
    std::string Bytes;
    std::string HTML;
  } cases[] = {
      // A declaration is looked for up to 20 bytes before the end.
      {"meta.html", "<meta charset=\"windows-1256\"><title>A page</title><p>\xC7\xE1</p>",
       "<meta charset=\"windows-1256\"><title>A page</title><p>" + arabic + "</p>"},
      {"equiv.htm", equiv + "<p>\xC7\xE1 in a page</p>", equiv + "<p>" + arabic + " in a page</p>"},
      {"latin.html", "<p>caf\xE9</p>", "<p>caf\xC3\xA9</p>"},
      {"mark.html", "\xEF\xBB\xBF<p>\xC3\xBC</p>", "<p>\xC3\xBC</p>"},
      {"wide.html", std::string("\xFF\xFE<\0p\0>\0\xFC\0", 10), "<p>\xC3\xBC"},
      {"refresh.html", "<meta http-equiv=\"refresh\" content=\"0; url=http://example.com/\"><p>x</p>", "<p>x</p>"},
      {"base.xhtml", "<base href=\"file:///etc/\"><img src=\"file:///etc/passwd\"><a href=\"b.html\">b</a>",
       "<img src=\"\"><a href=\"b.html\">b</a>"},
      // Markup named by its content.
      {"page.dat", "<p><a href=\"FILE:/x\">caf\xE9</a></p>", "<p><a href=\"\">caf\xC3\xA9</a></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const String path = Write(c.Name, c.Bytes);
    const TDocumentSource src = ReadDocumentSource(path);
    EXPECT_EQ(src.Format, u"HTML");
    EXPECT_EQ(rtl::UTF16ToUTF8(src.HTML), c.HTML);
    // The converter makes the same text behind its style.
    if (rtl::ExtractFileExt(path) != u".xhtml" && rtl::ExtractFileExt(path) != u".dat")
      EXPECT_EQ(ConvertFile(path), u"<style>body {background: white}</style>" + src.HTML);
  }
  const std::string body = "<html><body><table><tr><td><p>x</p></td></tr></table></body></html>";
  EXPECT_FALSE(OpenDocument(Write("standards.html", "<!DOCTYPE html>\n" + body))->QuirksMode());
  EXPECT_TRUE(OpenDocument(Write("quirks.html", body))->QuirksMode());
}

// The corpus pages in the window: the Arabic paper by its declared code page, no refresh to
// another address, no picture fetched from the disk of the machine that saved the page.
TEST_F(FrontDoorTest, CorpusPagesOpenByTheirCharsetAndConfined) {
  const char* env = std::getenv("QV_CORPUS");
  const std::string dir = std::string(env ? env : "") + "/html/";
  if (!env || !std::ifstream(dir + "baidu.html").good()) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  const String arabic = ReadDocumentSource(rtl::UTF8ToUTF16(dir + "arabic_newspapers.html")).HTML;
  size_t letters = 0;
  for (Char c : arabic) letters += c >= 0x0621 && c <= 0x064A;
  EXPECT_GT(letters, 100u);
  EXPECT_EQ(arabic.find(u'\xFFFD'), String::npos);
  auto lower = [](String s) { return rtl::AsciiLowerCase(s); };
  EXPECT_EQ(lower(ReadDocumentSource(rtl::UTF8ToUTF16(dir + "baidu.html")).HTML).find(u"\"refresh\""), String::npos);
  const String saved = lower(ReadDocumentSource(rtl::UTF8ToUTF16(dir + "readability-hukumusume.html")).HTML);
  EXPECT_EQ(saved.find(u"file:"), String::npos);
  EXPECT_NE(saved.find(u"<img"), String::npos);
}

uint32_t PixelAt(THtBitmapFMX& B, int32_t X, int32_t Y);

// PICT files open after their 512-byte header, TIFF files as one picture per page; both by
// their extension, as their converters are registered.
TEST_F(FrontDoorTest, PicturesOpenThroughTheirConverters) {
  qvtest::TPictBuilder pict;
  pict.Op(0x1A).RGB(0xFFFF, 0, 0).Op(0x31).Rect(2, 3, 12, 23);
  const std::vector<uint8_t> body = pict.End();
  const String pictPath = Write("drawing.pict", std::string(512, '\0') + std::string(body.begin(), body.end()));
  const std::string html = rtl::UTF16ToUTF8(ConvertFile(pictPath));
  EXPECT_EQ(html, "<svg fill=\"none\" stroke=\"none\" viewbox=\"0 0 200 100\"><rect x=\"3\" y=\"2\" width=\"20\" "
                  "height=\"10\" fill=\"#ff0000\"/></svg>");
  EXPECT_EQ(ReadDocumentSource(pictPath).Format, u"PICT");

  const TBytes tiff = qvtest::MakeTiff({40, 3}, {0xFF0000, 0x0000FF});
  const String tiffPath = Write("scan.tif", std::string(tiff.begin(), tiff.end()));
  const std::string pages = rtl::UTF16ToUTF8(ConvertFile(tiffPath));
  size_t n = 0;
  for (size_t at = pages.find("<img class=\"tiffimage\""); at != std::string::npos; at = pages.find("<img", at + 1)) ++n;
  EXPECT_EQ(n, 2u);
  // The pages show: their relative height limit means nothing in a page of open height.
  auto doc = OpenDocument(tiffPath);
  TRenderOptions opt;
  opt.Width = 200;
  opt.Height = 40;
  auto bmp = RenderToBitmap(*doc, opt);
  // The page of one row lies across two rows of the picture; its 40 columns stay red.
  int red = 0;
  for (int x = 0; x < 200; ++x) {
    uint32_t most = 0xFFFFFFFFu;
    for (int y = 0; y < 40; ++y) {
      const uint32_t p = PixelAt(*bmp, x, y);
      if (((p >> 8) & 0xFF) < ((most >> 8) & 0xFF)) most = p;
    }
    red += ((most >> 16) & 0xFF) == 0xFF && ((most >> 8) & 0xFF) < 0x80 && (most & 0xFF) < 0x80;
  }
  EXPECT_EQ(red, 40);
}

TEST_F(FrontDoorTest, MetafilesReachTheImageConverter) {
  // A placeable WMF of a 100 x 50 box at 1440 units an inch: one rectangle, then its end.
  std::vector<uint16_t> w = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 50, 1440, 0, 0};
  uint16_t sum = 0;
  for (uint16_t v : w) sum ^= v;
  w.push_back(sum);
  const std::vector<uint16_t> records = {1, 9, 0x300, 0, 0, 0, 0, 7, 0, 7, 0, 0x41B, 40, 90, 10, 10, 3, 0, 0};
  w.insert(w.end(), records.begin(), records.end());
  TBytes wmf;
  for (uint16_t v : w) wmf.insert(wmf.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
  StartEngine();
  IHtImageConverterRef images = THtDocumentConverter::ImageConverter();
  ASSERT_TRUE(images);
  const std::string svg = rtl::UTF16ToUTF8(images->EMFtoSVG(nullptr, wmf, 200, 100, u"", false));
  // The player's root element, at the size the caller asks for.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u) << svg;
  EXPECT_NE(svg.find("width=\"200\" height=\"100\" viewbox=\"0 0 200 100\""), std::string::npos) << svg;
  // Damaged bytes are an empty picture.
  TBytes damaged(wmf.begin(), wmf.begin() + 10);
  EXPECT_EQ(images->EMFtoSVG(nullptr, damaged, 200, 100, u"", false), u"");
}

// The start-up in a process of its own (the test program re-run for this test alone), where
// nothing has started the engine yet. The failures are written to stderr and fail the exit code.
std::string StartTwiceFromTwoThreads() {
  std::string failed;
  auto check = [&failed](bool Ok, const char* What) {
    if (!Ok) failed += std::string(What) + "; ";
  };
  // Nothing but the start-up chooses the canvas that measures text.
  RefCanvasClass = nullptr;
  check(THtDocumentConverter::ConverterCount() == 0, "converters before the start");
  std::thread a(StartEngine), b(StartEngine);
  a.join();
  b.join();
  StartEngine();
  check(RefCanvasClass == THtCanvasFMX::ClassRef(), "the screen canvas measures text");
  check(bool(THtCanvas::FontService()), "a font service");
  check(THtPagedExporter::FindExporter(u"PDF") == THtPDFExport::ClassRef(), "the PDF exporter");
  check(THtDocumentConverter::ConverterCount() == 25, "twenty-five converters");
  check(bool(THtDocumentConverter::ImageConverter()), "the image converter");
  const char16_t* order[] = {u"DOC", u"DOCX", u"XLS",  u"XLSX", u"XLSB", u"PPT", u"PPTX", u"EPUB", u"PDF", u"RTF",
                             u"HTML", u"HTM", u"TXT",  u"CSV",  u"CFG",  u"MD",   u"MSG",  u"FB2"};
  for (int32_t i = 0; i < 18 && i < THtDocumentConverter::ConverterCount(); ++i)
    check(THtDocumentConverter::Converters(i)->FileType == order[i],
          "DOC, DOCX, XLS, XLSX, XLSB, PPT, PPTX, EPUB, PDF, RTF, HTML, HTM, TXT, CSV, CFG, MD, MSG, then FB2");
  check(bool(THtDocumentConverter::GetConverter(u".txt")), "the converter of .txt");
  // Later calls do nothing.
  RefCanvasClass = nullptr;
  StartEngine();
  check(RefCanvasClass == nullptr, "a second start does nothing");
  return failed;
}

TEST(StartEngine, OnceFromTwoThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string failed = StartTwiceFromTwoThreads();
        std::fprintf(stderr, "%s\n", failed.c_str());
        std::_Exit(failed.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// ---- Registration ----

// The tests end the engine as the program does: the shared objects are freed once every test has run.
class EngineEnvironment : public testing::Environment {
 public:
  void TearDown() override { FinishEngine(); }
};
[[maybe_unused]] testing::Environment* const TheEngineEnvironment =
    testing::AddGlobalTestEnvironment(new EngineEnvironment);

TEST(Registration, TheTwentyFiveRowsInTheirOrder) {
  StartEngine();
  const struct {
    const char16_t *Type, *Ext, *Name;
  } rows[] = {
      {u"DOC", u"*.doc", u"Word 97-2003"},      {u"DOCX", u"*.docx", u"Word"},
      {u"XLS", u"*.xls", u"Excel 97-2003"},     {u"XLSX", u"*.xlsx", u"Excel"},
      {u"XLSB", u"*.xlsb", u"Excel Binary"},    {u"PPT", u"*.ppt", u"PowerPoint 97-2003"},
      {u"PPTX", u"*.pptx", u"PowerPoint"},      {u"EPUB", u"*.epub", u"EPub"},
      {u"PDF", u"*.pdf", u"PDF"},               {u"RTF", u"*.rtf", u"Rich Text Format"},
      {u"HTML", u"*.html", u"HTML"},            {u"HTM", u"*.htm", u"HTML"},
      {u"TXT", u"*.txt", u"Text"},              {u"CSV", u"*.csv", u"Comma Separated"},
      {u"CFG", u"*.cfg", u"Config"},            {u"MD", u"*.md", u"Markdown"},
      {u"MSG", u"*.msg", u"Message"},           {u"FB2", u"*.fb2", u"FB2"},
      {u"PICT", u"*.pict", u"PICT"},            {u"PCT", u"*.pct", u"PICT"},
      {u"SXC", u"*.sxc", u"SXC"},               {u"CHM", u"*.chm", u"CHM"},
      {u"CHML", u"*.chml", u"CHM"},             {u"TIFF", u"*.tiff", u"TIFF"},
      {u"TIF", u"*.tif", u"TIF"},
  };
  ASSERT_EQ(THtDocumentConverter::ConverterCount(), int32_t(std::size(rows)));
  for (int32_t i = 0; i < int32_t(std::size(rows)); ++i) {
    const THtDocumentConverterRec* r = THtDocumentConverter::Converters(i);
    EXPECT_EQ(r->FileType, rows[i].Type) << i;
    EXPECT_EQ(r->FileExt, rows[i].Ext) << i;
    EXPECT_EQ(r->Name, rows[i].Name) << i;
    ASSERT_TRUE(r->Converter) << i;
    // Every row has a converter object of its own, also where two rows share a class.
    if (i > 0) EXPECT_NE(r->Converter.get(), THtDocumentConverter::Converters(i - 1)->Converter.get()) << i;
  }
}

TEST(Registration, LookupsByTypeIgnoreCaseAndOneDot) {
  StartEngine();
  auto classOf = [](const char16_t* Type) {
    IHtDocumentConverterRef c = THtDocumentConverter::GetConverter(Type);
    return c ? c->DocumentClass() : THtDocumentClass();
  };
  EXPECT_EQ(classOf(u"xlsb"), classOf(u"XLSX"));
  EXPECT_NE(classOf(u"xlsb"), classOf(u"XLS"));
  EXPECT_EQ(classOf(u"CHML"), classOf(u"chm"));
  EXPECT_EQ(classOf(u"TIF"), classOf(u"tiff"));
  EXPECT_EQ(classOf(u"htm"), classOf(u"HTML"));
  for (const char16_t* md : {u".MD", u"md", u"Md"}) {
    ASSERT_TRUE(THtDocumentConverter::GetConverter(md)) << rtl::UTF16ToUTF8(md);
    EXPECT_EQ(classOf(md), classOf(u"MD"));
    EXPECT_NE(classOf(md), classOf(u"TXT"));
  }
  for (const char16_t* none : {u"EML", u"XML", u"..MD", u""}) EXPECT_FALSE(THtDocumentConverter::GetConverter(none));
}

TEST(Registration, ALaterPdfRowReplacesOnlyTheConverter) {
  StartEngine();
  int32_t pdf = -1;
  for (int32_t i = 0; i < THtDocumentConverter::ConverterCount(); ++i)
    if (THtDocumentConverter::Converters(i)->FileType == u"PDF") pdf = i;
  ASSERT_GE(pdf, 0);
  const IHtDocumentConverterRef original = THtDocumentConverter::Converters(pdf)->Converter;
  const IHtDocumentConverterRef other = THtDocumentConverter::GetConverter(u"TXT");
  const int32_t count = THtDocumentConverter::ConverterCount();
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.other", u"Other", other);
  const THtDocumentConverterRec* r = THtDocumentConverter::Converters(pdf);
  EXPECT_EQ(THtDocumentConverter::ConverterCount(), count);
  EXPECT_EQ(r->Converter.get(), other.get());
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"pdf").get(), other.get());
  EXPECT_EQ(r->FileExt, u"*.pdf");
  EXPECT_EQ(r->Name, u"PDF");
  THtDocumentConverter::RegisterConverter(u"PDF", u"*.pdf", u"PDF", original);
  EXPECT_EQ(THtDocumentConverter::GetConverter(u"PDF").get(), original.get());
}

TEST(Registration, FinishingFreesTheShapeLibraryAndLaterDocumentsBuildItAgain) {
  StartEngine();
  ASSERT_NE(GetShapeLibrary()->ShapeDefinition(u"rect"), nullptr);
  FinishEngine();
  FinishEngine();
  // Under the address sanitizer a library or lock kept past its end would fault here.
  TOOShapeLibrary* again = GetShapeLibrary();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->ShapeDefinition(u"rect"), nullptr);
  EXPECT_EQ(GetShapeLibrary(), again);
}

// ---- Rendering ----

const char* const SmallPage =
    "<!doctype html><html><body style=\"margin:4px\"><div style=\"width:60px;height:30px;background:#369\"></div>"
    "<p style=\"color:#c00\">Words</p></body></html>";

TBytes PngBytes(THtBitmapFMX& B) {
  rtl::TBytesStream s;
  B.Bitmap->SaveToStream(s);
  return s.Bytes();
}

// The pixel as premultiplied ARGB.
uint32_t PixelAt(THtBitmapFMX& B, int32_t X, int32_t Y) {
  fmx::TBitmapData d;
  if (!B.Bitmap->Map(fmx::TMapAccess::Read, d)) return 0xDEADBEEF;
  uint32_t p;
  std::memcpy(&p, d.GetScanline(Y) + 4 * X, 4);
  B.Bitmap->Unmap(d);
  return p;
}

TEST_F(FrontDoorTest, RendersMatchTheEnginesPaintPath) {
  StartEngine();
  const String page = Write("small.html", SmallPage);
  TRenderOptions opt;
  opt.Width = 200;
  opt.Scale = 1.5f;

  // The engine's paint path by hand: laid out, painted through the screen canvas.
  THtDocument ref;
  ref.Parse(rtl::UTF8ToUTF16(SmallPage));
  ref.CalcSize(200, 600);
  const float docH = std::max({ref.OuterRect.Bottom, float(ref.DocumentHeight), 1.0f});
  const int32_t H = int32_t(std::ceil(docH)), DW = 300, DH = int32_t(std::lround(H * 1.5f));
  TPaintOptions po;
  po.View = rtl::TRectF(0, 0, 200, float(H));
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, DW, DH), nullptr);
  scene.Scale = 1.5f;
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent);
    THtBitmapFMX bmp(DW, DH, false);
    scene.Bitmap = &bmp;
    THtCanvasFMX c;
    c.BeginScene(scene);
    if (!transparent) c.Clear(0xFFFFFFFFu);
    PaintDocument(ref, c, po);
    c.EndScene();

    opt.Transparent = transparent;
    TRenderView view;
    std::unique_ptr<THtBitmapFMX> got = RenderToBitmap(*OpenDocument(page), opt, &view);
    EXPECT_EQ(view.Width, 200);
    EXPECT_EQ(view.Height, H);
    EXPECT_FALSE(view.HeightCapped);
    ASSERT_EQ(got->GetWidth(), DW);
    ASSERT_EQ(got->GetHeight(), DH);
    EXPECT_TRUE(PngBytes(*got) == PngBytes(bmp));
    // The page leaves its margin unpainted: white, or clear with Transparent.
    EXPECT_EQ(PixelAt(*got, 1, 1), transparent ? 0u : 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(*got, 10, 10) >> 24, 0xFFu);  // inside the blue box
  }

  THtSVGCanvas svg;
  svg.BeginPaging(float(DW) * 25.4f / 96, float(DH) * 25.4f / 96, 96, coPortrait);
  scene.Bitmap = nullptr;
  svg.BeginScene(scene);
  PaintDocument(ref, svg, po);
  svg.EndScene();
  svg.EndPaging();
  EXPECT_EQ(RenderToSVG(*OpenDocument(page), opt), svg.SVGPage(0)->SVG);
}

TEST_F(FrontDoorTest, PdfIsPagedThroughTheRegisteredExporter) {
  const String page = Write("small.html", SmallPage);
  rtl::TBytesStream out;
  RenderToPDF(*OpenDocument(page), out);
  const TBytes pdf = out.Bytes();
  const std::string s(pdf.begin(), pdf.end());
  EXPECT_EQ(s.rfind("%PDF-", 0), 0u);
  EXPECT_NE(s.find("/Type /Page "), std::string::npos);
  EXPECT_NE(s.find("%%EOF"), std::string::npos);
  // One A4 page.
  EXPECT_NE(s.find("/MediaBox [0 0 595"), std::string::npos) << s.substr(0, 2000);
}

TEST_F(FrontDoorTest, TallDocumentsAreCappedAndSaySo) {
  const String tall = Write("tall.html", "<body style=\"margin:0\"><div style=\"height:20000px\"></div></body>");
  std::unique_ptr<THtDocument> doc = OpenDocument(tall);
  TRenderView v = LayOutForRender(*doc, TRenderOptions());
  EXPECT_TRUE(v.HeightCapped);
  EXPECT_EQ(v.Height, MaxRenderSide);
  EXPECT_EQ(v.DeviceHeight, MaxRenderSide);
  EXPECT_EQ(v.DeviceWidth, 800);
  // A height asked for is no cut.
  TRenderOptions o;
  o.Height = 500;
  v = LayOutForRender(*doc, o);
  EXPECT_FALSE(v.HeightCapped);
  EXPECT_EQ(v.DeviceHeight, 500);
  // The zoom cuts a document that fits at scale 1.
  const String mid = Write("mid.html", "<body style=\"margin:0\"><div style=\"height:9000px\"></div></body>");
  doc = OpenDocument(mid);
  o = TRenderOptions();
  EXPECT_FALSE(LayOutForRender(*doc, o).HeightCapped);
  o.Scale = 2;
  v = LayOutForRender(*doc, o);
  EXPECT_TRUE(v.HeightCapped);
  EXPECT_EQ(v.Height, 9000);
  EXPECT_EQ(v.DeviceHeight, MaxRenderSide);
}

TEST_F(FrontDoorTest, StandaloneSvgIsRenderedAtItsOwnSize) {
  std::unique_ptr<THtDocument> doc = OpenDocument(Write("picture.svg", Svg));
  TRenderView v = LayOutForRender(*doc, TRenderOptions());
  EXPECT_EQ(v.Width, 30);
  EXPECT_EQ(v.Height, 20);
  TRenderOptions o;
  o.Width = 100;
  EXPECT_EQ(LayOutForRender(*doc, o).Width, 100);
}

// ---- Web fonts ----

std::string FontDataURL() {
  std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.empty()) return "";
  return "data:font/ttf;base64," + rtl::UTF16ToUTF8(EncodeBase64NoBreaks(TBytes(b.begin(), b.end())));
}

String ParagraphFamily(THtDocument& Doc) {
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode())
    if (n->FTag == u"p")
      if (TElement* p = AsElement(n); p && p->Style()) return p->Style()->FontFamily();
  return u"?";
}

// A family loaded through the font service has a generated name: "F" and 22 more characters.
bool IsLoadedWebFont(const String& Family) { return Family.size() == 23 && Family[0] == u'F'; }

TEST_F(FrontDoorTest, DataWebFontsInTheWindowAndInRenders) {
  const std::string url = FontDataURL();
  if (url.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  const String page = Write("fonts.html", "<html><head><style>@font-face{font-family:'Doc Face';src:url(" + url +
                                              ") format('truetype')} p{font-family:'Doc Face',serif}</style></head>"
                                              "<body><p>Words</p></body></html>");
  // The window's way: the engine started as the program starts it, the panel builds its
  // document from the file's markup.
  StartEngine();
  fmx::TControl host;
  THtPanel panel;
  panel.SetParent(&host);
  panel.SetBounds(0, 0, 400, 300);
  panel.SetCurrentFile(page);
  panel.HTML().SetText(ReadDocumentSource(page).HTML);
  panel.Resize();
  ASSERT_TRUE(panel.Doc());
  panel.Doc()->CalcSize(400, 300);
  EXPECT_TRUE(IsLoadedWebFont(ParagraphFamily(*panel.Doc()))) << rtl::UTF16ToUTF8(ParagraphFamily(*panel.Doc()));
  // The render's way.
  std::unique_ptr<THtDocument> doc = OpenDocument(page);
  LayOutForRender(*doc, TRenderOptions());
  EXPECT_TRUE(IsLoadedWebFont(ParagraphFamily(*doc))) << rtl::UTF16ToUTF8(ParagraphFamily(*doc));
  panel.SetParent(nullptr);
}

}  // namespace
