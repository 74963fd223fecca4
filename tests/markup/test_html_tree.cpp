/*
 * Feeds HTML fragments to THtmlNode::Parse and compares the resulting trees with short text
 * pictures made by Dump. Most tests hand a table of cases to Check, which builds a fresh root for
 * every case and also verifies the sibling links. Tests on size, depth and repeated formatting
 * assert counts and bounds instead, because their trees are too large to spell out. The corpus
 * tests at the end read real pages from disk and skip themselves when none of them can be found.
 */
#include "markup/html_tree_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "html_tree_dump.h"
#include "markup/node_list.h"

namespace {

using qv::String;
using qv::THtmlNode;
using qv::THtNode;
using qvtest::Dump;
using qvtest::ParseDump;
using qvtest::U16;

// Both strings are UTF-8. In the tree notation, parentheses hold children, square brackets hold
// attributes, single quotes hold text, and braces hold the raw content of script and style. A
// leading ! marks a comment and ? a processing instruction. A node with an empty tag prints as
// #root.
struct Case {
  const char* html;
  const char* tree;
};

// Uses EXPECT rather than ASSERT, so one failing case doesn't hide the ones after it, and prints
// the input html to tell which case failed.
void Check(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    THtmlNode root;
    root.Parse(U16(c->html));
    EXPECT_EQ(Dump(&root), c->tree) << c->html;
    EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root)) << c->html;
  }
}

// An li closes an earlier li only inside a list: within ul the two become siblings, but without
// one the second li nests in the first. A trailing slash closes even a div, so in "<div/>x" the
// text lands beside the div and not in it.
TEST(HtmlTree, ImpliedEndTags) {
  const Case cases[] = {
      {"a<p>b<p>c", "body('a' p('b') p('c'))"},
      {"<p>a<div>b</div>", "body(p('a') div('b'))"},
      {"<p>a<span>b</span>", "body(p('a' span('b')))"},
      {"<ul><li>a<li>b</ul>", "body(ul(li('a') li('b')))"},
      {"<li>a<li>b", "body(li('a' li('b')))"},
      {"<dl><dt>a<dd>b<dt>c</dl>", "body(dl(dt('a') dd('b') dt('c')))"},
      {"<a href=x>1<a href=y>2", "body(a[href=x]('1') a[href=y]('2'))"},
      {"<head><title>t</title><p>x", "body(head(title('t')) p('x'))"},
      {"<br>x<img src=a>y<hr/>", "body(br 'x' img[src=a] 'y' hr)"},
      {"<div/>x", "body(div 'x')"},
  };
  Check(std::begin(cases), std::end(cases));
}

// The root takes the tag "body" when the input has no html element; with one it stays tagless and
// the dump starts at #root. A </body> doesn't close what is open inside it: in
// "<div>a</body>b</div>c" the b still joins the div, and c still goes into body. An end tag that
// matches no open element is dropped without closing anything.
TEST(HtmlTree, DocumentStructure) {
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>T</title></head><body><p>x</p></body></html>",
       "#root(html(head(title('T')) body(p('x'))))"},
      {"<!-- c --><p>x", "body(!' c ' p('x'))"},
      {"<html><body><div>a</body>b</div>c", "#root(html(body(div('a' 'b') 'c')))"},
      {"<div><span>a</span></span>b</div>", "body(div(span('a') 'b'))"},
      {"<div>a</span>b</div>", "body(div('a' 'b'))"},
      {"<script>if (a<b) x();</script><style>p{}</style>",
       "body(script{if (a<b) x();} style{p{}})"},
      {"<p>&amp; &lt;b&gt; &copy; &#x42;&#66;&nbsp;x</p>", "body(p('& <b> © BB\u00A0x'))"},
      {"<p CLASS=a ID=b>x", "body(p[class=a id=b]('x'))"},
      {"<?xml version='1.0'?><p>x", "body(?'xml version='1.0'' p('x'))"},
      {"<svg><![CDATA[a<b]]></svg>", "body(svg('a<b'))"},
  };
  Check(std::begin(cases), std::end(cases));
}

// What a table does with a stray element depends on the element and on the place. A p directly in
// a table gets an implied row and cell, while a div there is moved behind the table. Once a row
// has a cell, a div or p after </td> goes back into that last cell.
TEST(HtmlTree, Tables) {
  const Case cases[] = {
      {"<table><td>a<td>b</table>", "body(table(tr(td('a') td('b'))))"},
      {"<table><p>x</table>", "body(table(tr(td(p('x')))))"},
      {"<table><tr><td>a<tr><td>b</table>", "body(table(tr(td('a')) tr(td('b'))))"},
      {"<table><tbody><tr><td>a<tr><td>b</tbody></table>", "body(table(tbody(tr(td('a')) tr(td('b')))))"},
      {"<table><tr><b>x</b></tr></table>", "body(table(tr) b('x'))"},
      {"<table><tr><td>a</td><div>b</div></tr></table>", "body(table(tr(td('a' div('b')))))"},
      {"<table><tr><td>a</td><p>b</table>c", "body(table(tr(td('a' p('b')))) 'c')"},
      {"<p>x<table><tr><td>a</td></tr></table>", "body(p('x' table(tr(td('a')))))"},
      {"<table><tr><td><p>a</td></tr></table>", "body(table(tr(td(p('a')))))"},
      {"<table><tr><td>a<table><tr><td>b</table>c</table>", "body(table(tr(td('a' table(tr(td('b'))) 'c'))))"},
      {"<table><table>", "body(table table)"},
      {"<table><div>x</div></table>", "body(table div('x'))"},
      {"<table><tbody><img src=a><tr><td>x</table>", "body(img[src=a] table(tbody(tr(td('x')))))"},
      // Any element but a table part that ends directly inside a table is moved after it.
      // The caption and column groups are the table's own and stay inside it.
      {"<table><caption>c</caption><tr><td>x</table>", "body(table(caption('c') tr(td('x'))))"},
      {"<table><colgroup><col width=5></colgroup><tr><td>x</table>",
       "body(table(colgroup(col[width=5]) tr(td('x'))))"},
      {"<td>x</td>", "body(td('x'))"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(HtmlTree, ImpliedCellOfAParagraphHandsLaterCellsToItsRow) {
  // A cell after the paragraph's implied cell is the next cell of the same row, and nothing
  // after the table is lost.
  EXPECT_EQ(ParseDump("<table><p>a<td>b</table>more"), "body(table(tr(td(p('a')) td('b'))) 'more')");
}

TEST(HtmlTree, FosteredImageStandsBeforeTheTable) {
  THtmlNode root;
  root.Parse(u"<p>x</p><table><tbody><img src=a><tr><td>y</table>");
  THtNode* p = root.GetNode(0);
  ASSERT_EQ(p->FTag, u"p");
  // Fatal check, since the next lines dereference the sibling.
  ASSERT_NE(p->NextSibling(), nullptr);
  EXPECT_EQ(p->NextSibling()->FTag, u"img");
  EXPECT_EQ(p->NextSibling()->NextSibling()->FTag, u"table");
}

// Formatting elements cut off by another element's end tag are opened again for the text that
// follows, in the same nesting order and with their attributes: </p> over b[class=c] and i yields
// a second b[class=c](i(...)). The third case is the contrast: </b> closes the p inside it, and p
// is not reopened, so z lands directly in body.
TEST(HtmlTree, MisnestedFormattingIsReopened) {
  const Case cases[] = {
      {"<b><i>x</b>y", "body(b(i('x')) i('y'))"},
      {"<p><b>x</p>y", "body(p(b('x')) b('y'))"},
      {"<b class=c>x<p>y</b>z</p>", "body(b[class=c]('x' p('y')) 'z')"},
      {"<p><b class=c><i>x</p>y", "body(p(b[class=c](i('x'))) b[class=c](i('y')))"},
      {"<a href=u><b>x</a>y", "body(a[href=u](b('x')) b('y'))"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(HtmlTree, ReopenedFormattingIsCappedPerTag) {
  // Thirty open "b" elements closed by one "p" end tag: only three are reopened for what
  // follows, however often the pattern repeats.
  std::string html = "<p>";
  for (int i = 0; i < 30; ++i) html += "<b>";
  html += "x</p>y";
  THtmlNode root;
  root.Parse(U16(html));
  // 30 elements from the input plus the 3 reopened around y make 33.
  EXPECT_EQ(qvtest::CountNodes(&root, u"b"), 33);

  std::string repeated = "<div>";
  for (int i = 0; i < 10; ++i) repeated += "<i>";
  for (int i = 0; i < 2000; ++i) repeated += "<p>x</p>y";
  THtmlNode r2;
  r2.Parse(U16(repeated));
  // The ten i elements stay open in the div, so each paragraph could add more copies. The bound of
  // 10 + 3 * 2001 = 6013 keeps growth linear in the number of paragraphs.
  EXPECT_LE(qvtest::CountNodes(&r2, u"i"), 10 + 3 * 2001);
}

// Limits depth without losing elements: all 300 div elements must still be counted although the
// tree may be no deeper than 259, and the text inside the innermost one must survive.
TEST(HtmlTree, NestingDepthIsBounded) {
  std::string html;
  for (int i = 0; i < 300; ++i) html += "<div>";
  html += "x";
  THtmlNode root;
  root.Parse(U16(html));
  EXPECT_LE(qvtest::Depth(&root), 259);
  EXPECT_GE(qvtest::Depth(&root), 250);
  EXPECT_EQ(qvtest::CountNodes(&root, u"div"), 300);
  EXPECT_EQ(root.GetInnerText(), u"x");

  std::string deep;
  // Seven start tags per round and no end tag leave 700000 elements to place. Mixing formatting,
  // table and list tags checks that none of their special rules gets around the depth limit.
  for (int i = 0; i < 100000; ++i) deep += "<b><i><table><td><ul><li><span>";
  THtmlNode r2;
  r2.Parse(U16(deep + "end"));
  EXPECT_LE(qvtest::Depth(&r2), 320);
}

TEST(HtmlTree, ManySiblings) {
  std::string html;
  for (int i = 0; i < 200000; ++i) html += "<p>x";
  THtmlNode root;
  root.Parse(U16(html));
  EXPECT_EQ(root.GetCount(), 200000);
  String text = root.GetInnerText();
  // One x per paragraph plus one line break between neighbours: 200000 + 199999 = 399999.
  EXPECT_EQ(text.size(), 2u * 200000 - 1);
  EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root));
}

// A tag cut off by the end of the input disappears, but the text before it stays. A < followed by
// a blank is ordinary text and starts a second text node. The empty end tag </> leaves no node,
// yet it splits the text around it in two.
TEST(HtmlTree, TruncatedAndBrokenInputKeepsTheText) {
  const Case cases[] = {
      {"<p>text<div class=", "body(p('text'))"},
      {"<p>text<!-- open", "body(p('text' !' op'))"},
      {"a<b", "body('a')"},
      {"a < b", "body('a ' '< b')"},
      {"x</>y", "body('x' 'y')"},
      {"<p>\xEF\xBF\xBD ok", "body(p('\xEF\xBF\xBD ok'))"},
  };
  Check(std::begin(cases), std::end(cases));
}

TEST(HtmlTree, ParseAttributesText) {
  THtmlNode n(u"div");
  n.ParseAttributes(U16("class=\"a b\" id=x hidden"));
  // An attribute without a value gets its own name as the value, hence hidden=hidden. Attributes
  // come out in name order, not in the order they were written.
  EXPECT_EQ(Dump(&n), "div[class=a b hidden=hidden id=x]");
  EXPECT_EQ(n.TagType, qv::htIdent);
}

TEST(HtmlTree, RootWithATagIsKept) {
  THtmlNode root;
  root.SetTag(u"div");
  THtmlNode* child = static_cast<THtmlNode*>(root.AddChild(&THtmlNode::ClassRef));
  child->Parse(u"<p>x");
  EXPECT_EQ(child->FTag, u"");  // has a parent: no "body"
  // The dump prints #root for the empty tag, even though this node has a parent.
  EXPECT_EQ(Dump(child), "#root(p('x'))");
}

// A registry that has no class for some tags: those items are skipped.
class TPickyNode : public THtmlNode {
  QV_NODE_CLASS(TPickyNode)
  qv::THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override {
    // Text items ask for a class with an empty tag, so refusing that tag drops the text too. That
    // is why the expected tree below holds p and i but none of the letters.
    if (ATag == u"font" || ATag.empty()) return nullptr;
    return &TPickyNode::ClassRef;
  }
};
QV_DEFINE_NODE_CLASS(TPickyNode, THtmlNode)

TEST(HtmlTree, ItemsWithoutAClassAreSkipped) {
  TPickyNode root;
  root.Parse(u"<p>a<font>b</font><i>c</i></p>");
  EXPECT_EQ(Dump(&root), "body(p(i))");
}

// Keeps only characters above the space, so differences in blanks and line breaks between two
// texts don't count. A no-break space is above 32 and is kept.
String Visible(const String& s) {
  String r;
  for (qv::Char c : s)
    if (c > 32) r += c;
  return r;
}

TEST(HtmlTree, CorpusDocumentsBuildSoundTrees) {
  const char* files[] = {"hacker_news.html", "arabic_newspapers.html", "baidu.html",   "wikipedia.html",
                         "xinhua.html",      "readability-mathjax.html", "readability-wikipedia-2.html"};
  int seen = 0;
  for (const char* f : files) {
    auto path = qvtest::CorpusFile(std::string("html/") + f);
    // A missing file is passed over; the test is reported as skipped only when not one file was
    // found.
    if (!path) continue;
    ++seen;
    THtmlNode root;
    qvtest::BuildDocument(root, qvtest::ReadBytes(*path));
    EXPECT_TRUE(qvtest::SiblingLinksConsistent(&root)) << f;
    EXPECT_NE(root.FindNode(u"body"), nullptr) << f;
    EXPECT_NE(root.FindNode(u"title"), nullptr) << f;
    EXPECT_GT(root.GetInnerText().size(), 100u) << f;
    // Writing the tree back and parsing it again loses no visible character.
    THtmlNode again;
    again.Parse(root.GetOuterHTML());
    // Compared inside EXPECT_TRUE so that a failure reports the file name and not the full text of
    // two documents.
    EXPECT_TRUE(Visible(again.GetInnerText()) == Visible(root.GetInnerText())) << f;
  }
  if (seen == 0) GTEST_SKIP() << "QV_CORPUS html files not available";
}

TEST(HtmlTree, CorpusTitlesAreDecoded) {
  struct T {
    const char* file;
    const char* title;
  };
  const T titles[] = {{"arabic_newspapers.html", "Arabic newspapers Online - الصحف و الجرائد باللغة العربية"},
                      {"hacker_news.html", "Hacker News"},
                      {"readability-rtl-1.html", "RTL Test"}};
  int seen = 0;
  for (const T& t : titles) {
    auto path = qvtest::CorpusFile(std::string("html/") + t.file);
    if (!path) continue;
    ++seen;
    THtmlNode root;
    qvtest::BuildDocument(root, qvtest::ReadBytes(*path));
    THtmlNode* title = root.FindNode(u"title");
    ASSERT_NE(title, nullptr) << t.file;
    // Blanks around the title in the page are trimmed before the comparison, while those within it
    // must match. The Arabic title also shows that the bytes were decoded with the right character
    // set.
    EXPECT_EQ(qvtest::U8(rtl::Trim(title->GetInnerText())), t.title) << t.file;
  }
  if (seen == 0) GTEST_SKIP() << "QV_CORPUS html files not available";
}

}  // namespace
