// Web fonts of a document: @font-face rules with data: sources load through the font service
// under generated names, and the families of the styles resolve to those names; without a
// service, or with data the service cannot read, the family falls back.
#include <gtest/gtest.h>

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
