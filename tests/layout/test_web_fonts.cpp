// Web fonts of a document: @font-face rules with data: sources load through the font service
// under generated names, and the families of the styles resolve to those names; without a
// service, or with data the service cannot read, the family falls back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "canvas/canvas.h"
#include "css/css_style_sheet.h"
#include "fonts/font_service.h"
#include "foundation/checksums.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

std::string FontDataURL() {
  std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.empty()) return "";
  return "data:font/ttf;base64," + rtl::UTF16ToUTF8(EncodeBase64NoBreaks(TBytes(b.begin(), b.end())));
}

// The family the paragraph's text resolves to, with Src as the source of family "Doc Face".
String ResolvedFamily(const std::string& Src) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16("<html><head><style>@font-face{font-family:'Doc Face';src:url(" + Src +
                             ") format('truetype')} p{font-family:'Doc Face',serif}</style></head><body><p>x</p></body></html>"));
  doc.CalcSize(400, 300);
  TElement* p = nullptr;
  for (THtNode* n = doc.NextNode(); n && !p; n = n->NextNode())
    if (n->FTag == u"p") p = AsElement(n);
  if (!p || !p->Style()) return u"?";
  return p->Style()->FontFamily();
}

class WebFontTest : public ::testing::Test {
 protected:
  void TearDown() override { StartFontService(); }
};

TEST_F(WebFontTest, DataFontsLoadUnderGeneratedNames) {
  std::string url = FontDataURL();
  if (url.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  StartFontService();
  String a = ResolvedFamily(url), b = ResolvedFamily(url);
  ASSERT_EQ(a.size(), 23u) << rtl::UTF16ToUTF8(a);
  EXPECT_EQ(a[0], u'F');
  EXPECT_NE(a, b);  // every document its own name
  // Not a font, not base64, or no data at all: the next family of the list.
  for (const char* bad : {"data:font/ttf;base64,AAAAAAAA", "data:font/ttf,plain", "data:font/ttf;base64,"})
    EXPECT_NE(ResolvedFamily(bad).size(), 23u) << bad;
}

TEST_F(WebFontTest, WithoutAServiceDataFontsAreSkipped) {
  std::string url = FontDataURL();
  if (url.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  IHtFontServiceRef saved = THtCanvas::FontService();
  THtCanvas::RegisterFontService(nullptr);
  EXPECT_NE(ResolvedFamily(url).size(), 23u);
  THtCanvas::RegisterFontService(saved);
}

}  // namespace

namespace {

// A document file in a temporary folder with the system font copied beside it as fonts/doc.ttf.
class FileFontTest : public ::testing::Test {
 protected:
  std::string Dir;
  void SetUp() override {
    std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    Font.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Dir = ::testing::TempDir() + "qv_web_fonts_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir + "/doc/fonts");
    std::ofstream(Dir + "/doc/fonts/doc.ttf", std::ios::binary) << Font;
    std::ofstream(Dir + "/outside.ttf", std::ios::binary) << Font;
    StartFontService();
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Font;
  String Resolved(const std::string& Src) {
    std::string file = Dir + "/doc/page.html";
    std::ofstream(file) << "<html><head><style>@font-face{font-family:'Doc Face';src:url('" << Src
                        << "') format('truetype')} p{font-family:'Doc Face',serif}</style></head>"
                           "<body><p>x</p></body></html>";
    THtDocument doc;
    doc.LoadfromFile(rtl::UTF8ToUTF16(file));
    doc.CalcSize(400, 300);
    for (THtNode* n = doc.NextNode(); n; n = n->NextNode())
      if (n->FTag == u"p") return AsElement(n)->Style()->FontFamily();
    return u"?";
  }
};

TEST_F(FileFontTest, FilesInsideTheDocumentsFolderOnly) {
  if (Font.empty()) GTEST_SKIP() << "DejaVu Sans not installed";
  EXPECT_EQ(Resolved("fonts/doc.ttf").size(), 23u);
  EXPECT_EQ(Resolved("fonts/../fonts/doc.ttf").size(), 23u);
  for (const std::string& refused :
       {std::string("../outside.ttf"), std::string("fonts/%2e%2e/../outside.ttf"), Dir + "/outside.ttf",
        "file://" + Dir + "/outside.ttf", std::string("http://example.invalid/doc.ttf"), std::string("fonts/none.ttf")})
    EXPECT_NE(Resolved(refused).size(), 23u) << refused;
}

}  // namespace
