// ::before, ::after and ::marker content: strings, attr(), counter() with list styles and the
// list item counter, counters() over nested counters, page numbers; the generated boxes take
// part in layout and painting.
#include <gtest/gtest.h>

#include <string>

#include "../canvas/recording_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_dump.h"
#include "layout/replaced_elements.h"
#include "layout/text_element.h"
#include "rtl/strings.h"

using namespace qv;
using namespace qv::test;

namespace {

// The test's own rules come after the body rule, so at equal specificity they win. The zero margin
// puts content at the document's corner, and the 10px font keeps offsets small and predictable.
String Page(const String& Style, const String& Body) {
  return u"<!doctype html><html><head><style>body{margin:0;font-size:10px}" + Style + u"</style></head><body>" +
         Body + u"</body></html>";
}

// Walks every node in NextNode order, starting at the document itself, and gives the first whose
// id matches, or null when none does.
TElement* ById(THtDocument& D, const String& Id) {
  for (THtNode* n = &D; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return AsElement(n);
  return nullptr;
}

// The text of a generated box: its one text child's content.
String Generated(TStyledHTMLNode* P) {
  auto* e = AsElement(P);
  if (!e) return u"<none>";
  if (e->ChildCount() == 0) return u"";
  return e->GetChild(0)->Content();
}

TEST(GeneratedContent, ContentTokens) {
  // Before is the text expected in the ::before box. A missing title attribute adds nothing
  // between the brackets. With the counter reset to 4, upper-roman gives IV and an unknown style
  // name falls back to decimal 4. A counter that was never set gives empty text, not 0. A reset to
  // 1 followed by one increment in each of three paragraphs gives 4, and counters() joins the
  // outer 1 and the inner 2 into 1.2.
  struct {
    const char16_t* Rule;
    const char16_t* Body;
    const char16_t* Before;
  } cases[] = {
      {u"#e::before{content:'(' attr(title) ')'}", u"<p id=e title=x>t</p>", u"(x)"},
      {u"#e::before{content:'(' attr(title) ')'}", u"<p id=e>t</p>", u"()"},
      {u"#e::before{content:counter(page) '/' counter(pagecount)}", u"<p id=e>t</p>", u"1/$$|$#"},
      {u"#e::before{content:'a' none 'b'}", u"<p id=e>t</p>", u"b"},
      {u"#e::before{content:none}", u"<p id=e>t</p>", u""},
      {u"#e::before{color:red}", u"<p id=e>t</p>", u""},
      {u"p{counter-reset:c 4} #e::before{content:counter(c, upper-roman)}", u"<p id=e>t</p>", u"IV"},
      {u"p{counter-reset:c 4} #e::before{content:counter(c, no-such-style)}", u"<p id=e>t</p>", u"4"},
      {u"#e::before{content:counter(nowhere)}", u"<p id=e>t</p>", u""},
      {u"div{counter-reset:s 1} p{counter-increment:s} #e::before{content:counter(s)}",
       u"<div><p>a</p><p>b</p><p id=e>c</p></div>", u"4"},
      {u"div{counter-reset:n 1} p{counter-reset:n 2} #e::before{content:counters(n, '.')}",
       u"<div><p><span id=e>x</span></p></div>", u"1.2"},
  };
  for (const auto& c : cases) {
    THtDocument doc;
    doc.Parse(Page(c.Rule, c.Body));
    doc.CalcSize(400, 300);
    TElement* e = ById(doc, u"e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Generated(e->Before), String(c.Before)) << rtl::UTF16ToUTF8(c.Rule);
    // No row has an ::after rule, and without one no box is made, not even an empty one.
    EXPECT_EQ(e->After, nullptr);
  }
}

TEST(GeneratedContent, MarkerTextGoesWhenItsRuleNoLongerMatches) {
  THtDocument doc;
  doc.Parse(Page(u".m::marker{content:'> '}", u"<ul><li id=a class=m>x<li id=b>y</ul>"));
  doc.CalcSize(400, 300);
  TElement* a = ById(doc, u"a");
  TElement* b = ById(doc, u"b");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->HasMarkerContent());
  EXPECT_EQ(a->MarkerContent(), String(u"> "));
  EXPECT_FALSE(b->HasMarkerContent());
  EXPECT_EQ(b->MarkerContent(), String());
  // The class moves from one item to the other, so a single new pass has to drop the text from the
  // first and give it to the second. MarkChanged comes before CalcSize because the size passed is
  // the same as before.
  a->SetAttribute(u"class", u"");
  b->SetAttribute(u"class", u"m");
  doc.MarkChanged();
  doc.CalcSize(400, 300);
  EXPECT_FALSE(a->HasMarkerContent());
  EXPECT_TRUE(b->HasMarkerContent());
  EXPECT_EQ(b->MarkerContent(), String(u"> "));
}

TEST(GeneratedContent, MarkerTextFromTheListItemCounter) {
  THtDocument doc;
  // The second rule is more specific, so items inside .r get roman numerals while the others keep
  // decimal ones. Both lists with start=5 count 5, 6, shown as V, VI in the second; a start value
  // that is no number leaves the list beginning at 1.
  doc.Parse(Page(u"li::marker{content:counter(list-item) '. '} .r li::marker{content:counter(list-item, upper-roman) '. '}",
                 u"<ol start=5><li id=a>x<li id=b>y</ol><ol class=r start=5><li id=c>x<li id=d>y</ol>"
                 u"<ol start=zz><li id=e>x</ol>"));
  doc.CalcSize(400, 300);
  const char16_t* want[][2] = {{u"a", u"5. "}, {u"b", u"6. "}, {u"c", u"V. "}, {u"d", u"VI. "}, {u"e", u"1. "}};
  for (auto& w : want) {
    TElement* e = ById(doc, w[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->HasMarkerContent());
    EXPECT_EQ(e->MarkerContent(), String(w[1])) << rtl::UTF16ToUTF8(w[0]);
  }
  // The log is shared between tests. Clearing it before painting means the search sees this paint
  // alone, and clearing it afterwards leaves nothing for the next test.
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  std::string all;
  for (const auto& l : RecLog()) all += l + "\n";
  RecLog().clear();
  // Finding the text in the log shows that the marker is really drawn with its counter text, and
  // not merely computed by the style pass.
  EXPECT_NE(all.find("DrawString VI. "), std::string::npos) << all;
}

TEST(GeneratedContent, GeneratedBoxesAreLaidOutAndPainted) {
  THtDocument doc;
  doc.Parse(Page(u"#e::before{content:'<<'} #e::after{content:'>>';color:#ff0000}", u"<p id=e>mid</p>"));
  doc.CalcSize(400, 300);
  TElement* e = ById(doc, u"e");
  ASSERT_TRUE(e && e->Before && e->After);
  // The generated text is an ordinary text element, the first child of the generated box, so its
  // runs can be inspected like those of any other text.
  auto* bt = dynamic_cast<TTextElement*>(AsElement(e->Before)->GetChild(0));
  auto* at = dynamic_cast<TTextElement*>(AsElement(e->After)->GetChild(0));
  ASSERT_TRUE(bt && at);
  // GetBlock(0) below needs at least one run in each text, hence the fatal assertions.
  ASSERT_GT(bt->LineBlocks.Count(), 0);
  ASSERT_GT(at->LineBlocks.Count(), 0);
  // On one line: the text before, the element's own text, the text after.
  EXPECT_LT(bt->LineBlocks.GetBlock(0)->Left, at->LineBlocks.GetBlock(0)->Left);
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(doc, C, TPaintOptions());
  std::string all;
  for (const auto& l : RecLog()) all += l + "\n";
  RecLog().clear();
  // The order of the three strings in the log is the order of painting. The position of "mid"
  // needs no check of its own: if it were missing, find would give npos, the largest size_t, and
  // the comparison with the last string would fail.
  size_t b = all.find("DrawString <<"), m = all.find("DrawString mid"), a = all.find("DrawString >>");
  ASSERT_NE(b, std::string::npos) << all;
  ASSERT_NE(a, std::string::npos) << all;
  EXPECT_LT(b, m);
  EXPECT_LT(m, a);
  EXPECT_NE(all.find(">> ", a), std::string::npos);
  // The search begins at the ::after text, so the opaque red must appear there or later; red
  // logged before it would not count.
  EXPECT_NE(all.substr(a).find("FFFF0000"), std::string::npos) << all;
}

// The generated boxes of an inline element stand on its line, in its container, from the first
// style pass on (they were once placed at the top of the document until a second pass).
TEST(GeneratedContent, InlineElementsBoxesStandOnTheirLine) {
  THtDocument doc;
  doc.Parse(Page(u"span::after{content:'>>'}",
                 u"<p>first</p><p><span id=a>in p</span></p><ul><li><b>x</b> <span id=b>in li</span></li></ul>"));
  doc.CalcSize(400, 300);
  for (const char16_t* id : {u"a", u"b"}) {
    TElement* e = ById(doc, id);
    ASSERT_TRUE(e && e->After) << rtl::UTF16ToUTF8(id);
    // The span's own text is its first child; the ::after box is reached through After instead.
    TElement* own = e->GetChild(0);
    auto* gen = dynamic_cast<TTextElement*>(AsElement(e->After)->GetChild(0));
    ASSERT_TRUE(own && gen && gen->LineBlocks.Count() > 0);
    auto* text = dynamic_cast<TTextElement*>(own);
    ASSERT_TRUE(text && text->LineBlocks.Count() > 0);
    // Sharing the container with the span is what makes both texts be placed in the same flow.
    EXPECT_EQ(AsElement(e->After)->Container, e->Container) << rtl::UTF16ToUTF8(id);
    // A run's Top is relative to its text element, so the element's real top is added to make the
    // two heights comparable.
    const float ownTop = text->GetRealTop() + text->LineBlocks.GetBlock(0)->Top;
    const float genTop = gen->GetRealTop() + gen->LineBlocks.GetBlock(0)->Top;
    // Both spans stand below other content. A box left at the top of the document would have a
    // height near 0 and fail either this check or the next.
    EXPECT_GT(ownTop, 20) << rtl::UTF16ToUTF8(id);
    EXPECT_NEAR(genTop, ownTop, 0.5) << rtl::UTF16ToUTF8(id);
  }
}

TEST(GeneratedContent, BoxesComeAndGoWithTheirRules) {
  THtDocument doc;
  doc.Parse(Page(u".on::after{content:'!'}", u"<p id=e class=on>t</p>"));
  doc.CalcSize(400, 300);
  TElement* e = ById(doc, u"e");
  ASSERT_NE(e->After, nullptr);
  e->SetAttribute(u"class", u"off");
  // The style pass alone removes the box, and it also marks the layout as due, since the line has
  // lost some of its text.
  doc.RecalcStyles();
  EXPECT_EQ(e->After, nullptr);
  EXPECT_TRUE(doc.NeedsLayout());
  // Content that changes kind between passes: text, a picture, nothing, text again; each pass
  // lays out and paints what is there now.
  THtDocument d3;
  d3.Parse(Page(u".t::before{content:'x'} .i::before{content:'data:image/gif;base64,R0lGODlhAQABAAAAACw='}"
                u".n::before{content:none}",
                u"<div><p id=e class=t>t</p></div>"));
  d3.CalcSize(400, 300);
  TElement* g = ById(d3, u"e");
  // The order covers the changes from text to picture, picture to nothing, nothing to text and
  // picture to text.
  for (const char16_t* cls : {u"i", u"n", u"t", u"i", u"t"}) {
    g->SetAttribute(u"class", cls);
    d3.RecalcStyles();
    d3.Recalc();
    TRecCanvas C;
    PaintDocument(d3, C, TPaintOptions());
    // The painting only has to run through with the current content; what it logged is thrown
    // away.
    RecLog().clear();
    // With content:none the box stays and merely loses its child, unlike the case above where no
    // rule matched and the pointer became null.
    ASSERT_NE(g->Before, nullptr);
    TElement* pe = AsElement(g->Before);
    if (String(cls) == u"n") {
      EXPECT_EQ(pe->ChildCount(), 0);
    } else {
      ASSERT_EQ(pe->ChildCount(), 1);
      EXPECT_EQ(pe->GetChild(0)->IsText(), String(cls) == u"t");
    }
  }
  // Floated or placed generated boxes are blocks.
  THtDocument d2;
  d2.Parse(Page(u"#e::before{content:'x';float:left} #e::after{content:'y';position:absolute}", u"<p id=e>t</p>"));
  d2.CalcSize(400, 300);
  TElement* f = ById(d2, u"e");
  ASSERT_TRUE(f->Before && f->After);
  // Neither rule sets display; the float on one box and the absolute position on the other turn
  // them into blocks.
  EXPECT_EQ(f->Before->FStyle->FDisplay, dsBlock);
  EXPECT_EQ(f->After->FStyle->FDisplay, dsBlock);
}

TEST(GeneratedContent, PictureContentBecomesAPictureChild) {
  THtDocument doc;
  doc.Parse(Page(u"#e::before{content:'data:image/gif;base64,R0lGODlhAQABAAAAACw='}", u"<p id=e>t</p>"));
  doc.CalcSize(400, 300);
  TElement* e = ById(doc, u"e");
  ASSERT_TRUE(e && e->Before);
  // The content is a quoted string, not a url(), yet a data URL of an image type gives an image
  // element instead of a text element, with the URL kept unchanged.
  auto* img = dynamic_cast<TImageElement*>(AsElement(e->Before)->GetChild(0));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Url(), u"data:image/gif;base64,R0lGODlhAQABAAAAACw=");
}

}  // namespace
