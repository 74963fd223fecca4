// DOCX fields, links and marks: complex fields (links with tips and bookmarks, page numbers,
// dates, nesting), form text, hyperlinks, breaks, bookmarks, comment tooltips and charts.
#include <gtest/gtest.h>

#include "docx_fixture.h"
#include "formats/word/docx_fields.h"
#include "rtl/format_settings.h"

using namespace qv;

namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// The body without the zero-width fillers of runs that hold no text (the field characters').
String Body(const std::string& Inner) {
  String html = docxfix::BodyHTML(Inner);
  for (size_t at = html.find(u"&#8203;"); at != String::npos; at = html.find(u"&#8203;", at)) html.erase(at, 7);
  return html;
}

// A complex field in one paragraph: begin, the instruction, separate, the result runs, end.
std::string Field(const std::string& Instruction, const std::string& Result) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + Instruction +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + Result + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string TextRun(const std::string& Text) { return "<w:r><w:t>" + Text + "</w:t></w:r>"; }

std::string Para(const std::string& Inner, const std::string& Props = std::string()) {
  return "<w:p>" + (Props.empty() ? std::string() : "<w:pPr>" + Props + "</w:pPr>") + Inner + "</w:p>";
}

size_t Occurrences(const String& S, const String& Part) {
  size_t n = 0;
  for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
  return n;
}

const std::string kRelsNS = " xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";

}  // namespace

TEST(DOCXFields, HyperlinkFieldsAndTheirTargets) {
  struct {
    const char *Instruction, *Open;
  } cases[] = {
      // The tip of \o is the title; the result runs stand inside the link.
      {" HYPERLINK \"http://example.com/page.html\" \\o \"Tip &amp; more\" ", "<a href=\"http://example.com/page.html\" title=\"Tip &amp; more\">"},
      // \l links to a bookmark, after a target to the target's fragment.
      {"HYPERLINK \\l \"Anchor\"", "<a href=\"#Anchor\" title=\"\">"},
      {"HYPERLINK \"https://a.example/b\" \\l \"x y\" \\t \"_blank\" \\n", "<a href=\"https://a.example/b#x y\" title=\"\">"},
      {"HYPERLINK mailto:someone@example.com", "<a href=\"mailto:someone@example.com\" title=\"\">"},
      // A target without its closing quote keeps the rest.
      {"HYPERLINK \"http://x.example/open", "<a href=\"http://x.example/open\" title=\"\">"},
      // Scripts, local files and data give no target; a quote cannot leave the attribute.
      {"HYPERLINK \"javascript:alert(1)\"", "<a href=\"#\" title=\"\">"},
      {"HYPERLINK \"file:///etc/passwd\"", "<a href=\"#\" title=\"\">"},
      {"HYPERLINK \"data:text/html,x\"", "<a href=\"#\" title=\"\">"},
      {"HYPERLINK \\l \"a&lt;b&amp;c\"", "<a href=\"#a&lt;b&amp;c\" title=\"\">"},
      // A stray quote ends the bookmark; what follows is no target.
      {"HYPERLINK \\l \"a&quot;&gt;&lt;b\"", "<a href=\"#\" title=\"\">"},
  };
  for (const auto& c : cases) {
    const String html = Body(Para(Field(c.Instruction, TextRun("link text"))));
    const String open = rtl::UTF8ToUTF16(c.Open);
    const size_t at = html.find(open);
    ASSERT_NE(at, String::npos) << c.Instruction << "\n" << U8(html);
    const size_t text = html.find(u"link text", at);
    const size_t close = html.find(u"</a>", at);
    EXPECT_TRUE(text != String::npos && close != String::npos && text < close) << U8(html);
    EXPECT_EQ(Occurrences(html, u"<a "), 1u);
    EXPECT_EQ(Occurrences(html, u"</a>"), 1u);
  }
  EXPECT_EQ(SafeHyperlinkHref(u"HTTP://X"), u"HTTP://X");
  EXPECT_EQ(SafeHyperlinkHref(u"page.html"), u"#");
  EXPECT_EQ(SafeHyperlinkHref(u"#top"), u"#top");
}

TEST(DOCXFields, PageNumbersDatesAndFormText) {
  // Page number and count: the engine's spans, never their stored results; a page reference
  // keeps its result.
  EXPECT_EQ(Body(Para(Field(" PAGE ", TextRun("7")))), u"<div class=\"docpara \"><span class=\"pagenum\"/></div>");
  EXPECT_EQ(Body(Para(Field("NUMPAGES \\* Arabic", TextRun("9")))), u"<div class=\"docpara \"><span class=\"pagecount\"/></div>");
  EXPECT_EQ(Body(Para(Field("PAGEREF _Toc1 \\h", TextRun("3")))), u"<div class=\"docpara \">3</div>");
  // A date keeps its stored result; without one it shows today's date.
  EXPECT_EQ(Body(Para(Field("DATE \\@ \"d.M.yyyy\"", TextRun("1.2.2020")))), u"<div class=\"docpara \">1.2.2020</div>");
  const String before = rtl::FormatDateTime(rtl::DefaultFormatSettings().ShortDateFormat, rtl::Now(), rtl::DefaultFormatSettings());
  const String today = Body(Para(Field("DATE", std::string())));
  const String after = rtl::FormatDateTime(rtl::DefaultFormatSettings().ShortDateFormat, rtl::Now(), rtl::DefaultFormatSettings());
  EXPECT_TRUE(today == u"<div class=\"docpara \">" + before + u"</div>" || today == u"<div class=\"docpara \">" + after + u"</div>") << U8(today);
  // A form text field shows its default text, escaped.
  const String form = Body(Para(
      "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:textInput><w:default w:val=\"a&lt;b\"/></w:textInput></w:ffData></w:fldChar></w:r>"
      "<w:r><w:instrText>FORMTEXT</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
      TextRun("stored") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
  EXPECT_NE(form.find(u"a&lt;b"), String::npos) << U8(form);
  EXPECT_EQ(form.find(u"stored"), String::npos) << U8(form);
}

TEST(DOCXFields, ContentsLinesAreClosedLinksAroundTheirPageReferences) {
  // A contents field holding, per line, a HYPERLINK field that holds a PAGEREF field.
  auto line = [](const std::string& Anchor, const std::string& Text, const std::string& Page) {
    return Para(Field("HYPERLINK \\l \"" + Anchor + "\"", TextRun(Text) + Field("PAGEREF " + Anchor + " \\h", TextRun(Page))), "<w:pStyle w:val=\"TOC1\"/>");
  };
  const std::string first = Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TOC \\o \"1-3\" \\h</w:instrText></w:r>"
                                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
  const std::string last = Para("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  const String html = Body(first + line("_Toc1", "One", "1") + line("_Toc2", "Two", "5") + last + Para(TextRun("after")));
  EXPECT_EQ(Occurrences(html, u"<a href=\"#_Toc1\" title=\"\">One5"), 0u);
  EXPECT_NE(html.find(u"<a href=\"#_Toc1\" title=\"\">One1</a>"), String::npos) << U8(html);
  EXPECT_NE(html.find(u"<a href=\"#_Toc2\" title=\"\">Two5</a>"), String::npos) << U8(html);
  EXPECT_EQ(Occurrences(html, u"<a "), 2u);
  EXPECT_EQ(Occurrences(html, u"</a>"), 2u);
  EXPECT_NE(html.find(u">after</div>"), String::npos);
}

TEST(DOCXFields, DeeplyNestedFieldsStayBalanced) {
  std::string body;
  for (int i = 0; i < 1000; ++i)
    body += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"http://e.example/" + std::to_string(i) +
            "\"</w:instrText></w:r>";
  body += TextRun("deep");
  for (int i = 0; i < 1000; ++i) body += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  // An end without a begin writes nothing.
  body += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(Para(body) + Para(Field("PAGE", TextRun("2"))))));
  const String html = d->AsHTML();
  EXPECT_EQ(Occurrences(html, u"<a "), size_t(MaxFieldNesting));
  EXPECT_EQ(Occurrences(html, u"</a>"), size_t(MaxFieldNesting));
  // The ignored begins took neither instructions nor the stack: the innermost kept link is
  // the 64th, and the field after the nest is a page number again.
  EXPECT_NE(html.find(u"http://e.example/63\""), String::npos);
  EXPECT_EQ(html.find(u"http://e.example/64\""), String::npos);
  EXPECT_NE(html.find(u"<span class=\"pagenum\"/>"), String::npos) << U8(html.substr(html.size() - 200));
  EXPECT_TRUE(d->FFieldStack.empty());
}

TEST(DOCXFields, HyperlinksBreaksAndBookmarks) {
  struct {
    const char *Body, *HTML;
  } cases[] = {
      {"<w:hyperlink w:anchor=\"sec&quot;2\"><w:r><w:t>go</w:t></w:r></w:hyperlink>", "<a href=\"#sec&quot;2\">go</a>"},
      // A link by relationship alone is its text.
      {"<w:hyperlink r:id=\"rId9\"><w:r><w:t>go</w:t></w:r></w:hyperlink>", "go"},
      {"<w:r><w:br w:type=\"column\"/></w:r>", "<br/>"},
      {"<w:r><w:br/></w:r>", "<br/>"},
      {"<w:r><w:cr/></w:r>", "<br/>"},
      {"<w:r><w:br w:type=\"page\"/></w:r>", "<div style=\"page-break-before: always;\"></div>"},
      {"<w:bookmarkStart w:id=\"1\" w:name=\"_Toc&lt;1\"/><w:r><w:t>x</w:t></w:r>",
       "<a class=\"bookmark\" id=\"_Toc&lt;1\" _toc_id=\"_Toc&lt;1\"></a>x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Body(Para(c.Body)), u"<div class=\"docpara \">" + rtl::UTF8ToUTF16(c.HTML) + u"</div>") << c.Body;
  RegisterDOCXNodeClasses();
  auto t = THtXMLNode::CreateWithTag(u"<w:body><w:p><w:bookmarkStart w:id=\"4\" w:name=\"b\"/><w:r><w:t>one</w:t><w:br/><w:t>two</w:t></w:r>"
                                     u"<w:bookmarkEnd w:id=\"3\"/><w:r><w:t>!</w:t></w:r><w:bookmarkEnd w:id=\"4\"/><w:r><w:t>out</w:t></w:r></w:p></w:body>",
                                     nullptr, &TDOCXRootNode::ClassRef);
  auto* mark = dynamic_cast<TDOCXBookmarkNode*>(t->GetNode(0)->GetNode(0));
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->Text(), u"one\ntwo!");
}

TEST(DOCXFields, CommentRangesGiveTheirRunsATooltip) {
  const std::string comments = "<?xml version=\"1.0\"?><w:comments" + docxfix::kNS +
                               "><w:comment w:id=\"7\"><w:p><w:r><w:t>Check \"this\"</w:t></w:r></w:p></w:comment>"
                               "<w:comment w:id=\"8\"><w:p><w:r><w:t>other</w:t></w:r></w:p></w:comment></w:comments>";
  const std::string body = Para("<w:commentRangeStart w:id=\"7\"/>" + TextRun("inside") + "<w:commentRangeEnd w:id=\"7\"/>" + TextRun("outside") +
                                "<w:commentRangeStart w:id=\"99\"/>" + TextRun("unknown") + "<w:commentRangeEnd w:id=\"99\"/>");
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(body), {{"word/comments.xml", comments, true}}));
  const String html = d->AsHTML();
  EXPECT_NE(html.find(u"<abbr title=\"Check &quot;this&quot;\">inside</abbr>outsideunknown</div>"), String::npos) << U8(html);
}

namespace {

// A document whose chart writer reports what it was asked for.
class TChartRecorder : public TDOCXDocument {
 public:
  String ChartAsHTML(THtXMLNode* ChartSpace, int32_t Width, int32_t Height) override {
    Calls.push_back(ChartSpace ? ChartSpace->Tag() : u"(none)");
    Sizes.push_back({Width, Height});
    return u"<chart/>";
  }
  std::vector<String> Calls;
  std::vector<std::pair<int32_t, int32_t>> Sizes;
};

}  // namespace

TEST(DOCXFields, ChartsAreLaidOutAt640By480AndStayOutOfTheCatalogue) {
  const std::string rels = "<?xml version=\"1.0\"?><Relationships" + kRelsNS +
                           "><Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
                           "Target=\"charts/chart1.xml\"/></Relationships>";
  const std::string chart = "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
  const std::string body = Para("<w:r><w:drawing><wp:inline><wp:extent cx=\"2857500\" cy=\"1905000\"/><a:graphic><a:graphicData>"
                                "<c:chart r:id=\"rId5\"/><c:chart r:id=\"rId404\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
  StartEngine();
  TChartRecorder d;
  const std::string zip = docxfix::Package(docxfix::DocumentXML(body),
                                           {{"word/_rels/document.xml.rels", rels, true}, {"word/charts/chart1.xml", chart, true}});
  d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
  // The chart with a relationship is asked for once, at 640 x 480; the one without none.
  EXPECT_EQ(d.Sizes, (std::vector<std::pair<int32_t, int32_t>>{{640, 480}}));
  EXPECT_EQ(d.Calls, std::vector<String>{u"c:chartSpace"});
  EXPECT_NE(d.AsHTML().find(u"<chart/>"), String::npos);
  EXPECT_FALSE(d.FPartCatalog->ContainsKey(u"word/charts/chart1.xml"));
  EXPECT_TRUE(d.FPartCatalog->ContainsKey(u"word/document.xml"));
}
