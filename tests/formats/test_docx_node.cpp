// The DOCX node tree: classes from the tag map, the root parse with its limits and errors, the
// structured document tag and the alternate content.
#include <gtest/gtest.h>

#include <string>

#include "docx_fixture.h"
#include "formats/word/docx_node.h"
#include "formats/word/docx_paragraph.h"
#include "formats/word/docx_runs.h"
#include "markup/node_list.h"
#include "office/office_exceptions.h"

using namespace qv;

namespace {

// Checks the DOCX node tree at two levels: Tree parses bare XML into nodes without a package, and
// other tests load whole packages to check the limits set on a document. HTMLOf writes a parsed
// tree as HTML, so a test can compare markup in with markup out. Node classes are registered ahead
// of each parse, because the parser picks the class of a node from its tag. Limits are set on the
// document before it loads, since they act while the parts are parsed.
std::unique_ptr<THtXMLNode> Tree(const String& XML, void* Doc = nullptr) {
  RegisterDOCXNodeClasses();
  return THtXMLNode::CreateWithTag(XML, Doc, &TDOCXRootNode::ClassRef);
}

// N must be a TDOCXNode, as the result of the cast is used unchecked.
String HTMLOf(THtXMLNode* N) {
  TFastString out(256);
  dynamic_cast<TDOCXNode*>(N)->AsHTML(out);
  return out.AsString();
}

}  // namespace

TEST(DOCXNodeTree, TagMapIgnoresLetterCaseAndLeavesPropertiesPlain) {
  // The upper-case w:R, w:T and w:SDT must get the same classes as their lower-case forms. w:pPr
  // and m:oMathPara have no class of their own here and become plain TDOCXNode.
  auto t = Tree(u"<w:document><w:body><w:p><w:pPr/><w:R><w:T>x</w:T></w:R><m:oMathPara/><w:SDT/></w:p></w:body></w:document>");
  THtXMLNode* body = t->GetNode(0);
  EXPECT_EQ(body->ClassType(), &TDOCXRootNode::ClassRef);
  THtXMLNode* p = body->GetNode(0);
  EXPECT_EQ(p->GetNode(0)->ClassType(), &TDOCXNode::ClassRef);  // w:pPr
  EXPECT_EQ(p->GetNode(1)->ClassType(), &TDOCXRNode::ClassRef);
  EXPECT_EQ(p->GetNode(1)->GetNode(0)->ClassType(), &TDOCXTNode::ClassRef);
  EXPECT_EQ(p->GetNode(2)->ClassType(), &TDOCXNode::ClassRef);  // m:oMathPara
  EXPECT_EQ(p->GetNode(3)->ClassType(), &TDOCXSDTNode::ClassRef);
}

TEST(DOCXNodeTree, MismatchedClosingTagIsTheTagOrderError) {
  try {
    Tree(u"<w:document><w:body><w:p></w:body></w:document>");
    // FAIL returns from the test rather than throwing, so the handler below doesn't catch it and
    // the second case isn't run.
    FAIL() << "no exception";
  } catch (const EHtXML& e) {
    EXPECT_NE(std::string(e.what()).find("Tag order error: /w:p expected, /w:body found"), std::string::npos) << e.what();
  }
  try {
    Tree(u"<w:document><w:body></w:p></w:document>");
    FAIL() << "no exception";
  } catch (const EHtXML& e) {
    EXPECT_STREQ(e.what(), "Tag order error: /w:body expected, /w:p found at position 0");
  }
}

TEST(DOCXNodeTree, NestingBeyondTheBoundIsRefused) {
  std::u16string deep = u"<w:document><w:body>";
  for (int i = 0; i < 1100; ++i) deep += u"<mc:AlternateContent>";
  EXPECT_THROW(Tree(deep), EHtXML);
  // Within the bound the tree is walked without trouble.
  std::u16string ok = u"<w:document><w:body>";
  // Each round adds two levels, so with w:document, w:body, w:r and w:t the tree is 1,004 elements
  // deep, against 1,102 in the refused text.
  for (int i = 0; i < 500; ++i) ok += u"<mc:AlternateContent><mc:Fallback>";
  ok += u"<w:r><w:t>deep</w:t></w:r>";
  for (int i = 0; i < 500; ++i) ok += u"</mc:Fallback></mc:AlternateContent>";
  ok += u"</w:body></w:document>";
  auto t = Tree(ok);
  EXPECT_EQ(HTMLOf(t.get()), u"deep");
}

TEST(DOCXNodeTree, SDTWritesItsIdAndTagEscaped) {
  // A missing id still writes an empty sd-id, while a missing tag leaves sd-tag out. In the last
  // case the parser decodes the entities and the writer must encode them again, or the quote would
  // end the attribute. That case has no w:sdtContent, which gives an empty div.
  struct {
    const char16_t *XML, *HTML;
  } cases[] = {
      {u"<w:sdt><w:sdtContent><w:r><w:t>a</w:t></w:r></w:sdtContent></w:sdt>", u"<div class=\"sdt\" sd-id=\"\">a</div>"},
      {u"<w:sdt><w:sdtPr><w:id w:val=\"7\"/><w:tag w:val=\"k\"/></w:sdtPr><w:sdtContent><w:r><w:t>b</w:t></w:r></w:sdtContent></w:sdt>",
       u"<div class=\"sdt\" sd-id=\"7\" sd-tag=\"k\">b</div>"},
      {u"<w:sdt><w:sdtPr><w:id w:val=\"1&quot;&gt;&lt;x\"/><w:tag w:val=\"&quot; onclick=&quot;y\"/></w:sdtPr></w:sdt>",
       u"<div class=\"sdt\" sd-id=\"1&quot;&gt;&lt;x\" sd-tag=\"&quot; onclick=&quot;y\"></div>"},
  };
  for (const auto& c : cases) {
    auto t = Tree(String(u"<w:document><w:body>") + c.XML + u"</w:body></w:document>");
    EXPECT_EQ(HTMLOf(t.get()), c.HTML) << rtl::UTF16ToUTF8(c.XML);
  }
}

TEST(DOCXNodeTree, AlternateContentChoosesChoiceOrFallback) {
  // A Choice requiring wps or wpg wins over the Fallback; one requiring wp14 loses to it, yet is
  // still used when there is no Fallback. With neither element the children are written directly.
  struct {
    const char16_t *XML, *HTML;
  } cases[] = {
      {u"<mc:Choice Requires=\"wps\"><w:r><w:t>C</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>F</w:t></w:r></mc:Fallback>", u"C"},
      {u"<mc:Choice Requires=\"wpg\"><w:r><w:t>C</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>F</w:t></w:r></mc:Fallback>", u"C"},
      {u"<mc:Choice Requires=\"wp14\"><w:r><w:t>C</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>F</w:t></w:r></mc:Fallback>", u"F"},
      {u"<mc:Choice Requires=\"wp14\"><w:r><w:t>C</w:t></w:r></mc:Choice>", u"C"},
      {u"<w:r><w:t>N</w:t></w:r>", u"N"},
  };
  for (const auto& c : cases) {
    auto t = Tree(String(u"<w:document><w:body><mc:AlternateContent>") + c.XML + u"</mc:AlternateContent></w:body></w:document>");
    EXPECT_EQ(HTMLOf(t.get()), c.HTML) << rtl::UTF16ToUTF8(c.XML);
  }
}

TEST(DOCXNodeTree, MaxPartsOneStopsAfterTheFirstSection) {
  const std::string body =
      "<w:p><w:r><w:t>one</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>two</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>three</w:t></w:r></w:p><w:sectPr/>";
  const std::string zip = docxfix::Package(docxfix::DocumentXML(body));
  StartEngine();
  // The second value is the largest int32_t, which here stands for no limit.
  for (int32_t maxParts : {1, 2147483647}) {
    TDOCXDocument d;
    d.FMaxPages = maxParts;
    d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
    THtXMLNode* b = d.Body();
    ASSERT_NE(b, nullptr);
    // The first section ends with the paragraph that carries w:sectPr, so a limit of 1 keeps "one"
    // and "two". Without the limit the body has three paragraphs and its own closing w:sectPr,
    // which counts as a child.
    EXPECT_EQ(b->Count(), maxParts == 1 ? 2 : 4);
    // A section is written ahead of its content, though its properties stand in its last
    // paragraph: the first doc-section precedes "one". Only the full load has a second section,
    // and there "two" also gets the page break.
    EXPECT_EQ(d.AsHTML(), maxParts == 1 ? u"<div class=\"docbody part\">\n<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \">one</div><div class=\"docpara \">two</div></div>"
                                 : u"<div class=\"docbody part\">\n<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \">one</div>"
                                   u"<doc-section margins=\"0px 0px 0px 0px\"></doc-section><div class=\"docpara \" style=\"page-break-after:always;\">two</div><div class=\"docpara \">three</div></div>");
  }
}

TEST(DOCXNodeTree, APartOfTooManyNodesIsRefusedBeforeItTakesTheMemory) {
  // 400 paragraphs of four nodes each (w:p, w:r, w:t and the text) under a budget of 1,000.
  std::string body;
  // That makes 1,600 nodes before w:document and w:body are counted: over the budget of 1,000 and
  // well under the 4,000 used below.
  for (int i = 0; i < 400; ++i) body += "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  const std::string zip = docxfix::Package(docxfix::DocumentXML(body));
  StartEngine();
  TDOCXDocument d;
  d.FMaxPartNodes = 1000;
  // Going over the node budget fails the whole load with an exception; the limits on sections and
  // items instead cut the body short without an error.
  try {
    d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
    FAIL() << "loaded";
  } catch (const EHtOfficeException& e) {
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()), "Document too large");
  }
  // Within the budget the same part loads.
  TDOCXDocument ok;
  ok.FMaxPartNodes = 4000;
  ok.LoadFromBytes(TBytes(zip.begin(), zip.end()));
  EXPECT_EQ(ok.Body()->Count(), 400);
}

TEST(DOCXNodeTree, MaxItemsBoundsTheBodyParse) {
  std::string body;
  for (int i = 0; i < 10; ++i) body += "<w:p><w:r><w:t>" + std::to_string(i) + "</w:t></w:r></w:p>";
  // The last argument is the item limit: of ten paragraphs the first four are kept.
  auto d = docxfix::Load(docxfix::Package(docxfix::DocumentXML(body)), false, 4);
  EXPECT_EQ(d->Body()->Count(), 4);
  EXPECT_EQ(d->AsHTML(), u"<div class=\"docbody part\">\n<div class=\"docpara \">0</div><div class=\"docpara \">1</div>"
                          u"<div class=\"docpara \">2</div><div class=\"docpara \">3</div></div>");
}

// The style name of a paragraph and a run: the first non-empty value of a style child of the
// properties, as the path "w:pPr/w:pStyle/@w:val" reads it.
TEST(DOCXNodeTree, StyleNameIsTheFirstNonEmptyStyleOfTheProperties) {
  struct Case {
    const char16_t* XML;
    const char16_t* Want;
  };
  // B shows that a missing and an empty value are passed over, and C that a second w:pPr is
  // searched when the first has no style. D is refused because the style must be a direct child of
  // the properties, and G because it stands outside them. E and F show that tag and attribute
  // names must match in letter case here, unlike in the tag map.
  const Case cases[] = {
      {u"<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr></w:p>", u"A"},
      {u"<w:p><w:r/></w:p>", u""},
      {u"<w:p><w:pPr><w:pStyle/><w:pStyle w:val=\"\"/><w:pStyle w:val=\"B\"/></w:pPr></w:p>", u"B"},
      {u"<w:p><w:pPr><w:jc/></w:pPr><w:pPr><w:pStyle w:val=\"C\"/></w:pPr></w:p>", u"C"},
      {u"<w:p><w:pPr><w:x><w:pStyle w:val=\"D\"/></w:x></w:pPr></w:p>", u""},
      {u"<w:p><w:pPr><w:PSTYLE w:val=\"E\"/><w:pStyle w:VAL=\"F\"/></w:pPr></w:p>", u""},
      {u"<w:p><w:pStyle w:val=\"G\"/></w:p>", u""},
  };
  for (const Case& c : cases) {
    auto t = Tree(String(u"<w:body>") + c.XML + u"</w:body>");
    auto* p = dynamic_cast<TDOCXPNode*>(t->FindNode(u"w:p"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->StyleName(), String(c.Want)) << rtl::UTF16ToUTF8(c.XML);
    // The direct lookup and the XPath must agree in every case, so a change to one of them has to
    // be matched in the other.
    EXPECT_EQ(p->StyleName(), p->XPathValue(u"w:pPr/w:pStyle/@w:val")) << rtl::UTF16ToUTF8(c.XML);
  }
  auto t = Tree(u"<w:body><w:p><w:r><w:rPr><w:rStyle/><w:rStyle w:val=\"R\"/></w:rPr></w:r></w:p></w:body>");
  auto* r = dynamic_cast<TDOCXRNode*>(t->FindNode(u"w:r"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->StyleName(), u"R");
  // The helper accepts a null node and answers with an empty string.
  EXPECT_EQ(ChildChildAttr(nullptr, u"w:rPr", u"w:rStyle", u"w:val"), u"");
}
