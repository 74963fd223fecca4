// The DOCX document: the load in HTML and text-only mode, the body walk and its bounds, the
// measure and width conversions, and every corpus package through the registry.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_document.h"
#include "formats/word/docx_runs.h"
#include "rtl/numbers.h"
#include "office/office_exceptions.h"
#include "rtl/files.h"
#include "rtl/zip_file.h"

using namespace qv;

// Checks TDOCXDocument from three sides: small packages loaded through docxfix, a node tree and
// conversion helpers used without any load, and real files converted through the registry. The
// small cases compare the whole output, so they also fix line ends and class names. The registry
// cases need StartEngine before the first ConvertFile. The corpus case compares the two modes with
// each other, since it has no stored results to compare with.
TEST(DOCXDocument, PartsAreTheDocumentItself) {
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML("")));
  EXPECT_EQ(d->PartCount(), 0);
  // The index is not checked against the count: even with a count of 0, any part asked for is the
  // document.
  EXPECT_EQ(d->Parts(5), d.get());
  EXPECT_TRUE(d->CanExtractText());
  EXPECT_FALSE(d->FixedLayout());
}

TEST(DOCXDocument, TextModeGivesBodyThenCommentsWithoutMarkup) {
  const std::string body =
      "<w:p><w:r><w:t>Hello &lt;b&gt;</w:t></w:r><w:r><w:t xml:space=\"preserve\"> world</w:t></w:r></w:p>"
      "<w:p/>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:instrText>PAGE</w:instrText><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const std::string comments =
      "<w:comments" + docxfix::kNS + "><w:comment w:id=\"0\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:comment></w:comments>";
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(body), {{"word/comments.xml", comments, true}}), true);
  // Entities come out decoded, the field instruction PAGE is left out, and the empty paragraph
  // adds a line end of its own. The comment text follows the body.
  EXPECT_EQ(d->AsText(nullptr), u"Hello <b> world\r\n\r\ncell\r\n\r\nnote\r\n");
  EXPECT_EQ(d->GetCSS(), u"");
}

TEST(DOCXDocument, TextModeNeedsTheMainPart) {
  // The same package loads in HTML mode, where the next test gets an empty body. Only text-only
  // mode raises for it.
  EXPECT_THROW(docxfix::Load(docxfix::Package(""), true), EZipException);
}

TEST(DOCXDocument, PackageWithoutMainPartIsAnEmptyBody) {
  auto d = docxfix::Load(docxfix::Package(""));
  EXPECT_EQ(d->AsHTML(), u"<div class=\"docbody part\">\n</div>");
}

TEST(DOCXDocument, UnreadableCoreDateIsSkipped) {
  const std::string core =
      "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"d\" xmlns:dcterms=\"t\"><dc:title>T</dc:title>"
      "<dcterms:created>yesterday</dcterms:created><dcterms:modified>2020-02-03T04:05:06Z</dcterms:modified></cp:coreProperties>";
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), {{"docProps/core.xml", core, false}}));
  EXPECT_EQ(d->FTitle, u"T");
  // A date that cannot be read leaves the field at 0 and does not stop the load: the modified date
  // after it is still taken.
  EXPECT_EQ(d->FCreated, 0);
  // Dates count days from 30 December 1899, so 3 February 2020 is 43864 and 04:05:06 adds 14706 /
  // 86400. The time marked Z is kept without a shift to local time.
  EXPECT_NEAR(d->FModified, 43864.0 + (4 * 3600 + 5 * 60 + 6) / 86400.0, 1e-6);
  EXPECT_EQ(d->AsHTML(), u"<div class=\"docbody part\">\n<div class=\"docpara \">x</div></div>");
}

TEST(DOCXDocument, BodyWalkWritesAtMostMaxItemsPlusOneChildren) {
  RegisterDOCXNodeClasses();
  TDOCXDocument d;
  // The bound lets one child more than its value through: with 2, the runs 0, 1 and 2 of the six
  // are written.
  d.FMaxElements = 2;
  auto root = THtXMLNode::CreateWithTag(u"<w:document/>", &d, &TDOCXRootNode::ClassRef);
  for (int i = 0; i < 6; ++i) {
    auto* r = static_cast<THtXMLNode*>(root->AddChild(&TDOCXRNode::ClassRef));
    r->SetTag(u"w:r");
    auto* t = static_cast<THtXMLNode*>(r->AddChild(&TDOCXTNode::ClassRef));
    t->SetTag(u"w:t");
    t->SetContent(rtl::IntToStr(i));
  }
  d.WriteBody(root.get());
  EXPECT_EQ(d.AsHTML(), u"012");
}

TEST(DOCXDocument, NextTableIdCounts) {
  TDOCXDocument d;
  // Ids start at 1 and each call uses one up, so code that needs the same id twice has to keep it.
  EXPECT_EQ(d.NextTableId(), 1);
  EXPECT_EQ(d.NextTableId(), 2);
  EXPECT_EQ(d.NextTableId(), 3);
}

TEST(DOCXDocument, MeasuresAndWidths) {
  // Points are rounded to a whole number before the factor of 20, with halves going to the even
  // neighbour: 10.5 becomes 10 and gives 200, 11.5 becomes 12 and gives 240.
  EXPECT_EQ(TwipsValue(u"10.5pt"), 200);
  EXPECT_EQ(TwipsValue(u"11.5pt"), 240);
  EXPECT_EQ(TwipsValue(u"720"), 720);
  EXPECT_EQ(TwipsValue(u"-90"), -90);
  // Without a unit only whole numbers count; a fraction gives 0 and is not truncated to 12.
  EXPECT_EQ(TwipsValue(u"12.5"), 0);
  EXPECT_EQ(TwipsValue(u""), 0);
  // The last argument allows negative results. Without it -90 is cut to 0, with it -90 / 20 gives
  // -4.5.
  EXPECT_EQ(TwipsToStr(u"-90", 20, false), u"0");
  EXPECT_EQ(TwipsToStr(u"-90", 20, true), u"-4.5");
  EXPECT_EQ(TwipsToStr(u"250", 20, false), u"12.5");
  struct {
    const char16_t *XML, *CSS;
  } widths[] = {{u"<w:tcW w:w=\"2500\" w:type=\"pct\"/>", u"50%"},
                {u"<w:tcW w:w=\"1440\" w:type=\"dxa\"/>", u"72pt"},
                {u"<w:tcW w:w=\"1440\" w:type=\"auto\"/>", u""},
                {u"<w:tcW w:w=\"1440\"/>", u""},
                {u"<w:tcW w:w=\"0\" w:type=\"nil\"/>", u"0"},
                {u"<w:tcW w:w=\"12pt\" w:type=\"pct\"/>", u"12pt"}};
  for (const auto& w : widths) {
    THtXMLNode n{String(w.XML)};
    EXPECT_EQ(WidthCSS(&n), w.CSS) << rtl::UTF16ToUTF8(w.XML);
  }
  THtXMLNode auto_{String(u"<w:color w:val=\"auto\"/>")}, red{String(u"<w:color w:val=\"FF0000\"/>")};
  EXPECT_EQ(DOCXColor(&auto_), u"black");
  EXPECT_EQ(DOCXColor(&red), u"#ff0000");
}

TEST(DOCXDocument, RegistryConvertsDOCX) {
  const std::string zip = docxfix::Package(docxfix::DocumentXML("<w:p><w:r><w:t>via registry</w:t></w:r></w:p>"));
  const std::string path = ::testing::TempDir() + "docx_registry.docx";
  rtl::WriteAllBytes(rtl::UTF8ToUTF16(path), TBytes(zip.begin(), zip.end()));
  StartEngine();
  // The HTML is only searched, because a converted file holds more than its body. The text is
  // compared whole.
  EXPECT_NE(ConvertFile(rtl::UTF8ToUTF16(path)).find(u"via registry"), String::npos);
  EXPECT_EQ(ConvertFileToText(rtl::UTF8ToUTF16(path)), u"via registry\r\n");
}

// Every corpus package converts in both modes; the password one only with its password.
TEST(DOCXDocument, CorpusPackagesConvert) {
  const auto folder = docxfix::CorpusFolder();
  // The skip leaves the test at once, so a machine without the corpus does not reach the file
  // count at the end.
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(folder)) {
    if (f.path().extension() != ".docx") continue;
    ++files;
    const String name = rtl::UTF8ToUTF16(f.path().string());
    const bool encrypted = f.path().filename().string().find("password") != std::string::npos;
    TConvertOptions options;
    if (encrypted) {
      // The call without options has to raise first. Only then is the callback set, which fills in
      // the password and returns true.
      EXPECT_THROW(ConvertFile(name), rtl::Exception) << f.path();
      options.OnPassword = [](TObject*, String& P) {
        P = u"pass";
        return true;
      };
    }
    // Declared outside the assertions because both values are needed afterwards. A package that
    // raises ends the whole test, not just its own turn.
    String html, text;
    ASSERT_NO_THROW(html = ConvertFile(name, options)) << f.path();
    ASSERT_NO_THROW(text = ConvertFileToText(name, options)) << f.path();
    EXPECT_NE(html.find(u"<div class=\"docbody part\">"), String::npos) << f.path();
    // The first word of the text stands in the HTML's text too.
    String visible;
    // Keeps only what stands between tags, so a word that occurs just in an attribute or tag name
    // does not count as found.
    bool inTag = false;
    for (Char c : html) {
      if (c == u'<') {
        inTag = true;
      } else if (c == u'>') {
        inTag = false;
      } else if (!inTag) {
        visible += c;
      }
    }
    size_t b = 0;
    while (b < text.size() && !(text[b] >= u'A' && text[b] <= u'z')) ++b;
    // In "12 Report 3" b stops at 3 and e at 9, which gives "Report".
    size_t e = b;
    while (e < text.size() && text[e] >= u'A' && text[e] <= u'z') ++e;
    // A text without such a word leaves b equal to e, and there is nothing to look for.
    if (e > b) {
      EXPECT_NE(visible.find(text.substr(b, e - b)), String::npos) << f.path();
    }
  }
  // A folder that exists but holds no .docx file would otherwise pass without converting anything.
  EXPECT_GT(files, 0);
}
