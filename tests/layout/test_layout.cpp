// The layout engine core: the element-class registry, tree keys, the document's structure
// pass, and laid-out boxes of small documents in the qvtool layout format, measured with fixed
// metrics (every character half an em wide, ascent 0.8 em, runs 1.25 em tall).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "css/css_style_getters.h"
#include "css/css_token_sequence.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/element_registry.h"
#include "layout/layout_dump.h"
#include "layout/layout_font.h"
#include "layout/text_element.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// No reference canvas is installed in this test: documents measure with fixed metrics.
#define ASSERT_FIXED(doc) EXPECT_EQ((doc).CanvasClass, FixedMetricsCanvasClass())

class LayoutTest : public ::testing::Test {
 protected:
  // The box tree of HTML laid out at W x H, measured with fixed metrics.
  std::string Layout(const char* HTML, int32_t W = 400, int32_t H = 300, float DPI = 96) {
    THtDocument doc;
    ASSERT_FIXED(doc);
    doc.DPI = DPI;
    doc.Parse(rtl::UTF8ToUTF16(HTML));
    doc.CalcSize(W, H);
    return rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  }
  // The one line of the dump that starts (after its indent) with Prefix.
  std::string Line(const std::string& Dump, const std::string& Prefix) {
    size_t pos = 0;
    while (pos < Dump.size()) {
      size_t end = Dump.find('\n', pos);
      std::string l = Dump.substr(pos, end - pos);
      size_t s = l.find_first_not_of(' ');
      if (s != std::string::npos && l.compare(s, Prefix.size(), Prefix) == 0) return l.substr(s);
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return "(no line " + Prefix + ")\n" + Dump;
  }

};

// A document with a doctype, no body margin, 10 px text, lines 12.5 px tall, each character 5 px.
std::string Page(const std::string& Css, const std::string& Body) {
  return "<!doctype html><html><head><style>body{margin:0;font-size:10px;line-height:12.5px}" + Css +
         "</style></head><body>" + Body + "</body></html>";
}

}  // namespace

// ---- Registry ---------------------------------------------------------------------------

TEST(ElementRegistry, CoreClassesAndReplacement) {
  TElementClasses& r = ElementClassRegistry();
  EXPECT_EQ(r.GetElementClass(u""), &TTextElement::ClassRef);
  EXPECT_EQ(r.GetElementClass(u"br"), &TTextElement::ClassRef);
  EXPECT_EQ(r.GetElementClass(u"BR"), &TTextElement::ClassRef);
  EXPECT_EQ(r.GetElementClass(u"section"), &TElement::ClassRef);
  RegisterElementClass(u"x-test", &THtDocument::ClassRef);
  EXPECT_EQ(r.GetElementClass(u"X-TEST"), &THtDocument::ClassRef);
  RegisterElementClass(u"x-test", &TElement::ClassRef);
  EXPECT_EQ(r.GetElementClass(u"x-test"), &TElement::ClassRef);
}

TEST(ElementRegistry, OneServiceObject) {
  auto a = GetHtGlobal(), b = GetHtGlobal();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_THROW(THtGlobal(), rtl::Exception);
}

// ---- Tree keys --------------------------------------------------------------------------

namespace {
TElement* NewElement(const char16_t* Tag) {
  auto* e = new TElement();
  e->SetTag(Tag);
  e->TagType = htIdent;
  return e;
}
}  // namespace

TEST(ElementTree, InsertionKeysHalveTheGapAndAskForRenumbering) {
  THtDocument doc;
  doc.Parse(u"<div id=a></div><div id=b></div>");
  TElement* body = doc.BodyElement;
  ASSERT_NE(body, nullptr);
  TElement* a = body->GetChild(0);
  TElement* b = body->GetChild(1);
  ASSERT_EQ(b->Index - a->Index, 10000);
  TElement* e = body->InsertAfter(a, NewElement(u"p"));
  EXPECT_EQ(e->Index, a->Index + 5000);
  EXPECT_FALSE(doc.NeedsReindex());
  // Each further insertion right behind a halves the gap until two keys meet.
  int32_t n = 0;
  while (!doc.NeedsReindex() && n < 40) {
    body->InsertAfter(a, NewElement(u"p"));
    ++n;
  }
  EXPECT_TRUE(doc.NeedsReindex());
  EXPECT_GE(n, 12);
  doc.RecalcIndexes();
  EXPECT_FALSE(doc.NeedsReindex());
  for (TElement* x = &doc; x->NextElement(); x = x->NextElement())
    EXPECT_LT(x->Index, x->NextElement()->Index);
}

// A parsed element's style is made when it is first read, and a text reads its parent's then:
// each reads as the style the element would have had from the start.
TEST(ElementTree, StylesAreMadeWhenFirstRead) {
  THtDocument doc;
  doc.Parse(u"<div id=a>x<span>y</span></div>");
  auto* a = static_cast<TElement*>(doc.NodebyAttr(u"id", u"a"));
  ASSERT_NE(a, nullptr);
  auto* x = dynamic_cast<TTextElement*>(a->GetChild(0));
  auto* span = a->GetChild(1);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(span, nullptr);
  EXPECT_FALSE(a->FStyle.Made());
  EXPECT_FALSE(x->FStyle.Made());
  // Counted as there and owned before it is made, as the constructor's style was.
  EXPECT_TRUE(a->FStyle);
  EXPECT_TRUE(a->FStyle.Owned());
  EXPECT_FALSE(x->FStyle.Owned());
  // The text reads its parent's own style object, made by that read.
  TBaseElementStyle* xs = x->FStyle.get();
  ASSERT_NE(xs, nullptr);
  EXPECT_TRUE(a->FStyle.Made());
  EXPECT_EQ(xs, a->FStyle.get());
  EXPECT_EQ(a->Style(), xs);
  EXPECT_EQ(xs->FElement, a);
  EXPECT_NE(dynamic_cast<TElementStyle*>(xs), nullptr);
  EXPECT_EQ(a->OwnStyle(), xs);
  // Another element's style is its own.
  EXPECT_NE(span->Style(), xs);
  EXPECT_EQ(span->Style()->FElement, span);
  // Styling reads every style: the document styles as one whose styles were all made at once.
  doc.CalcSize(400, 300);
  EXPECT_EQ(a->Style()->FDisplay, dsBlock);
  EXPECT_EQ(span->Style()->FDisplay, dsInline);
  EXPECT_EQ(x->FStyle.get(), a->FStyle.get());
}

// An element's own transform reads as the identity until one is set, and again once reset.
TEST(ElementTree, OwnTransformIsTheIdentityUntilSet) {
  TElementMatrix m;
  EXPECT_EQ(m.Get().Flags, mfIdentity);
  EXPECT_EQ(m.Get().a11(), 1.0f);
  EXPECT_EQ(m.Get().a22(), 1.0f);
  m.Edit().Init(2, 0, 0, 3, 10, 20);
  const THtMatrixData& set = m;
  EXPECT_NE(set.Flags, mfIdentity);
  EXPECT_EQ(set.a11(), 2.0f);
  EXPECT_EQ(set.a22(), 3.0f);
  EXPECT_EQ(set.a32(), 20.0f);
  m.Reset();
  EXPECT_EQ(m.Get().Flags, mfIdentity);
  EXPECT_EQ(m.Get().a31(), 0.0f);
}

TEST(ElementTree, AddAppendAndBadReferences) {
  THtDocument doc;
  doc.Parse(u"<div id=a><i></i></div><div id=b></div>");
  TElement* body = doc.BodyElement;
  TElement* a = body->GetChild(0);
  TElement* b = body->GetChild(1);
  // Add appends behind the subtree: the key lies between a's last descendant and b.
  TElement* x = a->Add(NewElement(u"u"));
  EXPECT_EQ(a->GetChild(a->ChildCount() - 1), x);
  EXPECT_GT(x->Index, a->GetChild(0)->Index);
  EXPECT_LT(x->Index, b->Index);
  // AppendChild puts the element in front.
  TElement* y = a->AppendChild(NewElement(u"s"));
  EXPECT_EQ(a->GetChild(0), y);
  // A reference of another parent is refused before anything moves.
  TElement* lone = NewElement(u"q");
  std::unique_ptr<TElement> owner(lone);
  EXPECT_THROW(a->InsertBefore(b, lone), rtl::Exception);
  EXPECT_EQ(lone->Parent(), nullptr);
  EXPECT_THROW(b->InsertAfter(y, x), rtl::Exception);
  EXPECT_EQ(x->Parent(), a);
  // Moving with Add takes the element out of its old parent without freeing it.
  b->Add(x);
  EXPECT_EQ(x->Parent(), b);
  EXPECT_EQ(a->ChildCount(), 2);
  EXPECT_EQ(b->CommonParentWith(x), body);
  EXPECT_EQ(x->CommonParentWith(x), b);
}

TEST(DocumentTree, StructurePass) {
  {
    THtDocument doc;
    doc.Parse(u"plain text");
    EXPECT_EQ(doc.FTag, u"body");
    EXPECT_EQ(doc.BodyElement, &doc);
  }
  {
    THtDocument doc;
    doc.Parse(u"<html lang=de><head><title>T</title></head><body><p>x</p></body></html>");
    EXPECT_EQ(doc.FTag, u"html");
    EXPECT_EQ(doc.GetAttribute(u"lang"), u"de");
    EXPECT_EQ(doc.Title, u"T");
    ASSERT_NE(doc.BodyElement, nullptr);
    EXPECT_EQ(doc.BodyElement->FTag, u"body");
    EXPECT_EQ(doc.BodyElement->Parent(), &doc);
  }
}

// A document that takes its text over builds the tree Parse builds from a copy of it.
TEST(DocumentTree, TakingTheTextOverBuildsTheSameDocument) {
  const char16_t* cases[] = {
      u"plain text",
      u"<!DOCTYPE html><html lang=de><head><title>T &amp; U</title><style>p{color:red}</style></head>"
      u"<body class=b><p id=x>a<b>b</p><table><tr><td>c</table></body></html>",
      u"<p>x<ul><li>1<li>2</ul><div style='width:5px'>y</div>",
  };
  for (const char16_t* text : cases) {
    THtDocument copied;
    copied.Parse(text);
    THtDocument taken;
    String owned(text);
    taken.ParseText(std::move(owned));
    EXPECT_EQ(taken.GetOuterHTML(), copied.GetOuterHTML()) << rtl::UTF16ToUTF8(text);
    EXPECT_EQ(taken.Title, copied.Title);
    EXPECT_EQ(taken.QuirksMode(), copied.QuirksMode());
    ASSERT_NE(taken.BodyElement, nullptr);
    EXPECT_EQ(taken.BodyElement->FTag, copied.BodyElement->FTag);
    EXPECT_EQ(taken.Styles.SectionCount(), copied.Styles.SectionCount());
    // A document is parsed once, whichever way it gets its text.
    EXPECT_THROW(taken.ParseText(String(text)), EHtmlParserException);
  }
}

TEST(SafeFileNames, NeverLeaveTheFolder) {
  struct {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"a/b?c#d", u"a_b_c_d"}, {u"..", u"__"}, {u".", u"_"}, {u"", u"_"},
      {u"../x", u"___x"}, {u"c:\\win", u"c__win"}, {u"a\x01" u"b", u"a_b"}, {u"pic.png", u"pic.png"},
  };
  for (auto& c : cases) EXPECT_EQ(SafeFileName(c.In), c.Out) << rtl::UTF16ToUTF8(c.In);
}

// ---- Laid-out boxes ---------------------------------------------------------------------

TEST_F(LayoutTest, WordsWrapAtHalfAPixelPastTheLine) {
  // "aaaa bbbb" is 45 px wide: in 44.6 px (0.4 past) it stays on one line, in 44.4 px it wraps.
  std::string one = Layout(Page("div{width:44.6px}", "<div>aaaa bbbb</div>").c_str());
  EXPECT_EQ(Line(one, "#text"), "#text 0.00 0.00 45.00 12.50 \"aaaa bbbb\"");
  std::string two = Layout(Page("div{width:44.4px}", "<div>aaaa bbbb</div>").c_str());
  // The space at the end of the line takes no room.
  EXPECT_EQ(Line(two, "#text"), "#text 0.00 0.00 20.00 12.50 \"aaaa\"");
  EXPECT_EQ(Line(two, "div"), "div 0.00 0.00 44.40 25.00");
}

TEST_F(LayoutTest, WhiteSpaceModes) {
  std::string normal = Layout(Page("", "<p style='margin:0'>  a   b  </p>").c_str());
  EXPECT_EQ(Line(normal, "#text"), "#text 0.00 0.00 15.00 12.50 \"a b\"");
  std::string pre = Layout(Page("", "<pre style='margin:0;font-size:10px'>a  b\ncd</pre>").c_str());
  EXPECT_EQ(Line(pre, "#text"), "#text 0.00 0.00 20.00 12.50 \"a  b\"");
  EXPECT_NE(pre.find("#text 0.00 12.50 10.00 12.50 \"cd\""), std::string::npos) << pre;
  std::string nowrap = Layout(Page("div{width:20px;white-space:nowrap}", "<div>aaa bbb ccc</div>").c_str());
  EXPECT_EQ(Line(nowrap, "#text"), "#text 0.00 0.00 55.00 12.50 \"aaa bbb ccc\"");
}

// The runs keep the white-space mode they were built with; a changed mode reaches the lines at
// the next layout: wrapping, and the blanks that collapse or hang at the ends of lines.
TEST_F(LayoutTest, AChangedWhiteSpaceModeBreaksTheLinesAnew) {
  THtDocument doc;
  ASSERT_FIXED(doc);
  doc.Parse(rtl::UTF8ToUTF16(Page("div{width:20px}", "<div id=d>aaa <b>bbb</b> ccc</div>")));
  const char* const wrapped[] = {"div#d 0.00 0.00 20.00 37.50", "#text 0.00 0.00 15.00 12.50 \"aaa\"",
                                 "#text 0.00 25.00 15.00 12.50 \"ccc\""};
  const char* const unwrapped[] = {"div#d 0.00 0.00 20.00 12.50", "#text 0.00 0.00 20.00 12.50 \"aaa \"",
                                   "#text 35.00 0.00 20.00 12.50 \" ccc\""};
  // Pre-wrap keeps the blanks: they hang at the ends of the lines.
  const char* const kept[] = {"div#d 0.00 0.00 20.00 37.50", "#text 0.00 0.00 20.00 12.50 \"aaa \"",
                              "#text 15.00 12.50 5.00 12.50 \" \""};
  const struct {
    const char16_t* Style;
    const char* const* Want;
  } steps[] = {{u"", wrapped}, {u"white-space:nowrap", unwrapped}, {u"white-space:pre-line", wrapped},
               {u"white-space:pre", unwrapped}, {u"white-space:pre-wrap", kept}, {u"", wrapped}};
  for (const auto& st : steps) {
    doc.GetElementbyId(u"d")->SetAttribute(u"style", st.Style);
    doc.MarkChanged();
    doc.CalcSize(400, 300);
    const std::string dump = rtl::UTF16ToUTF8(LayoutBoxTree(doc));
    for (int i = 0; i < 3; ++i)
      EXPECT_NE(dump.find(st.Want[i]), std::string::npos) << rtl::UTF16ToUTF8(st.Style) << "\n" << dump;
  }
}

TEST_F(LayoutTest, ForcedBreaksAndBreakAll) {
  std::string br = Layout(Page("", "ab<br>cd").c_str());
  EXPECT_EQ(Line(br, "br"), "br 10.00 0.00 1.00 12.50");
  EXPECT_NE(br.find("#text 0.00 12.50 10.00 12.50 \"cd\""), std::string::npos) << br;
  std::string all = Layout(Page("div{width:20px;word-break:break-all}", "<div>abcdefghij</div>").c_str());
  EXPECT_EQ(Line(all, "#text"), "#text 0.00 0.00 20.00 12.50 \"abcd\"");
  EXPECT_NE(all.find("#text 0.00 25.00 10.00 12.50 \"ij\""), std::string::npos) << all;
}

TEST_F(LayoutTest, TextAlignment) {
  const char* body = "<p style='margin:0'>abcd</p>";
  EXPECT_EQ(Line(Layout(Page("p{text-align:center;width:100px}", body).c_str()), "#text"),
            "#text 40.00 0.00 20.00 12.50 \"abcd\"");
  EXPECT_EQ(Line(Layout(Page("p{text-align:right;width:100px}", body).c_str()), "#text"),
            "#text 80.00 0.00 20.00 12.50 \"abcd\"");
  // Justified: the space of the first line widens to fill it; the last line stays.
  std::string j = Layout(Page("p{text-align:justify;width:42px;margin:0}", "<p>aa bb cccccccc</p>").c_str());
  EXPECT_EQ(Line(j, "#text"), "#text 0.00 0.00 42.00 12.50 \"aa bb\"");
}

TEST_F(LayoutTest, BlockMarginsCollapse) {
  // Siblings with margins 20 and 30 are 30 apart; a first child's 20 px margin joins its
  // container's 10 px margin.
  std::string d = Layout(Page("div{height:10px}",
                              "<div id=a style='margin-bottom:20px'></div><div id=b style='margin-top:30px'></div>"
                              "<section id=c style='display:block;margin-top:10px'><div id=d style='margin-top:20px'></div></section>")
                             .c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 400.00 10.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 40.00 400.00 10.00");
  EXPECT_EQ(Line(d, "section#c"), "section#c 0.00 70.00 400.00 10.00");
  EXPECT_EQ(Line(d, "div#d"), "div#d 0.00 70.00 400.00 10.00");
}

TEST_F(LayoutTest, BoxSides) {
  std::string d = Layout(Page(".b{width:100px;padding:5px;border:2px solid;margin:3px}",
                              "<div class=b id=x>ab</div><div id=y style='width:50%;margin:0 auto;height:1px'></div>")
                             .c_str());
  EXPECT_EQ(Line(d, "div#x"), "div#x 3.00 3.00 114.00 26.50");
  EXPECT_EQ(Line(d, "#text"), "#text 10.00 10.00 10.00 12.50 \"ab\"");
  EXPECT_EQ(Line(d, "div#y"), "div#y 100.00 32.50 200.00 1.00");
}

TEST_F(LayoutTest, InlineBoxes) {
  // A span's box spans its lines; its left border and padding open it.
  std::string d = Layout(Page("span{border-left:3px solid;padding-left:2px}", "ab <span>cd</span>").c_str());
  EXPECT_EQ(Line(d, "span"), "span 15.00 0.00 15.00 10.00");
  EXPECT_NE(d.find("#text 20.00 0.00 10.00 12.50 \"cd\""), std::string::npos) << d;
  // An inline-block without a width is as wide as its content.
  std::string ib = Layout(Page("", "x<span id=i style='display:inline-block'>abc def</span>").c_str());
  EXPECT_EQ(Line(ib, "span#i"), "span#i 5.00 0.00 35.00 12.50");
}

TEST_F(LayoutTest, FloatsAndPositionedBoxes) {
  std::string d = Layout(Page("#f{float:left;width:50px;height:20px}",
                              "<div id=w><div id=f></div>aaaa</div>").c_str());
  EXPECT_EQ(Line(d, "div#f"), "div#f 0.00 0.00 50.00 20.00");
  EXPECT_EQ(Line(d, "#text"), "#text 50.00 0.00 20.00 12.50 \"aaaa\"");
  std::string p = Layout(Page("#r{position:relative;height:50px;margin-top:10px}"
                              "#a{position:absolute;left:7px;top:5px;width:10px;height:10px}"
                              "#q{position:relative;left:3px}",
                              "<div id=r><div id=a></div></div><div id=q>x</div>")
                             .c_str());
  EXPECT_EQ(Line(p, "div#a"), "div#a 7.00 15.00 10.00 10.00");
  EXPECT_EQ(Line(p, "div#q"), "div#q 3.00 60.00 400.00 12.50");
}

TEST_F(LayoutTest, HighDpiHalvesTheView) {
  std::string d = Layout(Page("", "<div>x</div>").c_str(), 800, 600, 192);
  EXPECT_EQ(Line(d, "html"), "html 0.00 0.00 400.00 300.00");
  EXPECT_EQ(Line(d, "div"), "div 0.00 0.00 400.00 12.50");
}

TEST_F(LayoutTest, HostileLengthsAreClamped) {
  std::string d = Layout(Page("div{width:1e30px;height:1e30px;padding-left:1e30px}"
                              "span{display:inline-block;width:1e30%;padding:1e30px;letter-spacing:1e30px}"
                              "i{position:absolute;left:1e30%;transform:scale(1e30) rotate(1e30deg)}"
                              "p{font-size:1e30px;text-indent:1e30px;column-count:999999999}",
                              "<div>x</div><span>q</span><i>t</i><p>a b</p>").c_str());
  EXPECT_EQ(d.find("inf"), std::string::npos) << d;
  EXPECT_EQ(d.find("nan"), std::string::npos) << d;
  // Every number of the dump stays within the clamp (twice 2^30 for a box of two clamped sides).
  for (size_t i = 0; i < d.size();) {
    size_t j = d.find_first_of("-0123456789", i);
    if (j == std::string::npos) break;
    size_t k = d.find_first_not_of("-0123456789.", j);
    if (k == std::string::npos) k = d.size();
    // (the quoted texts of this page hold no digits)
    EXPECT_LE(std::fabs(std::atof(d.substr(j, k - j).c_str())), 4.0 * 1073741824.0) << d.substr(j, k - j);
    i = k;
  }
}

TEST_F(LayoutTest, DeepChainsLayOutAndFree) {
  // A chain far deeper than the parser would build: elements below the depth bound are not
  // displayed, and nothing recurses through the whole chain.
  auto doc = std::make_unique<THtDocument>();
  doc->Parse(u"<!doctype html><html><body></body></html>");
  TElement* e = doc->BodyElement;
  for (int i = 0; i < 100000; ++i) e = e->Add(NewElement(u"div"));
  e->Add(NewElement(u"span"));
  doc->RecalcStyles();
  doc->CalcSize(400, 300);
  String dump = LayoutBoxTree(*doc);
  EXPECT_GT(dump.size(), size_t(MaxElementDepth));
  doc.reset();
}

// ---- Style sources ----------------------------------------------------------------------

namespace {
// The computed text colour of the first element with the tag.
uint32_t ColourOf(THtDocument& Doc, const char16_t* Tag) {
  THtNode* n = Doc.FindNode(Tag);
  auto* e = dynamic_cast<TElement*>(n);
  return e && e->FStyle ? TextColor(*e->FStyle) : 0;
}
}  // namespace

TEST(StyleSources, EmbeddedLinkedAndImportedSheets) {
  THtDocument doc;
  int32_t fetches = 0;
  doc.OnGetUrl = [&](const String& URL, String& Text) {
    ++fetches;
    if (URL == u"main.css") Text = u"@import 'loop.css'; @import 'loop.css'; b{color:#00ff00}";
    else if (URL == u"loop.css") Text = u"@import 'loop.css'; i{color:#0000ff}";
    else if (URL == u"alt.css" || URL == u"print.css") Text = u"u{color:#ff0000}";
    return !Text.empty();
  };
  doc.Parse(u"<!doctype html><html><head><style><!-- s{color:#123456} --></style>"
            u"<link rel=stylesheet href=main.css><link rel='alternate stylesheet' href=alt.css>"
            u"<link rel=stylesheet media=print href=print.css></head>"
            u"<body><s>a</s><b>b</b><i>c</i><u>d</u></body></html>");
  doc.CalcSize(400, 300);
  EXPECT_EQ(ColourOf(doc, u"s"), 0xFF123456u);
  EXPECT_EQ(ColourOf(doc, u"b"), 0xFF00FF00u);
  EXPECT_EQ(ColourOf(doc, u"i"), 0xFF0000FFu);
  EXPECT_NE(ColourOf(doc, u"u"), 0xFFFF0000u);
  // main.css once, loop.css once however often it imports itself.
  EXPECT_EQ(fetches, 2);
}

TEST(StyleSources, BodyLinkColourIsParsedNotPasted) {
  THtDocument doc;
  doc.Parse(u"<body link=red><a href=x>x</a><p>y</p></body>");
  doc.CalcSize(400, 300);
  EXPECT_EQ(ColourOf(doc, u"a"), 0xFFFF0000u);
  THtDocument bad;
  bad.Parse(u"<body link='red;} p {display:none'><a href=x>x</a><p>y</p></body>");
  bad.CalcSize(400, 300);
  auto* p = dynamic_cast<TElement*>(bad.FindNode(u"p"));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->Hidden());
}

TEST_F(LayoutTest, VerticalAlignment) {
  // A superscript raises its text by a quarter of its height and the line grows above.
  std::string sup = Layout(Page("", "ab<span style='vertical-align:super'>c</span>").c_str());
  EXPECT_NE(sup.find("#text 0.00 3.13 10.00 12.50 \"ab\""), std::string::npos) << sup;
  EXPECT_NE(sup.find("#text 10.00 0.00 5.00 12.50 \"c\""), std::string::npos) << sup;
  EXPECT_EQ(Line(sup, "body"), "body 0.00 0.00 400.00 15.63");
  // A box aligned to the bottom of a tall line sits at its foot; one at the top at its head.
  std::string tb = Layout(Page(".t{display:inline-block;width:10px;height:40px}"
                               ".s{display:inline-block;width:10px;height:10px}",
                               "x<span class=t></span><span id=b class=s style='vertical-align:bottom'></span>"
                               "<span id=p class=s style='vertical-align:top'></span>")
                              .c_str());
  EXPECT_EQ(Line(tb, "span#b"), "span#b 15.00 30.00 10.00 10.00");
  EXPECT_EQ(Line(tb, "span#p"), "span#p 25.00 0.00 10.00 10.00");
}

TEST(ElementStyle, CustomPropertiesResolveWithABound) {
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>:root{--w:30px;--n:var(--w);--a:var(--b);--b:var(--a);"
            u"--s:var(--s)}#x{margin-left:var(--w)}#y{margin-left:var(--n)}"
            u"#z{margin-left:var(--nothing, 25px)}#c{margin-left:var(--a)}#s{margin-left:var(--s)}"
            u"</style></head><body><i id=x></i><i id=y></i><i id=z></i><i id=c></i><i id=s></i></body></html>");
  doc.CalcSize(400, 300);
  // The tokens a var() value resolves to, as text; "" for an invalid value.
  auto resolved = [&](const char16_t* Id) {
    TElement* e = nullptr;
    for (THtNode* n = &doc; n && !e; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) e = dynamic_cast<TElement*>(n);
    if (!e) return std::string("(no element)");
    PCSSValue v = e->FStyle->FindOwnProp(cspMarginLeft);
    if (!v) return std::string("(no value)");
    TCSSTokenSequence ts;
    ts.InitStore(v->Tokens);
    e->Style()->ResolveVar(ts);
    std::string r;
    for (; ts.T; ts.Next()) r += rtl::UTF16ToUTF8(ts.T->Name.str()) + ";";
    return r;
  };
  EXPECT_EQ(resolved(u"x"), "30px;");
  EXPECT_EQ(resolved(u"y"), "30px;");
  EXPECT_EQ(resolved(u"z"), "25px;");
  // A cycle, or a property that names itself, is an invalid value, found without recursion.
  EXPECT_EQ(resolved(u"c"), "");
  EXPECT_EQ(resolved(u"s"), "");
}

TEST_F(LayoutTest, TransformedBoxes) {
  std::string d = Layout(Page("div{width:100px;height:50px}",
                              "<div id=a style='transform:translate(10px, 20px)'></div>"
                              "<div id=b style='transform:scale(2)'></div>"
                              "<div id=c style='transform:rotate(90deg)'></div>"
                              "<div id=d style='transform:translateX(50%) scale(0.5)'>"
                              "<div id=e style='width:20px;height:10px'></div></div>"
                              "<div id=f style='transform:matrix(1,0,0,1,5,6);transform-origin:0 0'></div>")
                             .c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 10.00 20.00 100.00 50.00");
  // Scaled and turned about the centre of the box.
  EXPECT_EQ(Line(d, "div#b"), "div#b -50.00 25.00 200.00 100.00");
  EXPECT_EQ(Line(d, "div#c"), "div#c 25.00 75.00 50.00 100.00");
  // The last function applies first; a child moves with its parent's transform.
  EXPECT_EQ(Line(d, "div#d"), "div#d 75.00 162.50 50.00 25.00");
  EXPECT_EQ(Line(d, "div#e"), "div#e 75.00 162.50 10.00 5.00");
  EXPECT_EQ(Line(d, "div#f"), "div#f 5.00 206.00 100.00 50.00");
}

TEST_F(LayoutTest, ComputedStyleFixUps) {
  // Structural pseudo-classes take part in matching; a floated span is a block; cells outside
  // a table element flow as inline blocks; a second body is demoted and lays out as a block.
  std::string d = Layout(Page("i{display:block;height:1px}i:first-child{margin-left:5px}"
                              "i:last-of-type{margin-left:7px}#f{float:right;width:10px;height:5px}",
                              "<div><i id=a></i><i id=b></i><i id=c></i></div><span id=f></span>"
                              "<div style='display:table-row'><em id=d style='display:table-cell'>ab</em>"
                              "<em id=e style='display:table-cell'>cd</em></div><body id=x>z</body>")
                             .c_str());
  EXPECT_EQ(Line(d, "i#a"), "i#a 5.00 0.00 395.00 1.00");
  EXPECT_EQ(Line(d, "i#b"), "i#b 0.00 1.00 400.00 1.00");
  EXPECT_EQ(Line(d, "i#c"), "i#c 7.00 2.00 393.00 1.00");
  EXPECT_EQ(Line(d, "span#f"), "span#f 390.00 3.00 10.00 5.00");
  EXPECT_EQ(Line(d, "em#e"), "em#e 10.00 3.00 10.00 12.50");
  EXPECT_EQ(Line(d, "xbody#x").substr(0, 13), "xbody#x 0.00 ");
}

TEST_F(LayoutTest, QuirksModeWithoutDoctype) {
  // Without a doctype the first paragraph of the body loses its top margin; with one it keeps it.
  const std::string body = "<html><head><style>body{margin:0;font-size:10px}</style></head><body><p id=p>x</p></body></html>";
  EXPECT_EQ(Line(Layout(body.c_str()), "p#p").substr(0, 15), "p#p 0.00 0.00 4");
  EXPECT_EQ(Line(Layout(("<!doctype html>" + body).c_str()), "p#p").substr(0, 16), "p#p 0.00 10.00 4");
}

TEST_F(LayoutTest, TabStops) {
  // With a 48 px interval a tab at 0 goes to 48, one at 5 to 48, one at 50 to 96.
  std::string d = Layout(Page("pre{margin:0;font-size:10px;tab-interval:48px}",
                              "<pre>\tc\na\tb\nabcdefghij\tk</pre>").c_str());
  EXPECT_NE(d.find("#text 0.00 0.00 53.00 12.50 \"\\tc\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 12.50 53.00 12.50 \"a\\tb\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 25.00 101.00 12.50 \"abcdefghij\\tk\""), std::string::npos) << d;
}

TEST_F(LayoutTest, Columns) {
  std::string d = Layout(Page("div{width:210px;column-count:2;column-gap:10px}",
                              "<div>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj</div>").c_str());
  EXPECT_EQ(Line(d, "div"), "div 0.00 0.00 210.00 25.00");
  EXPECT_NE(d.find("#text 0.00 12.50 95.00 12.50 \"eeee ffff gggg hhhh\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 110.00 0.00 45.00 12.50 \"iiii jjjj\""), std::string::npos) << d;
  // A column count from a file is bounded before it divides the width.
  std::string many = Layout(Page("div{column-count:2000000000}", "<div>a b</div>").c_str());
  EXPECT_NE(many.find("div 0.00 0.00 400.00"), std::string::npos) << many;
}

TEST(LayoutBidi, RightToLeftRunsInVisualOrder) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("p{margin:0}", "<p id=l>ab \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
                                                 "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d cd</p>"
                                                 "<p id=r style='direction:rtl'>\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ab cd</p>")));
  doc.CalcSize(200, 100);
  // The left edge of each run of a paragraph's text, in logical order.
  auto lefts = [&](const char16_t* Id) {
    std::string r;
    for (THtNode* n = &doc; n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id)
        if (auto* t = dynamic_cast<TTextElement*>(n->GetNode(0)))
          for (int32_t i = 0; i < t->LineBlocks.Count(); ++i)
            r += std::to_string(int(t->LineBlocks.GetBlock(i)->Left)) + " ";
    return r;
  };
  // ab, space, the two Hebrew words swapped, space, cd.
  EXPECT_EQ(lefts(u"l"), "0 10 40 35 15 60 65 ");
  // Right to left: the Hebrew word at the right end, "ab cd" left of it in reading order.
  EXPECT_EQ(lefts(u"r"), "180 175 150 160 165 ");
}

TEST_F(LayoutTest, Hyphenation) {
  // МОЛОКО breaks before its 3rd and 5th letters: in 27 px the last position whose first part
  // leaves room for the hyphen wins.
  std::string d = Layout(Page("div{width:27px;hyphens:auto}",
                              "<div lang=ru>\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x9e</div>").c_str());
  EXPECT_NE(d.find("#text 0.00 0.00 20.00 12.50 \"\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e-\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 12.50 10.00 12.50 \"\xd0\x9a\xd0\x9e\""), std::string::npos) << d;
  // Without hyphens the word overflows its line whole.
  std::string whole = Layout(Page("div{width:27px}", "<div lang=ru>\xd0\x9c\xd0\x9e\xd0\x9b\xd0\x9e\xd0\x9a\xd0\x9e</div>").c_str());
  EXPECT_NE(whole.find("#text 0.00 0.00 30.00 12.50"), std::string::npos) << whole;
}

TEST_F(LayoutTest, TextTransformAndContentSizes) {
  std::string t = Layout(Page("", "<p style='margin:0;text-transform:capitalize'>hello wide-world</p>"
                                  "<p style='margin:0;text-transform:uppercase'>abc</p>").c_str());
  EXPECT_NE(t.find("\"Hello Wide-World\""), std::string::npos) << t;
  EXPECT_NE(t.find("\"ABC\""), std::string::npos) << t;
  // A float is as wide as its content up to the line (max-content), never narrower than its
  // longest word (min-content); the block that holds a float grows to cover it.
  std::string f = Layout(Page("#a,#b{float:left;clear:left}#w{width:30px}",
                              "<div id=w><div id=a>ab abcdef</div></div><div id=b>ab cd</div>").c_str());
  EXPECT_EQ(Line(f, "div#a"), "div#a 0.00 0.00 30.00 25.00");
  EXPECT_EQ(Line(f, "div#w"), "div#w 0.00 0.00 30.00 25.00");
  EXPECT_EQ(Line(f, "div#b"), "div#b 0.00 25.00 25.00 12.50");
}

TEST_F(LayoutTest, BlocksBesideFloats) {
  // A box with its own formatting context keeps out of the float; the lines of a plain block
  // run beside it.
  std::string d = Layout(Page("#f{float:left;width:100px;height:30px}#o{overflow:hidden}#n{height:5px}",
                              "<div id=f></div><div id=o>abc</div><div id=n>x</div>").c_str());
  EXPECT_EQ(Line(d, "div#o"), "div#o 100.00 0.00 300.00 12.50");
  EXPECT_EQ(Line(d, "div#n"), "div#n 0.00 12.50 400.00 5.00");
  EXPECT_NE(d.find("#text 100.00 12.50 5.00 12.50 \"x\""), std::string::npos) << d;
}

TEST_F(LayoutTest, NestedBoxesBelowHugeFloats) {
  // Each box of its own formatting context holds a float far wider than the page and the next
  // such box, which goes below the float: the boxes stack down the page however deep they nest.
  const int depth = 200;
  std::string body;
  for (int i = 0; i < depth; ++i) body += "<div class=o id=o" + std::to_string(i) + "><div class=f></div>";
  body += "x";
  for (int i = 0; i < depth; ++i) body += "</div>";
  std::string d = Layout(Page(".o{overflow:hidden;padding-left:1px}.f{float:left;width:1e30px;height:5px}", body).c_str());
  EXPECT_EQ(Line(d, "div#o0"), "div#o0 0.00 0.00 400.00 1007.50");
  EXPECT_EQ(Line(d, "div#o1"), "div#o1 1.00 5.00 399.00 1002.50");
  EXPECT_EQ(Line(d, "div#o199"), "div#o199 199.00 995.00 201.00 12.50");
}

// A page of boxes without text, checked against the boxes headless Chromium gives
// (tools/browser_layout.py); the root box differs by design: it is at least as tall as the view.
TEST_F(LayoutTest, BoxesAgreeWithABrowser) {
  auto read = [](const std::string& name) {
    std::ifstream f(std::string(QV_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  };
  // Margins, auto margins, floats, clearance, overflow hidden beside a float, absolute and
  // relative boxes; then inline blocks wrapping, border-box, min/max sizes, margins collapsing
  // through an empty block, fixed boxes; absolute boxes against a padding box with percentages,
  // percentage heights, max-height over height, min-width over width.
  // boxes4: boxes generated by ::before and ::after (blocks, a float, an inline block, a placed
  // box) and counters, seen through the places of the elements beside them.
  for (const char* name : {"boxes", "boxes2", "boxes3", "boxes4"}) {
    SCOPED_TRACE(name);
    std::string page = read(std::string(name) + ".html"), expected = read(std::string(name) + ".expected");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(Layout(page.c_str(), 800, 600), expected);
  }
}

TEST(DocumentTree, ParseOnlyOnce) {
  THtDocument doc;
  doc.Parse(u"<p>x</p>");
  EXPECT_THROW(doc.Parse(u"<p>y</p>"), EHtmlParserException);
}

TEST(ElementTree, InsertHtmlAndTextFlags) {
  THtDocument doc;
  doc.Parse(u"<div id=a><i>old</i></div>");
  auto* a = doc.BodyElement->GetChild(0);
  TElement* first = a->InsertHTML(u"<b>one</b><u>two</u>");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FTag, u"b");
  ASSERT_EQ(a->ChildCount(), 3);
  EXPECT_EQ(a->GetChild(1)->FTag, u"u");
  EXPECT_EQ(a->GetChild(2)->FTag, u"i");
  EXPECT_EQ(first->Document, &doc);
  EXPECT_FALSE(doc.NeedsReindex());
  for (TElement* x = &doc; x->NextElement(); x = x->NextElement()) EXPECT_LT(x->Index, x->NextElement()->Index);
  // A text flag set down the subtree reaches the text elements only.
  a->SetTextFlag(tfInSelection, true, false, true, nullptr);
  auto* t = static_cast<TTextElement*>(a->GetChild(2)->GetChild(0));
  EXPECT_TRUE(t->TextFlags.Contains(tfInSelection));
  a->SetTextFlag(tfInSelection, false, false, true, nullptr);
  EXPECT_FALSE(t->TextFlags.Contains(tfInSelection));
}

TEST_F(LayoutTest, CentredBlocks) {
  // A table with align=center and a block in an align=center container are centred.
  std::string d = Layout(Page("", "<div><table id=a align=center style='width:100px;height:5px'></table></div>"
                                  "<div align=center><p id=p style='width:100px;height:5px;margin:0'></p></div>").c_str());
  EXPECT_EQ(Line(d, "table#a"), "table#a 150.00 0.00 100.00 5.00");
  EXPECT_EQ(Line(d, "p#p"), "p#p 150.00 5.00 100.00 5.00");
}

TEST_F(LayoutTest, CentredBlocksAndLinesBesideFloats) {
  // Centred in the room the floats leave, whichever side they take (as a browser places them).
  const std::string css =
      ".b{width:400px;overflow:hidden}.l{float:left;width:100px;height:20px}"
      ".r{float:right;width:100px;height:20px}table{width:100px;height:5px}#o{width:100px;height:5px;overflow:hidden}";
  const std::string body =
      "<div class=b><div class=l></div><table id=t1 align=center></table></div>"
      "<div class=b><div class=r></div><table id=t2 align=center></table></div>"
      "<div class=b><div class=l></div><div class=r></div><table id=t3 align=center></table></div>"
      "<div class=b><div class=r></div><div align=center><div id=o></div></div></div>"
      "<div class=b style='text-align:center'><div class=l></div><span id=c>abc</span></div>"
      "<div class=b style='text-align:right'><div class=r></div><div class=l></div><span id=r>abc</span></div>";
  std::string d = Layout(Page(css, body).c_str(), 800, 600);
  struct {
    const char* Prefix;
    const char* Box;
  } cases[] = {
      {"table#t1", "table#t1 200.00 0.00 100.00 5.00"},  // left float: 100 + (300 - 100) / 2
      {"table#t2", "table#t2 100.00 20.00 100.00 5.00"},
      {"table#t3", "table#t3 150.00 40.00 100.00 5.00"},
      {"div#o", "div#o 100.00 60.00 100.00 5.00"},
      {"span#c", "span#c 243.00 80.00 15.00 10.00"},  // 100 + (300 - 15) / 2, on a whole pixel
      {"span#r", "span#r 285.00 100.00 15.00 10.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(d, c.Prefix), c.Box) << d;
}

TEST(LayoutInline, LineRectanglesOfAWrappedSpan) {
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("div{width:50px}span{padding-left:2px}", "<div>ab <span id=s>cdef ghij</span></div>")));
  doc.CalcSize(400, 300);
  TElement* s = nullptr;
  for (THtNode* n = &doc; n && !s; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"s") s = AsElement(n);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->StartLine(), 0);
  EXPECT_EQ(s->EndLine(), 1);
  // First line: from the opening marker (2 px of padding) over "cdef"; the second over "ghij".
  rtl::TRectF r0 = s->Rects(0), r1 = s->Rects(1);
  EXPECT_FLOAT_EQ(r0.Left, 15);
  EXPECT_FLOAT_EQ(r0.Right, 37);
  EXPECT_FLOAT_EQ(r1.Left, 0);
  EXPECT_FLOAT_EQ(r1.Right, 20);
  EXPECT_FLOAT_EQ(r1.Top - r0.Top, 12.5f);
}

TEST_F(LayoutTest, PreWrapAndPreLine) {
  // pre-wrap keeps every space and wraps after them; pre-line collapses spaces and keeps breaks.
  std::string d = Layout(Page("div{width:40px}", "<div style='white-space:pre-wrap'>aa  bb cc dd</div>"
                                                 "<div style='white-space:pre-line'>aa   bb\ncc</div>").c_str());
  EXPECT_NE(d.find("#text 0.00 0.00 35.00 12.50 \"aa  bb \""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 12.50 25.00 12.50 \"cc dd\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 25.00 25.00 12.50 \"aa bb\""), std::string::npos) << d;
  EXPECT_NE(d.find("#text 0.00 37.50 10.00 12.50 \"cc\""), std::string::npos) << d;
}

TEST(StyleSources, InlineStylesAreShared) {
  THtDocument doc;
  doc.Parse(u"<p id=a style='color:red'>x</p><p id=b style='color:red'>y</p>"
            u"<p id=c style='color:red' align=right>z</p><p id=d>w</p>");
  doc.CalcSize(400, 300);
  auto byId = [&](const char16_t* Id) {
    for (THtNode* n = &doc; n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) return AsElement(n);
    return static_cast<TElement*>(nullptr);
  };
  TElement *a = byId(u"a"), *b = byId(u"b"), *c = byId(u"c"), *d = byId(u"d");
  ASSERT_TRUE(a && b && c && d);
  // The same attribute text gives one shared sheet; presentational attributes need a sheet of
  // the element's own; no style at all needs none.
  EXPECT_EQ(a->SelfStyleSheet, b->SelfStyleSheet);
  EXPECT_NE(c->SelfStyleSheet, a->SelfStyleSheet);
  EXPECT_EQ(d->SelfStyleSheet, nullptr);
  EXPECT_EQ(TextColor(*b->FStyle), 0xFFFF0000u);
  EXPECT_EQ(TextColor(*c->FStyle), 0xFFFF0000u);
}

TEST(DocumentCycle, SizeChangesAreReportedOnce) {
  THtDocument doc;
  int32_t fired = 0;
  doc.OnSizeChanged = [&](THtDocument*) { ++fired; };
  doc.Parse(u"<p>some words that wrap</p>");
  doc.CalcSize(400, 300);
  EXPECT_EQ(fired, 1);
  doc.CalcSize(400, 300);  // the same content size
  EXPECT_EQ(fired, 1);
  doc.CalcSize(60, 300);   // narrower: more lines
  EXPECT_EQ(fired, 2);
}

TEST_F(LayoutTest, BorderBoxLimits) {
  // With border-box sizing max-width and min-width hold the border box.
  std::string d = Layout(Page("div{box-sizing:border-box;padding:0 10px;height:2px}",
                              "<div id=a style='max-width:100px'></div><div id=b style='width:10px;min-width:50px'></div>").c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 100.00 2.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 2.00 50.00 2.00");
}

TEST_F(LayoutTest, BorderBoxHeightLimits) {
  // min-height and max-height hold paddings and borders too under border-box sizing.
  std::string d = Layout(Page("div{box-sizing:border-box;padding:10px;border:5px solid}",
                              "<div id=a style='min-height:50px'></div><div id=b style='height:100px;max-height:50px'></div>"
                              "<div id=c style='box-sizing:content-box;min-height:50px'></div>").c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 400.00 50.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 50.00 400.00 50.00");
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 100.00 400.00 80.00");
}

TEST_F(LayoutTest, AutoMarginsBesideLimitedWidths) {
  // Auto side margins share the room left by the used width, whether the width was given or
  // held back by max-width; a width that min-width widens past the room gets no margin.
  struct TCase {
    const char* Style;
    const char* Box;
  } cases[] = {
      {"max-width:200px;margin:0 auto", "div#x 100.00 0.00 200.00 2.00"},
      {"max-width:100px;margin-left:auto", "div#x 300.00 0.00 100.00 2.00"},
      {"max-width:100px;margin-right:auto", "div#x 0.00 0.00 100.00 2.00"},
      {"max-width:100px;padding:0 10px;border:5px solid;margin:0 auto;height:2px;border-width:0 5px",
       "div#x 135.00 0.00 130.00 2.00"},
      {"width:300px;max-width:100px;margin:0 auto", "div#x 150.00 0.00 100.00 2.00"},
      {"width:100px;min-width:200px;margin:0 auto", "div#x 100.00 0.00 200.00 2.00"},
      {"min-width:500px;margin:0 auto", "div#x 0.00 0.00 500.00 2.00"},
      {"margin:0 auto", "div#x 0.00 0.00 400.00 2.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Style);
    std::string d = Layout(Page("div{height:2px}", std::string("<div id=x style='") + c.Style + "'></div>").c_str());
    EXPECT_EQ(Line(d, "div#x"), c.Box);
  }
  // A second layout at another width gives the margins of that width.
  THtDocument doc;
  doc.Parse(rtl::UTF8ToUTF16(Page("div{height:2px}", "<div id=x style='max-width:200px;margin:0 auto'></div>")));
  doc.CalcSize(400, 300);
  doc.CalcSize(600, 300);
  EXPECT_EQ(Line(rtl::UTF16ToUTF8(LayoutBoxTree(doc)), "div#x"), "div#x 200.00 0.00 200.00 2.00");
}

TEST_F(LayoutTest, AbsoluteBoxesBetweenTheirOffsets) {
  // Given both offsets of an axis and an auto size, an absolute box takes the room between
  // them (within its limits); given the size too, auto margins centre it there.
  const std::string css =
      ".cb{position:relative;width:300px;height:200px;padding:10px}"
      ".cb div{position:absolute}";
  struct TCase {
    const char* Style;
    const char* Box;
  } cases[] = {
      {"top:10px;bottom:20px;width:30px", "div#x 10.00 10.00 30.00 190.00"},
      {"left:10px;right:30px;top:0;height:10px", "div#x 10.00 0.00 280.00 10.00"},
      {"left:10%;right:10%;top:0;height:10px", "div#x 32.00 0.00 256.00 10.00"},
      {"top:0;bottom:0;height:auto;max-height:50px;width:5px", "div#x 10.00 0.00 5.00 50.00"},
      {"top:0;bottom:0;min-height:300px;width:5px", "div#x 10.00 0.00 5.00 300.00"},
      {"top:0;bottom:0;padding:5px;border:1px solid;width:5px", "div#x 10.00 0.00 17.00 220.00"},
      {"top:0;bottom:0;left:0;right:0;width:100px;height:40px;margin:auto", "div#x 110.00 90.00 100.00 40.00"},
      {"top:0;left:0;right:0;width:100px;height:40px;margin-left:auto", "div#x 220.00 0.00 100.00 40.00"},
      {"top:0;left:0;width:100px;height:40px;margin:auto", "div#x 0.00 0.00 100.00 40.00"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Style);
    std::string d = Layout(Page(css, std::string("<div class=cb><div id=x style='") + c.Style + "'></div></div>").c_str());
    EXPECT_EQ(Line(d, "div#x"), c.Box);
  }
  // Against the view when no ancestor is positioned.
  std::string d = Layout(Page("#x{position:absolute;left:50px;right:50px;top:100px;bottom:0}", "<div id=x></div>").c_str());
  EXPECT_EQ(Line(d, "div#x"), "div#x 50.00 100.00 300.00 200.00");
}

TEST_F(LayoutTest, LengthsFromCustomProperties) {
  // Lengths of custom properties reach margins (through the shorthand too), sizes and offsets.
  std::string d = Layout(Page(":root{--m:30px;--w:100px;--h:20px;--p:10%;--c:calc(10px + 5px)}div{height:2px}"
                              "#a{margin:var(--m)}#b{margin:0 var(--m)}#c{width:var(--w);height:var(--h)}"
                              "#d{position:relative;left:var(--w);width:var(--p)}#e{margin-left:var(--c)}"
                              "#f{margin:var(--none, 7px) 0}",
                              "<div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div>"
                              "<div id=f></div>").c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 30.00 30.00 340.00 2.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 30.00 62.00 340.00 2.00");
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 64.00 100.00 20.00");
  EXPECT_EQ(Line(d, "div#d"), "div#d 100.00 84.00 40.00 2.00");
  EXPECT_EQ(Line(d, "div#e"), "div#e 15.00 86.00 385.00 2.00");
  EXPECT_EQ(Line(d, "div#f"), "div#f 0.00 95.00 400.00 2.00");
}

TEST_F(LayoutTest, SidesFromCustomPropertiesOfSeveralValues) {
  // A custom property may stand for several sides of a four-side value, alone or among others.
  std::string d = Layout(Page(":root{--two:10px 20px;--one:3px}div{height:2px}"
                              "#a{margin:var(--two)}#b{margin:var(--two) 0}#c{padding:0 var(--two)}"
                              "#d{border-style:solid;border-width:var(--one) 0}#e{margin:var(--none) 5px}",
                              "<div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div>").c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 20.00 10.00 360.00 2.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 20.00 22.00 360.00 2.00");
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 24.00 400.00 22.00");
  EXPECT_EQ(Line(d, "div#d"), "div#d 0.00 46.00 400.00 8.00");
  // An undefined reference without a fallback makes the whole value invalid: no side is set.
  EXPECT_EQ(Line(d, "div#e"), "div#e 0.00 54.00 400.00 2.00");
}

TEST(ElementStyle, BorderColoursFromCustomProperties) {
  // The colour a border shorthand or a border-color names through a custom property.
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>:root{--c:#ff0000;--g:rgb(0, 128, 0)}"
            u"#a{border:4px solid var(--c)}#b{border:1px dotted var(--g)}#c{border-style:solid;border-color:var(--c)}"
            u"#d{border:2px solid var(--none, #0000ff)}#e{border-style:solid;border-color:#00f var(--c)}"
            u"</style></head><body><p id=a></p><p id=b></p><p id=c></p><p id=d></p><p id=e></p></body></html>");
  doc.CalcSize(400, 300);
  auto top = [&](const char16_t* Id) { return BorderTopColor(*doc.GetElementbyId(Id)->FStyle); };
  EXPECT_EQ(top(u"a"), 0xFFFF0000u);
  EXPECT_EQ(top(u"b"), 0xFF008000u);
  EXPECT_EQ(top(u"c"), 0xFFFF0000u);
  EXPECT_EQ(top(u"d"), 0xFF0000FFu);
  EXPECT_EQ(top(u"e"), 0xFF0000FFu);
  EXPECT_EQ(BorderRightColor(*doc.GetElementbyId(u"e")->FStyle), 0xFFFF0000u);
}

TEST(ElementStyle, ShorthandsSplitAfterTheirCustomPropertiesAreReplaced) {
  // A shorthand whose parts come from custom properties is split once they are replaced, so each
  // part reaches its own longhand whatever the reference stands for; longhands are compiled from
  // what their references stand for, as if it were written out.
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>:root{--w:4px;--c:#00ff00;--f:20px;--s:dashed;--wc:6px dotted}"
            u"#a{border:var(--w) var(--s) var(--c)}#b{border-top:var(--w) solid}#c{font:var(--f) serif}"
            u"#d{font:bold var(--f)/30px serif}#e{background:var(--c)}#f{outline:var(--wc)}"
            u"#g{border-left:var(--wc) red}#h{flex:var(--n, 3)}#i{overflow:var(--o, hidden scroll)}"
            u"#j{border:var(--none) solid}#k{list-style:var(--none, square)}"
            u"#l{font-family:var(--m)}:root{--m:'Liberation Mono', monospace;--h:0.5;--ss:solid dashed}"
            u"#m{font-size:var(--f);line-height:var(--f);opacity:var(--h);color:var(--c)}"
            u"#n{border-top-width:var(--w);border-top-style:solid;border-style:var(--ss)}</style></head><body>"
            u"<div id=a>a</div><div id=b>b</div><div id=c>c</div><div id=d>d</div><div id=e>e</div>"
            u"<div id=f>f</div><div id=g>g</div><div id=h>h</div><div id=i>i</div><div id=j>j</div>"
            u"<ul><li id=k>k</li></ul><p id=l>l</p><p id=m>m</p><p id=n>n</p></body></html>");
  doc.CalcSize(400, 300);
  using TGet = double (*)(TBaseElementStyle&);
  struct TCase {
    const char16_t* Id;
    const char* What;
    TGet Get;
    double Want;
  } cases[] = {
      {u"a", "border-top-width", [](TBaseElementStyle& S) -> double { return BorderTopWidth(S).Px(); }, 4},
      {u"a", "border-top-style", [](TBaseElementStyle& S) -> double { return S.BorderTopStyle(); }, lsDashed},
      {u"a", "border-top-color", [](TBaseElementStyle& S) -> double { return BorderTopColor(S); }, 0xFF00FF00u},
      {u"b", "border-top-width", [](TBaseElementStyle& S) -> double { return BorderTopWidth(S).Px(); }, 4},
      {u"c", "font-size", [](TBaseElementStyle& S) -> double { return FontSize(S).Px(); }, 20},
      {u"d", "font-size", [](TBaseElementStyle& S) -> double { return FontSize(S).Px(); }, 20},
      {u"d", "line-height", [](TBaseElementStyle& S) -> double { return LineHeight(S).Px(); }, 30},
      {u"e", "background-color", [](TBaseElementStyle& S) -> double { return BackgroundColor(S); }, 0xFF00FF00u},
      {u"f", "outline-width", [](TBaseElementStyle& S) -> double { return OutlineWidthPx(S); }, 6},
      {u"g", "border-left-width", [](TBaseElementStyle& S) -> double { return BorderLeftWidth(S).Px(); }, 6},
      {u"g", "border-left-style", [](TBaseElementStyle& S) -> double { return S.BorderLeftStyle(); }, lsDotted},
      {u"h", "flex-grow", [](TBaseElementStyle& S) -> double { return FlexGrow(S); }, 3},
      {u"i", "overflow-x", [](TBaseElementStyle& S) -> double { return OverflowX(S); }, eoHidden},
      {u"i", "overflow-y", [](TBaseElementStyle& S) -> double { return OverflowY(S); }, eoScroll},
      // An undefined reference without a fallback makes the whole shorthand invalid.
      {u"j", "border-top-style", [](TBaseElementStyle& S) -> double { return S.BorderTopStyle(); }, lsNone},
      {u"k", "list-style-type", [](TBaseElementStyle& S) -> double { return ListStyleType(S); }, lstSquare},
      // Longhands as declared, read from their compiled values.
      {u"m", "font-size", [](TBaseElementStyle& S) -> double { return FontSize(S).Px(); }, 20},
      {u"m", "line-height", [](TBaseElementStyle& S) -> double { return LineHeight(S).Px(); }, 20},
      {u"m", "opacity", [](TBaseElementStyle& S) -> double { return Opacity(S); }, 0.5},
      {u"m", "color", [](TBaseElementStyle& S) -> double { return TextColor(S); }, 0xFF00FF00u},
      {u"n", "border-top-width", [](TBaseElementStyle& S) -> double { return BorderTopWidth(S).Px(); }, 4},
      {u"n", "border-right-style", [](TBaseElementStyle& S) -> double { return S.BorderRightStyle(); }, lsDashed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(rtl::UTF16ToUTF8(c.Id)) + " " + c.What);
    TElement* e = doc.GetElementbyId(c.Id);
    ASSERT_TRUE(e && e->FStyle);
    EXPECT_EQ(c.Get(*e->FStyle), c.Want);
  }
  // A family list is read as a whole once its reference is replaced.
  EXPECT_EQ(rtl::UTF16ToUTF8(doc.GetElementbyId(u"l")->FStyle->FontFamily()), "Liberation Mono");
}

TEST_F(LayoutTest, ValuesFromCustomPropertiesKeepTheirPlaceInTheCascade) {
  // A style attribute's value written with var() beats a rule's, and an important rule beats
  // both, as their values written out do; in a list item it beats the default sheet's.
  std::string d = Layout(Page(":root{--h:40px;--m:30px}.q{min-height:10px}.i{margin-left:5px !important}",
                              "<div id=a class=q style='min-height:var(--h)'>a</div>"
                              "<div id=b class=i style='margin-left:var(--m)'>b</div>"
                              "<div id=c style='margin-left:var(--m)'>c</div>"
                              "<ul><li id=d style='min-height:var(--h)'>d</li></ul>").c_str());
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 0.00 400.00 40.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 5.00 40.00 395.00 12.50");
  EXPECT_EQ(Line(d, "div#c"), "div#c 30.00 52.50 370.00 12.50");
  EXPECT_EQ(Line(d, "li#d"), "li#d 40.00 75.00 360.00 40.00");
}

TEST_F(LayoutTest, MarginsCollapseThroughParents) {
  // A first child's top margin joins its container's, which joins the bottom margin of the
  // block before it, however deep; a last child's bottom margin passes through its container
  // into the space before the next block, past white space between the tags.
  std::string d = Layout(Page("p{margin:10px 0;height:20px}",
                              "<div id=a><p id=a1></p></div>\n<div id=b><p id=b1></p><p id=b2></p></div>\n"
                              "<section id=c style='display:block'><div id=c1><p id=c2></p></div></section>\n"
                              "<div id=d style='padding-top:1px'><p id=d1></p></div>\n").c_str());
  EXPECT_EQ(Line(d, "body"), "body 0.00 10.00 400.00 151.00");
  EXPECT_EQ(Line(d, "div#a"), "div#a 0.00 10.00 400.00 20.00");
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 40.00 400.00 50.00");
  EXPECT_EQ(Line(d, "p#b2"), "p#b2 0.00 70.00 400.00 20.00");
  EXPECT_EQ(Line(d, "section#c"), "section#c 0.00 100.00 400.00 20.00");
  EXPECT_EQ(Line(d, "p#c2"), "p#c2 0.00 100.00 400.00 20.00");
  EXPECT_EQ(Line(d, "div#d"), "div#d 0.00 130.00 400.00 31.00");
  EXPECT_EQ(Line(d, "p#d1"), "p#d1 0.00 141.00 400.00 20.00");
}

TEST_F(LayoutTest, FirstAndLastChildMarginsOfEveryKind) {
  // A container of a given height keeps it when its first child's margin joins its own; a
  // negative first margin joins the container's as the most negative of them; empty children
  // let their margins collapse through to the container's end.
  std::string d = Layout(Page("p{margin:0;height:20px}div{display:block}",
                              "<p id=a></p><div id=b style='height:60px'><p id=b1 style='margin-top:25px'></p></div>"
                              "<div id=c style='margin-top:-10px'><p id=c1 style='margin-top:-4px'></p></div>"
                              "<div id=d style='margin-top:10px'><p id=d1 style='margin-top:-4px'></p></div>"
                              "<div id=e><div id=e1 style='margin:12px 0;height:0'></div>"
                              "<div id=e2 style='margin:8px 0;height:0'></div></div><p id=f></p>").c_str());
  EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 45.00 400.00 60.00");
  EXPECT_EQ(Line(d, "p#b1"), "p#b1 0.00 45.00 400.00 20.00");
  EXPECT_EQ(Line(d, "div#c"), "div#c 0.00 95.00 400.00 20.00");
  EXPECT_EQ(Line(d, "p#c1"), "p#c1 0.00 95.00 400.00 20.00");
  EXPECT_EQ(Line(d, "div#d"), "div#d 0.00 121.00 400.00 20.00");
  EXPECT_EQ(Line(d, "p#d1"), "p#d1 0.00 121.00 400.00 20.00");
  EXPECT_EQ(Line(d, "div#e"), "div#e 0.00 153.00 400.00 0.00");
  EXPECT_EQ(Line(d, "p#f"), "p#f 0.00 153.00 400.00 20.00");
}

TEST_F(LayoutTest, AdjoiningMarginsOfBothSigns) {
  // Two adjoining margins are one: the largest positive one plus the most negative one.
  struct TCase {
    int Bottom, Top, Gap;
  } cases[] = {{12, -8, 4}, {-4, -8, -8}, {10, 20, 20}, {20, 10, 20}, {-10, 5, -5}, {0, -6, -6}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Bottom) + " " + std::to_string(c.Top));
    std::string d = Layout(Page("div{height:20px}", "<div style='margin-top:50px;margin-bottom:" +
                                                        std::to_string(c.Bottom) + "px'></div><div id=b style='margin-top:" +
                                                        std::to_string(c.Top) + "px'></div>").c_str());
    EXPECT_EQ(Line(d, "div#b"), "div#b 0.00 " + std::to_string(70 + c.Gap) + ".00 400.00 20.00");
  }
}

TEST(ComputedStyle, KeywordsFromCustomPropertiesAndParents) {
  // Keywords a custom property stands for, applied at once (display, position) or read later
  // (float); display: inherit takes the parent's computed value, however the parent got it.
  THtDocument doc;
  doc.Parse(u"<!doctype html><html><head><style>:root{--d:inline;--n:none;--f:right}"
            u"#a{display:var(--d)}#a span{display:inherit}#b{display:var(--n)}#c{position:var(--p, absolute)}"
            u"#e{float:var(--f)}.i{display:inline}.k>*{display:inherit}</style></head><body>"
            u"<div id=a><span id=s>a</span></div><div id=b>b</div><div id=c>c</div><div id=e>e</div>"
            u"<div class='i k'><p id=p>p</p></div><span class=k><div id=q>q</div></span>"
            u"<div style='display:inline-block'><span id=r style='display:inherit'>r</span></div></body></html>");
  doc.CalcSize(400, 300);
  EXPECT_EQ(doc.GetElementbyId(u"p")->FStyle->FDisplay, dsInline);
  EXPECT_EQ(doc.GetElementbyId(u"q")->FStyle->FDisplay, dsInline);
  EXPECT_EQ(doc.GetElementbyId(u"r")->FStyle->FDisplay, dsInlineBlock);
  EXPECT_EQ(doc.GetElementbyId(u"a")->FStyle->FDisplay, dsInline);
  EXPECT_EQ(doc.GetElementbyId(u"s")->FStyle->FDisplay, dsInline);
  EXPECT_EQ(doc.GetElementbyId(u"b")->FStyle->FDisplay, dsNone);
  EXPECT_EQ(doc.GetElementbyId(u"c")->FStyle->FPosition, epAbsolute);
  EXPECT_TRUE(doc.GetElementbyId(u"e")->IsFloated());
  EXPECT_EQ(Float(*doc.GetElementbyId(u"e")->FStyle), fRight);
}

TEST(ElementTree, DeletingLaidOutElementsLeavesNoRunBehind) {
  THtDocument doc;
  doc.Parse(u"<p>a <b>bold</b> <span id=s>c <i>d</i> e</span> f</p>");
  doc.CalcSize(400, 300);
  TElement* p = doc.BodyElement->GetChild(0);
  TElement* span = nullptr;
  for (THtNode* n = p; n && !span; n = n->NextNode())
    if (n->GetAttribute(u"id") == u"s") span = AsElement(n);
  ASSERT_NE(span, nullptr);
  span->DeleteChild(span->GetChild(1));  // the i element, whose runs sat in the paragraph's flow
  p->DeleteChild(p->GetChild(1));        // the b element
  EXPECT_TRUE(doc.NeedsLayout());
  // Before the next layout nothing reaches a freed run; after it the boxes are whole again.
  (void)span->Rects(0);
  (void)LayoutBoxTree(doc);
  doc.CalcSize(400, 300);
  std::string d = rtl::UTF16ToUTF8(LayoutBoxTree(doc));
  EXPECT_EQ(d.find("  b "), std::string::npos) << d;
  EXPECT_NE(d.find("span#s"), std::string::npos) << d;
}

TEST(LineBlocks, RunsKeepTheirPlaceOrderAndSlots) {
  THtLineBlocks L;
  L.Reserve(20);
  THtLineBlock* a = L.CreateBlock(nullptr);
  THtLineBlock* b = L.CreateBlock(nullptr);
  THtLineBlock* c = L.CreateBlock(nullptr);
  // A reservation of many runs is one allocation: its runs lie side by side.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  a->Start = 1, b->Start = 2, c->Start = 3;
  THtLineBlock* d = L.InsertAfter(a, nullptr);
  d->Start = 9;
  std::vector<THtLineBlock*> held;
  for (int32_t i = 0; i < 2000; ++i) held.push_back(L.CreateBlock(nullptr)), held.back()->Start = 100 + i;
  ASSERT_EQ(L.Count(), 2004);
  EXPECT_EQ(L.GetBlock(0), a);
  EXPECT_EQ(L.GetBlock(1), d);
  EXPECT_EQ(L.GetBlock(2)->Start, 2);
  EXPECT_EQ(L.GetBlock(3)->Start, 3);
  for (int32_t i = 0; i < 2000; ++i) ASSERT_EQ(L.GetBlock(4 + i), held[size_t(i)]);
  EXPECT_EQ(held.back()->Start, 2099);
  // Truncated runs are freed; new runs take their slots and start with default fields.
  L.Truncate(2);
  ASSERT_EQ(L.Count(), 2);
  THtLineBlock* e = L.CreateBlock(nullptr);
  EXPECT_EQ(e->Start, 0);
  EXPECT_EQ(e->NextBlock, nullptr);
  EXPECT_EQ(e->BlankWidth, -1);
  EXPECT_EQ(L.GetBlock(2), e);
  L.Truncate(0);
  EXPECT_EQ(L.Count(), 0);
  EXPECT_EQ(L.GetLineBlock(0), nullptr);
  L.CreateBlock(nullptr)->Line = 4;
  EXPECT_EQ(L.GetLineBlock(4), L.GetBlock(0));
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
}

namespace {
// A splitter that leaves the blanks out, so that its pieces do not follow each other.
class TGapSplitter : public TFixedMetricsCanvasClass {
 public:
  void SplitString(const String& s, THtTextRuns& Runs, const THtTextRunClass* RunClass) const override {
    THtTextRuns all;
    TFixedMetricsCanvasClass::SplitString(s, all, RunClass);
    for (int32_t i = 0; i < all.Count(); ++i)
      if (!all.GetRun(i)->Flags.Contains(trfBlank)) Runs.AddRun() = *all.GetRun(i);
  }
};
}  // namespace

// A text's runs show the characters its splitter's pieces cut, also where the pieces leave
// characters between them; and where they follow each other, run after run.
TEST(TextPieces, RunsShowTheCharactersOfTheirPieces) {
  static const TGapSplitter gaps;
  for (const bool gapped : {true, false}) {
    SCOPED_TRACE(gapped ? "gaps" : "no gaps");
    THtDocument doc;
    if (gapped) doc.CanvasClass = &gaps;
    doc.Parse(u"<p>ab cd  efg h</p>");
    doc.CalcSize(400, 300);
    auto* t = dynamic_cast<TTextElement*>(doc.BodyElement->GetChild(0)->GetNode(0));
    ASSERT_NE(t, nullptr);
    const std::vector<std::pair<int32_t, String>> want =
        gapped ? std::vector<std::pair<int32_t, String>>{{1, u"ab"}, {4, u"cd"}, {8, u"efg"}, {12, u"h"}}
               : std::vector<std::pair<int32_t, String>>{
                     {1, u"ab"}, {3, u" "}, {4, u"cd"}, {6, u" "}, {8, u"efg"}, {11, u" "}, {12, u"h"}};
    ASSERT_EQ(t->LineBlocks.Count(), int32_t(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      const THtLineBlock* b = t->LineBlocks.GetBlock(int32_t(i));
      EXPECT_EQ(b->Start, want[i].first) << i;
      EXPECT_EQ(t->RunText(*b), want[i].second) << i;
    }
    // Laid out again, the runs are built from the kept pieces the same way.
    doc.CalcSize(300, 300);
    ASSERT_EQ(t->LineBlocks.Count(), int32_t(want.size()));
    EXPECT_EQ(t->LineBlocks.GetBlock(int32_t(want.size()) - 1)->Start, 12);
  }
}

// Runs of a reservation held as its slots: truncating and growing within the slots keeps them
// in place; the first run beyond them or inserted between them lists them, still in place.
TEST(LineBlocks, SlotRunsStayInPlaceWhenListed) {
  for (const bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "grow");
    THtLineBlocks L;
    L.Reserve(40);
    std::vector<THtLineBlock*> held;
    for (int32_t i = 0; i < 40; ++i) held.push_back(L.CreateBlock(nullptr)), held.back()->Start = i;
    for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(L.GetBlock(i), held[0] + i);
    EXPECT_THROW(L.GetBlock(40), std::out_of_range);
    EXPECT_THROW(L.GetBlock(-1), std::out_of_range);
    L.Truncate(25);
    ASSERT_EQ(L.Count(), 25);
    EXPECT_THROW(L.GetBlock(25), std::out_of_range);
    // A reservation the slots hold changes nothing; new runs take the freed slots in order.
    L.Reserve(15);
    for (int32_t i = 25; i < 40; ++i) {
      THtLineBlock* b = L.CreateBlock(nullptr);
      ASSERT_EQ(b, held[size_t(i)]);
      EXPECT_EQ(b->Start, 0);
      EXPECT_EQ(b->BlankWidth, -1);
      b->Start = i;
    }
    if (insert) {
      THtLineBlock* m = L.InsertAfter(held[9], nullptr);
      m->Start = 1000;
      held.insert(held.begin() + 10, m);
    } else {
      L.Reserve(30);
      for (int32_t i = 40; i < 70; ++i) held.push_back(L.CreateBlock(nullptr)), held.back()->Start = i;
    }
    ASSERT_EQ(L.Count(), int32_t(held.size()));
    for (int32_t i = 0; i < L.Count(); ++i) ASSERT_EQ(L.GetBlock(i), held[size_t(i)]) << i;
    EXPECT_EQ(L.GetBlock(39)->Start, insert ? 38 : 39);
    EXPECT_EQ(L.GetBlock(L.Count() - 1)->Start, insert ? 39 : 69);
    held[5]->Line = 3;
    EXPECT_EQ(L.GetLineBlock(3), held[5]);
    L.Truncate(0);
    EXPECT_EQ(L.Count(), 0);
    // After a clear a small list is built one by one again.
    L.Reserve(3);
    L.CreateBlock(nullptr)->Start = 7;
    EXPECT_EQ(L.GetBlock(0)->Start, 7);
    EXPECT_THROW(L.GetBlock(1), std::out_of_range);
  }
}
