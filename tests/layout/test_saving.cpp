// Saving documents as HTML: byte-order marks and bytes of the four encodings, the html wrapper,
// embedded pictures with their real media types, and the local copy's folder and references.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "fmx/bitmap.h"
#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "layout/document.h"
#include "layout/replaced_elements.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;

namespace {

// None of these tests reads this constant; naming the class links in the screen canvas, whose
// picture class documents use to decode the pictures below.
const THtCanvasClass* const ScreenClass = THtCanvasFMX::ClassRef();

// Owns one scratch folder for the length of a test. It is declared before the document in each
// test, so the document is destroyed first and the folder last. A copy of this object would remove
// the folder a second time, so pass it by reference.
struct TTempDir {
  std::string Path;
  TTempDir() {
    // mkdtemp writes the unique name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    char t[] = "/tmp/qv_save_XXXXXX";
    Path = mkdtemp(t);
  }
  // rm removes a symbolic link itself and does not follow it, so the link planted by the local
  // copy test goes away without touching its target.
  ~TTempDir() { (void)std::system(("rm -rf '" + Path + "'").c_str()); }
  String Sub(const std::string& Rel) const { return rtl::UTF8ToUTF16(Path + "/" + Rel); }
  std::string Read(const std::string& Rel) const {
    // The bytes go into the string unconverted, zeros and byte-order marks included, so the tests
    // can compare exactly what was written.
    TBytes b = rtl::ReadAllBytes(Sub(Rel));
    return std::string(b.begin(), b.end());
  }
};

// Encodes a bitmap that nothing was drawn on: the tests care about its size and file format, not
// about its pixels.
TBytes Png(int32_t W, int32_t H) {
  fmx::TBitmap B(W, H);
  rtl::TBytesStream S;
  B.SaveToStream(S, u".png");
  return S.Bytes();
}

TEST(Saving, FourEncodingsAndTheirMarks) {
  TTempDir dir;
  THtDocument doc;
  // The two letters are chosen for the ANSI case: U+00E4 exists in Windows-1252 as the byte E4,
  // while U+0448 has no place there.
  doc.Parse(u"<p title=\"\u00e4\">\u00e4\u0448</p>");
  doc.SavetoFile(dir.Sub("u8.html"), THtDocument::heUTF8);
  doc.SavetoFile(dir.Sub("u16.html"), THtDocument::heUTF16);
  doc.SavetoFile(dir.Sub("ansi.html"), THtDocument::heANSI);
  doc.SaveToFileANSIEncoded(dir.Sub("ascii.html"));
  std::string u8 = dir.Read("u8.html"), u16 = dir.Read("u16.html"), ansi = dir.Read("ansi.html"),
              ascii = dir.Read("ascii.html");
  // The size is asserted before the string is cut, so an empty file ends the test here with a
  // clear message.
  ASSERT_GE(u8.size(), 3u);
  EXPECT_EQ(u8.substr(0, 3), "\xEF\xBB\xBF");
  // The same two letters in UTF-8: U+00E4 becomes C3 A4 and U+0448 becomes D1 88.
  EXPECT_NE(u8.find("\xC3\xA4\xD1\x88"), std::string::npos) << u8;
  // Exactly one mark, then UTF-16 little endian.
  ASSERT_GE(u16.size(), 4u);
  EXPECT_EQ(u16.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(u16.substr(2, 2), "\xFF\xFE");
  // The explicit length of 4 is needed because the second byte is zero and would otherwise end the
  // literal after one character. Low bytes come first, so U+0448 reads 48 04.
  EXPECT_NE(u16.find(std::string("\xE4\x00\x48\x04", 4)), std::string::npos);
  // The system's ANSI code page (Windows-1252 here): no mark, one byte a character.
  EXPECT_NE(ansi.substr(0, 3), "\xEF\xBB\xBF");
  // A character the code page lacks becomes its default character.
  EXPECT_NE(ansi.find("\xE4?"), std::string::npos) << ansi;
  // Pure ASCII, every other code unit a decimal reference.
  for (char c : ascii) EXPECT_LT(static_cast<unsigned char>(c), 128u);
  // The references are decimal: hexadecimal E4 is 228, and 448 is 4 * 256 + 72 = 1096.
  EXPECT_NE(ascii.find("&#228;&#1096;"), std::string::npos) << ascii;
  // The encoding is the save's only.
  EXPECT_EQ(doc.Encoding, THtDocument::heDefault);
  // The stream form of the references is the same text without the wrapper.
  rtl::TBytesStream s;
  doc.SaveToStreamANSIEncoded(s);
  TBytes b = s.Bytes();
  // Comparing from the first byte also shows that the ASCII file starts with the wrapper and
  // carries no byte-order mark.
  EXPECT_EQ("<html>" + std::string(b.begin(), b.end()) + "</html>", ascii);
}

// A text record keeps the rectangle it was drawn with, so the search has to follow the saved,
// translated and restored matrices to know where the text ended up.
TEST(Saving, TextRecordsAreFoundUnderTheirMatrices) {
  THtDocument doc;
  THtMetaCanvas C;
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, 200, 200), nullptr);
  C.BeginScene(scene);
  THtFont* F = doc.FontCollection->GetFont(u"DejaVu Sans", {}, {}, 12);
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  C.SaveState();
  C.TranslateTransform(100, 50);
  C.DrawString(u"moved", TRectF(0, 0, 40, 12), F, ts, 1, 5);
  C.RestoreState();
  C.DrawString(u"plain", TRectF(0, 0, 40, 12), F, ts, 1, 5);
  C.RestoreState();  // unmatched: ignored by the search
  C.EndScene();
  // Under the translation by (100, 50) the point (110, 55) becomes (10, 5), which lies inside the
  // 40 x 12 rectangle of "moved". The second search uses (10, 5) directly, because the restore
  // took the translation away before "plain" was drawn.
  THtMetaTextRec* a = doc.GetMetaTextRecAt(&C, 0, 110, 55);
  THtMetaTextRec* b = doc.GetMetaTextRecAt(&C, 0, 10, 5);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Text, u"moved");
  EXPECT_EQ(b->Text, u"plain");
  EXPECT_EQ(doc.GetMetaTextRecAt(&C, 0, 190, 190), nullptr);
  // The point is the one that found "plain" above, so only the changed argument can explain the
  // null result. A null canvas is likewise answered with null.
  EXPECT_EQ(doc.GetMetaTextRecAt(&C, 3, 10, 5), nullptr);
  EXPECT_EQ(doc.GetMetaTextRecAt(nullptr, 0, 10, 5), nullptr);
}

TEST(Saving, TheContentTypeNamesTheCharsetWritten) {
  TTempDir dir;
  THtDocument doc;
  // The source declares a charset that none of the three saves may leave in place, since each
  // writes the text in the encoding of its own call.
  doc.Parse(u"<html><head><meta http-equiv='Content-Type' content='text/html; charset=windows-1252'></head>"
            u"<body>x</body></html>");
  doc.SaveToFileUTF8(dir.Sub("a.html"));
  EXPECT_NE(dir.Read("a.html").find("content=\"text/html; charset=utf-8\""), std::string::npos) << dir.Read("a.html");
  doc.SavetoFile(dir.Sub("b.html"), THtDocument::heANSI);
  // The closing quote right after the semicolon shows that the ANSI save drops the charset
  // altogether instead of naming a code page.
  EXPECT_NE(dir.Read("b.html").find("content=\"text/html;\""), std::string::npos) << dir.Read("b.html");
  doc.SavetoFileUnicode(dir.Sub("c.html"));
  std::string c = dir.Read("c.html");
  std::string want;
  // Widens the ASCII text to UTF-16 little endian by adding a zero byte after each character, 14
  // characters to 28 bytes. This works for ASCII only.
  for (char ch : std::string("charset=utf-16")) want += ch, want += '\0';
  EXPECT_NE(c.find(want), std::string::npos);
}

TEST(Saving, DocumentsWithoutAnHtmlElementAreWrapped) {
  TTempDir dir;
  THtDocument doc;
  doc.Parse(u"<span>x</span>");
  ASSERT_NE(doc.FTag, u"html");  // the fragment's root is its body
  doc.SaveToFileUTF8(dir.Sub("w.html"));
  std::string w = dir.Read("w.html");
  // The first three bytes are the UTF-8 mark, so the wrapper starts at offset 3.
  EXPECT_EQ(w.substr(3, 6), "<html>");
  EXPECT_EQ(w.substr(w.size() - 7), "</html>");
  rtl::TBytesStream s;
  doc.SaveToStreamANSIEncoded(s);
  TBytes b = s.Bytes();
  EXPECT_NE(std::string(b.begin(), b.end()).substr(0, 6), "<html>");
}

TEST(Saving, EmbeddedPicturesCarryTheirRealMediaType) {
  // Both pictures are declared before the document because its callback holds them by reference
  // and may run for as long as the document lives.
  const TBytes png = Png(3, 3), jpeg = [] {
    fmx::TBitmap B(4, 4);
    rtl::TBytesStream S;
    B.SaveToStream(S, u".jpg");
    return S.Bytes();
  }();
  THtDocument doc;
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) { return Url == u"a.png" ? png : jpeg; };
  doc.Parse(u"<!doctype html><body><img id=a src='a.png'><img id=b src='b.jpg'></body>");
  doc.CalcSize(400, 300);
  doc.EmbedAllImages();
  String html = doc.GetOuterHTML();
  // The check runs on into the encoded data, so the media type is tied to the bytes that were
  // embedded and not just to the name in the source.
  EXPECT_NE(html.find(u"src=\"data:image/png;base64,iVBOR"), String::npos) << rtl::UTF16ToUTF8(html);
  EXPECT_NE(html.find(u"src=\"data:image/jpeg;base64,/9j/"), String::npos);
  // Read back, the embedded pictures are the same pictures.
  THtDocument back;
  // This document has no OnGetImage, so a picture can only come from the data URL in the markup.
  back.Parse(html);
  back.CalcSize(400, 300);
  int32_t pictures = 0;
  for (THtNode* n = &back; n; n = n->NextNode())
    if (auto* i = dynamic_cast<TImageElement*>(n); i && i->HI && i->HI->Prepare()) ++pictures;
  EXPECT_EQ(pictures, 2);
}

TEST(Saving, LocalCopyFolderAndReferences) {
  TTempDir dir;
  const TBytes png = Png(2, 2);
  THtDocument doc;
  // The host serves both: the sheet by its address, pictures by theirs.
  doc.OnGetUrl = [](const String& Url, String& Text) {
    // The host is asked with the full address, query included. The local name css_main.css drops
    // the leading slash and the query and turns the inner slash into an underscore.
    if (Url != u"/css/main.css?v=2") return false;
    Text = u"p{color:red}";
    return true;
  };
  int32_t asked = 0;
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    ++asked;
    return Url == u"missing.png" ? TBytes() : png;
  };
  // The addresses img/a.png and img_a.png differ but both map to the local name img_a.png, so the
  // second should be stored as img_a_2.png, the very name the planted link occupies.
  doc.Parse(u"<html><head><link rel=stylesheet href='/css/main.css?v=2'><link rel=alternate href='x.css'>"
            u"</head><body><img src='img/a.png'><img src='img/a.png'><img src='img_a.png'>"
            u"<img src='missing.png'><img src='data:image/png;base64,AAAA'></body></html>");
  const String file = dir.Sub("report.html");
  // A link planted where a copy goes is not followed.
  ASSERT_EQ(mkdir((dir.Path + "/report.html.files").c_str(), 0755), 0);
  // The link's target does not exist, so a write that went through the link would create it. That
  // makes the later check for the victim file meaningful.
  ASSERT_EQ(symlink((dir.Path + "/victim").c_str(), (dir.Path + "/report.html.files/img_a_2.png").c_str()), 0);
  doc.SavetoLocalFile(file, THtDocument::heUTF8);
  std::string saved = dir.Read("report.html");
  EXPECT_NE(saved.find("href=\"report.html.files/css_main.css\""), std::string::npos) << saved;
  // The sheet is written in the encoding of the save, here UTF-8 with its mark, and not as the
  // plain text the host returned.
  EXPECT_EQ(dir.Read("report.html.files/css_main.css"), "\xEF\xBB\xBFp{color:red}");
  // Only the stylesheet link is copied; the alternate link keeps its address.
  EXPECT_NE(saved.find("href=\"x.css\""), std::string::npos);
  // One copy per picture; a second picture of the same local name gets a number.
  EXPECT_NE(saved.find("src=\"report.html.files/img_a.png\"/><img src=\"report.html.files/img_a.png\""),
            std::string::npos)
      << saved;
  EXPECT_EQ(dir.Read("report.html.files/img_a.png").size(), png.size());
  // The three requests are img/a.png once although it is used twice, img_a.png, and missing.png.
  // The data URL carries its own bytes and asks for nothing.
  EXPECT_EQ(asked, 3);
  struct stat st;
  EXPECT_NE(lstat((dir.Path + "/victim").c_str(), &st), 0);
  // Empty bytes from the host mean there is nothing to copy, so the reference stays as it was
  // instead of pointing to a file that does not exist.
  EXPECT_NE(saved.find("src=\"missing.png\""), std::string::npos);
  EXPECT_NE(saved.find("src=\"data:image/png;base64,AAAA\""), std::string::npos);
  // The document shown keeps its own references.
  EXPECT_EQ(doc.FindNode(u"img")->GetAttribute(u"src"), u"img/a.png");
}

TEST(Saving, LocalCopiesReadOnlyThroughTheResolver) {
  TTempDir dir;
  rtl::ForceDirectories(dir.Sub("doc"));
  // This file really exists one level above the page, so its absence from the copy comes from the
  // resolver's refusal and not from a missing file.
  rtl::WriteAllBytes(dir.Sub("secret.css"), TBytes{'s'});
  rtl::WriteAllBytes(dir.Sub("doc/ok.css"), TBytes{'o', 'k'});
  const std::string page =
      "<html><head><link rel=stylesheet href='ok.css'><link rel=stylesheet href='../secret.css'></head>"
      "<body></body></html>";
  rtl::WriteAllBytes(dir.Sub("doc/page.html"), page.data(), page.size());
  THtDocument doc;
  // Loading from a file, unlike Parse, gives the document a folder against which its references
  // resolve. No OnGetUrl is set, so the sheets have to come from disk.
  doc.LoadfromFile(dir.Sub("doc/page.html"));
  // The folder "out" does not exist yet; the save has to create it.
  doc.SavetoLocalFile(dir.Sub("out/copy.html"), THtDocument::heUTF8);
  EXPECT_EQ(dir.Read("out/copy.html.files/ok.css"), "\xEF\xBB\xBFok");
  // Both spellings a local name could take are checked: with only the slash replaced, and with the
  // dots replaced as well.
  EXPECT_FALSE(rtl::FileExists(dir.Sub("out/copy.html.files/.._secret.css")));
  EXPECT_FALSE(rtl::FileExists(dir.Sub("out/copy.html.files/___secret.css")));
  EXPECT_NE(dir.Read("out/copy.html").find("href=\"../secret.css\""), std::string::npos);
}

}  // namespace
