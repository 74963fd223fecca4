// The document's queries and the HTML it generates about itself.
#include <gtest/gtest.h>

#include <vector>

#include "layout/run_chain.h"
#include "markup/node_list.h"
#include "selection_fixture.h"

using namespace qv;
using namespace qv::test;

namespace {

std::string Str(int64_t V) { return std::to_string(V); }

}  // namespace

// The position is both input and result and counts from 1. In "abc xyz abc" the hits for "abc" are
// at 1 and 9, and "xyz" is at 5.
TEST(DocumentQueries, FindTextDownAndUp) {
  auto d = Doc("<p id=p>abc xyz abc</p><p id=q>ABC</p>");
  TTextElement* p = TextIn(*d, "p");
  TTextElement* q = TextIn(*d, "q");
  int32_t pos = 1;
  // Searching down includes the start position, so a hit that begins right there is found and the
  // position stays 1.
  EXPECT_EQ(d->FindText(u"abc", pos, p, true, false), p);
  EXPECT_EQ(pos, 1);
  pos = 2;
  EXPECT_EQ(d->FindText(u"abc", pos, p, true, false), p);
  EXPECT_EQ(pos, 9);
  pos = 10;
  // Nothing is left in p from 10 on, so the search moves to the next text and the position
  // restarts there. The match with "ABC" shows that case is ignored here.
  EXPECT_EQ(d->FindText(u"abc", pos, p, true, false), q);
  EXPECT_EQ(pos, 1);
  pos = 10;
  // The same start with the last argument set finds nothing, not even the "ABC" that the call
  // before returned.
  EXPECT_EQ(d->FindText(u"abc", pos, p, true, true), nullptr);
  // Upward from the middle: the nearest earlier hit, counted from the start of the text.
  pos = 9;
  // Searching up leaves out a hit at the start position itself: from 9 the result is 1, and only
  // from 11 is it 9.
  EXPECT_EQ(d->FindText(u"abc", pos, p, false, false), p);
  EXPECT_EQ(pos, 1);
  pos = 11;
  EXPECT_EQ(d->FindText(u"abc", pos, p, false, false), p);
  EXPECT_EQ(pos, 9);
  pos = 1;
  EXPECT_EQ(d->FindText(u"xyz", pos, q, false, false), p);
  EXPECT_EQ(pos, 5);
  // Without an element to start from there is no result.
  EXPECT_EQ(d->FindText(u"abc", pos, nullptr, true, false), nullptr);
}

TEST(DocumentQueries, SearchResultPage) {
  auto d = Doc("<h2>Head &lt;1&gt;</h2><p id=p>Some text with foo and more foo.</p>");
  TTextElement* p = TextIn(*d, "p");
  const std::string t = Str(p->AbsoluteTagIndex());
  // With the flag set the text is trimmed and split into words. The hits are listed word by word,
  // not in text order: both for "foo", at 16 and 29, come before "more" at 24. The href counts
  // from 0, while the visible number counts from 1.
  EXPECT_EQ(U8(d->CreateSearchResult(u"  foo more ", true)),
            "<h2>Head &lt;1&gt;</h2>"
            "<p>1. <a href=\"0\" pos=\"" + t + "\" charpos=\"16\">Some text with <span>foo</span> and more foo.</a></p>"
            "<p>2. <a href=\"1\" pos=\"" + t + "\" charpos=\"29\">Some text with foo and more <span>foo</span>.</a></p>"
            "<p>3. <a href=\"2\" pos=\"" + t + "\" charpos=\"24\">Some text with foo and <span>more</span> foo.</a></p>");
  // 23 is the length of the escaped heading, so this checks only that the upper-case search has
  // hits and that the page opens with their heading.
  EXPECT_EQ(U8(d->CreateSearchResult(u"FOO", false)).substr(0, 23), "<h2>Head &lt;1&gt;</h2>");
  // No hit gives a placeholder, without the heading.
  EXPECT_EQ(U8(d->CreateSearchResult(u"absent", false)), "<h3>-</h3>");
}

TEST(DocumentQueries, SearchSnippetsStartAtAWord) {
  std::string longWord(99, 'x');
  // In the second paragraph the hit is at 41. The blank at 14 is only 27 characters back, too
  // near, so the snippet starts at the blank at 8, which is 33 back, and that blank is part of it.
  auto d = Doc("<p id=p>" + longWord + "foo</p><p id=q>one two three four five six seven eight foo</p>");
  const std::string r = U8(d->CreateSearchResult(u"foo", false));
  // Inside a long word: 60 characters before the hit.
  EXPECT_NE(r.find("charpos=\"100\">" + std::string(60, 'x') + "<span>foo</span>"), std::string::npos) << r;
  // Otherwise the snippet goes back to the separator before a word, 30 or more characters back.
  EXPECT_NE(r.find("charpos=\"41\"> three four five six seven eight <span>foo</span>"), std::string::npos) << r;
}

TEST(DocumentQueries, ManyHitsAreCapped) {
  std::string text;
  // This makes 12000 hits, well over the limit of 10000 entries.
  for (int i = 0; i < 6000; ++i) text += "a a ";
  auto d = Doc("<p>" + text + "</p>");
  const String r = d->CreateSearchResult(u"a", false);
  EXPECT_NE(r.find(u"<p>10000. "), String::npos);
  EXPECT_EQ(r.find(u"<p>10001. "), String::npos);
}

TEST(DocumentQueries, TableOfContentsEscapesTheAttribute) {
  auto d = Doc("<h1>Intro</h1><p>x</p><h2>Say \"hi\" &amp; go</h2><h6>no</h6><h3>x<b>y</b></h3>");
  // Quotes are escaped in the attribute but stay as they are in the heading's text, while the
  // ampersand is escaped in both. The h6 is left out, and the b inside the h3 adds its text
  // without its tags.
  EXPECT_EQ(U8(d->CreateTableofContents()),
            "<h1 content=\"Intro\">Intro</h1>"
            "<h2 content=\"Say &quot;hi&quot; &amp; go\">Say \"hi\" &amp; go</h2>"
            "<h3 content=\"xy\">xy</h3>");
}

TEST(DocumentQueries, LookupsByIdAttributeAndTagIndex) {
  // The id "a" is there twice on purpose: the single lookup returns the first in document order,
  // the div, and the list gets both. Ids are compared with case.
  auto d = Doc("<div id=a title=t1><span id=b title=''>x</span><span id=a>y</span></div>");
  EXPECT_EQ(d->GetElementbyId(u"a"), d->GetElementbyId(u"a"));
  EXPECT_EQ(d->GetElementbyId(u"a")->Tag(), u"div");
  EXPECT_EQ(d->GetElementbyId(u"A"), nullptr);
  THtNodeList ids(false, false);
  d->GetElementsbyID(u"a", ids);
  EXPECT_EQ(ids.Count(), 2);
  THtNodeList titled(false, false), untitled(false, false);
  d->GetElementsbyAttr(u"title", u"t1", titled);
  ASSERT_EQ(titled.Count(), 1);
  EXPECT_EQ(titled.GetNode(0), ById(*d, "a"));
  // An empty value matches elements whose attribute is empty and also those that do not have it.
  d->GetElementsbyAttr(u"title", u"", untitled);
  int32_t all = 0;
  for (TElement* e = d->NextElement(); e; e = e->NextElement()) ++all;
  EXPECT_EQ(untitled.Count(), all - 1);  // all but the div
  for (const char* id : {"a", "b"}) {
    TElement* e = ById(*d, id);
    EXPECT_EQ(d->ElementbyAbsoluteTagIndex(e->AbsoluteTagIndex()), e);
  }
  // Index 0 is the document itself, and an index past the last element gives null.
  EXPECT_EQ(d->ElementbyAbsoluteTagIndex(0), d.get());
  EXPECT_EQ(d->ElementbyAbsoluteTagIndex(100000), nullptr);
}

TEST(DocumentQueries, LinearPositions) {
  auto d = Doc("<p id=p>abc</p><p id=q>def</p>");
  TTextElement* p = TextIn(*d, "p");
  TTextElement* q = TextIn(*d, "q");
  // Linear positions count from 0 across the texts: "abc" takes 0 to 2 and "def" 3 to 5.
  EXPECT_EQ(q->AbsoluteLinePosition(), 3);
  EXPECT_EQ(d->GetElementbyAbsolutePosition(4, false), q);
  EXPECT_EQ(d->GetElementbyAbsolutePosition(1, false), p);
  EXPECT_EQ(d->GetElementbyAbsolutePosition(-1, false), nullptr);
  // The call rewrites the position to one within the line's run, counted from 1: linear 4 is the
  // "e" of "def", its second character.
  int32_t pos = 4;
  THtLineBlock* r = d->GetLineBlockbyAbsoluteCharPosition(pos);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->E, q);
  EXPECT_EQ(pos, 2);
}

TEST(DocumentQueries, ElementAndCharacterNearAPoint) {
  auto d = Doc("<p id=p>abc def</p><div style='height:40px'></div>");
  d->SceneScale = 2;
  d->FDocOffsetX = 10;
  // The offset is added before scaling: (5 + 10) * 2 = 30 across and 6 * 2 = 12 down.
  rtl::TPointF v = d->DocumenttoViewport(rtl::TPointF(5, 6));
  EXPECT_FLOAT_EQ(v.X, 30);
  EXPECT_FLOAT_EQ(v.Y, 12);
  rtl::TPointF back = d->ViewporttoDocument(v);
  EXPECT_FLOAT_EQ(back.X, 5);
  EXPECT_FLOAT_EQ(back.Y, 6);
  EXPECT_EQ(d->GetElementAt(int32_t(v.X), int32_t(v.Y), u"", u""), TextIn(*d, "p"));
  // Back to scale 1 and no offset, so that the points below are document pixels as well.
  d->SceneScale = 1;
  d->FDocOffsetX = 0;
  TElement* e = nullptr;
  int32_t cp = 0;
  d->GetNearestElement(22, 5, e, cp);
  EXPECT_EQ(e, TextIn(*d, "p"));
  EXPECT_EQ(cp, 5);
  // Below everything: the last line's run nearest across.
  d->GetNearestElement(31, 200, e, cp);
  EXPECT_EQ(e, TextIn(*d, "p"));
  EXPECT_EQ(cp, 7);
}

TEST(DocumentQueries, WordsAndReplacingThem) {
  auto d = Doc("<p>one, two</p><p>3x <b>fo</b>ur</p>");
  THtWord w;
  std::vector<std::string> words;
  // The size limit ends the loop even if GetNextWord never reports the end.
  for (bool ok = d->GetFirstWord(w); ok && words.size() < 10; ok = d->GetNextWord(w, false))
    words.push_back(U8(w.Text()));
  // Without the flag a word keeps its comma, and words with digits count too. "four" is one word
  // although it is split between the b element and the text after it.
  EXPECT_EQ(words, (std::vector<std::string>{"one,", "two", "3x", "four"}));
  ASSERT_TRUE(d->GetFirstWord(w));
  // With the flag set, words with digits are passed over: after "two" the next one is "four", not
  // "3x".
  ASSERT_TRUE(d->GetNextWord(w, true));
  EXPECT_EQ(U8(w.Text()), "two");
  // The word object stays usable after the replacement: it holds the new text, and the walk goes
  // on from it.
  EXPECT_TRUE(d->ReplaceWord(w, u"deux"));
  EXPECT_EQ(U8(w.Text()), "deux");
  EXPECT_TRUE(d->GetNextWord(w, true));
  EXPECT_EQ(U8(w.Text()), "four");
}

TEST(DocumentQueries, AttributesBecomeStyles) {
  auto d = Doc("<div id=a bgcolor=red align=center style='color:blue' title=t>x</div><p id=b>y</p>");
  d->ConvertAttributesToStyle();
  TElement* a = ById(*d, "a");
  EXPECT_FALSE(a->HasAttribute(u"bgcolor"));
  EXPECT_FALSE(a->HasAttribute(u"align"));
  EXPECT_TRUE(a->HasAttribute(u"title"));
  const std::string style = U8(a->GetAttribute(u"style"));
  // The declarations already in the style attribute stay in front, and the converted ones follow
  // them.
  EXPECT_EQ(style.rfind("color:blue;", 0), 0u) << style;
  EXPECT_NE(style.find("red"), std::string::npos) << style;
  // An element with nothing to convert must not end up with an empty style attribute.
  EXPECT_FALSE(ById(*d, "b")->HasAttribute(u"style"));
}

TEST(DocumentQueries, StyleAndScriptElementsGoToTheHead) {
  auto d = Doc("<p>x</p>");
  TElement* s = d->AddStyleElement(u"p{color:red}");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Tag(), u"style");
  EXPECT_EQ(s->Content(), u"p{color:red}");
  ASSERT_NE(s->GetParent(), nullptr);
  EXPECT_EQ(s->GetParent()->Tag(), u"head");
  // The new element is the last child of the head, after whatever was there before.
  EXPECT_EQ(s->GetParent()->GetChild(s->GetParent()->ChildCount() - 1), s);
  TElement* j = d->AddScriptElement(u"var a;");
  EXPECT_EQ(j->GetParent(), s->GetParent());
}

TEST(DocumentQueries, SupportedPropertiesInNameOrder) {
  const std::string t = U8(THtDocument::SupportedCSSProperties());
  EXPECT_EQ(t.rfind("<table cellpadding=\"3\" border=\"1\"><thead><tr><th>Name</th><th>Type</th>"
                    "<th>Inherited</th><th>Values</th></tr></thead><tbody>", 0), 0u);
  EXPECT_EQ(t.substr(t.size() - 16), "</tbody></table>");
  const size_t color = t.find("<tr name=\"color\"><td><a href=\"https://developer.mozilla.org/docs/Web/CSS/color\">"
                              "color</a></td><td>color</td><td>yes</td><td></td></tr>");
  EXPECT_NE(color, std::string::npos);
  const size_t display = t.find("<tr name=\"display\">");
  // The searches below start at this position, so it has to be valid.
  ASSERT_NE(display, std::string::npos);
  EXPECT_LT(color, display);
  EXPECT_NE(t.find("<td>enum</td><td>no</td><td>", display), std::string::npos);
  EXPECT_NE(t.find("InlineBlock ", display), std::string::npos);
  // Every row name after the one before it.
  std::string last;
  for (size_t at = t.find("<tr name=\""); at != std::string::npos; at = t.find("<tr name=\"", at + 1)) {
    // 10 is the length of the searched text up to and including the quote, so the name runs from
    // there to the next quote.
    size_t s = at + 10, e = t.find('"', s);
    std::string name = t.substr(s, e - s);
    // The comparison is strict, so a name listed twice fails as well. The empty start value lets
    // the first name pass.
    EXPECT_LT(last, name);
    last = name;
  }
}

TEST(DocumentQueries, FormattedMarkupIsIndentedByLevel) {
  auto d = Doc("<div id=a><p>x <b>y</b></p></div>");
  // Two spaces for each level: html has none, the div inside body has 4, the p has 6 and its text
  // has 8. The inline b stays on the line of its text.
  const std::string f = U8(d->FormattedHTML(2));
  EXPECT_NE(f.find("\n    <div id=\"a\">"), std::string::npos) << f;
  EXPECT_NE(f.find("\n      <p>\n        x <b>y</b>\n      </p>"), std::string::npos) << f;
  EXPECT_EQ(f.rfind("<html>", 0), 0u) << f;
  EXPECT_EQ(f.substr(f.size() - 8), "\n</html>") << f;
}
