// Fragments going into an edited document: what the analyzer makes of a parsed fragment and
// answers of it, and the insertion of text, inline runs and blocks at the caret, untracked and
// tracked, filtered by the schema and without formatting the insertion point already has.
#include <gtest/gtest.h>

#include <string>

#include "editor/html_analyzer.h"
#include "editor_test_support.h"
#include "layout/document.h"
#include "markup/html_node.h"
#include "rtl/datetime.h"

using namespace qv;
using namespace qv::test;

// Tests the way of an HTML fragment into a document. THtmlAnalyzer parses the fragment and answers
// what it holds, and the editor's insert calls then move its nodes to the caret, which each test
// places by hand beforehand. Expected results are read back from the document tree as markup, as
// an outline of the body or as the caret's new place. Tests of tracked changes also fix the author
// and the clock, so that the title on an added mark can be compared as a whole.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

String U(const std::string& S) { return rtl::UTF8ToUTF16(S); }

class FragmentTest : public EditorTest {
 protected:
  // Call this after Load and before the insertion. The fixed clock makes the mark's title the same
  // on every run; kTitle spells out this author and time and must change with them.
  void Track() {
    E->TrackChanges = true;
    E->Author = u"Ann";
    E->Clock = [] { return rtl::EncodeDate(2026, 12, 29) + rtl::EncodeTime(3, 4, 5, 0); };
  }
  // Positions count from 1, before the first character, to one past the last: in "abcd", 3 stands
  // between b and c. The position is set as given, even beyond the text. A failed assertion leaves
  // this helper but not the test, which then goes on with the old caret.
  void CaretIn(const String& Part, int32_t Pos) {
    TTextElement* t = Text(Part);
    ASSERT_NE(t, nullptr) << rtl::UTF16ToUTF8(Part);
    E->SetCurrent(t);
    E->Caret.CurrentChar = Pos;
  }
  // The body's children as "tag:text" items joined by "|" (blank texts left out).
  std::string BodyOutline() {
    // An element without text still shows, as with a rule between two paragraphs: "p:a|hr:|p:b".
    // Text directly under the body appears as "#text", so content that slipped out of its block is
    // noticed.
    std::string s;
    TElement* body = E->Doc()->BodyElement;
    for (int32_t i = 0; i < body->ChildCount(); ++i) {
      TElement* c = body->GetChild(i);
      const String text = c->IsText() ? String(c->Content()) : c->TextContent();
      if (c->IsText() && rtl::Trim(text).empty()) continue;
      if (!s.empty()) s += "|";
      s += rtl::UTF16ToUTF8(c->IsText() ? u"#text" : c->Tag()) + ":" + rtl::UTF16ToUTF8(text);
    }
    return s;
  }
  int CountTag(const String& Tag) {
    int n = 0;
    // Follows document order through all depths, so nested elements are counted as well.
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->Tag() == Tag) ++n;
    return n;
  }
  TElement* FirstWithClass(const String& Class) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->HasClass(Class)) return e;
    return nullptr;
  }
  static constexpr const char16_t* kTitle = u"<b>Ann</b> 29.12.2026 03:04:05";
};

}  // namespace

// ---- The analyzer ----

TEST(HtmlAnalyzer, WhatAFragmentHolds) {
  // An empty root tag means that the fragment has several top nodes, or bare text, under a holder
  // without a tag. Single asks for one outer block: a span around a div has a root tag and holds
  // blocks, but is not single. Text inside a block root, such as "Hi", does not count as leading
  // text.
  const struct {
    const char* Html;
    const char16_t* RootTag;
    bool Single, Blocks, Plain, Inline, Cells;
    const char16_t *Leading, *Trailing;
  } cases[] = {
      {"<p class=x>Hi</p>", u"p", true, true, false, false, false, u"", u""},
      // A program's line break after the block is no content.
      {"<p>Hi</p>\r\n", u"p", true, true, false, false, false, u"", u""},
      {"hello  world", u"", false, false, true, false, false, u"hello  world", u"hello  world"},
      {"lead <b>x</b> trail", u"", false, false, false, true, false, u"lead ", u" trail"},
      // The single body goes: its content is the root's.
      {"<body><b>x</b></body>", u"", false, false, false, true, false, u"", u""},
      {"<table><tr><td>1</td></tr></table>", u"table", true, true, false, false, true, u"", u""},
      {"<span>a<div>b</div></span>", u"span", false, true, false, true, false, u"a", u""},
      {"<p>a</p><p>b</p>", u"", false, true, false, false, false, u"", u""},
      // A comment is neither an element nor inline content.
      {"<!--c--><p>x</p>", u"", false, true, false, false, false, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    THtmlAnalyzer a(U(c.Html));
    EXPECT_EQ(a.Node()->Tag(), c.RootTag);
    EXPECT_EQ(a.SingleBlock(), c.Single);
    EXPECT_EQ(a.HasBlocks(), c.Blocks);
    EXPECT_EQ(a.PlainText(), c.Plain);
    EXPECT_EQ(a.HasInline(), c.Inline);
    EXPECT_EQ(a.HasTableCells(), c.Cells);
    EXPECT_EQ(a.LeadingText(), c.Leading);
    EXPECT_EQ(a.TrailingText(), c.Trailing);
  }
  // The outer element's attributes are the root's; a body root holds the body's children.
  THtmlAnalyzer p(u"<p class=x style=\"color:red\">Hi</p>");
  EXPECT_EQ(p.Node()->GetAttribute(u"class"), u"x");
  EXPECT_EQ(p.Node()->InnerHTML(), u"Hi");
  THtmlAnalyzer body(u"<body><b>x</b></body>");
  ASSERT_EQ(body.Node()->Count(), 1);
  EXPECT_EQ(body.Node()->GetNode(0)->Tag(), u"b");
  // Under a holder without a tag the first node is its first child; with one outer element it is
  // that element itself.
  EXPECT_EQ(body.FirstNode(), body.Node()->GetNode(0));
  EXPECT_EQ(p.FirstNode(), p.Node());
  // The holder has no tag of its own, so the answer comes from the node beneath it.
  EXPECT_TRUE(body.HasRootTag(u"b"));
  EXPECT_FALSE(body.HasRootTag(u"i"));
}

// The blank between two items goes into the list with them. Node stays the holder around the new
// lists and does not become the list.
TEST(HtmlAnalyzer, ListItemRunsGoIntoLists) {
  THtmlAnalyzer two(u"<li>a</li> <li>b</li>");
  two.CheckListItems();
  EXPECT_EQ(two.Node()->InnerHTML(), u"<ul><li>a</li> <li>b</li></ul>");
  // Text between items ends a run; blank text after the last item stays outside.
  THtmlAnalyzer runs(u"<li>a</li>x<li>b</li><li>c</li> <p>d</p>");
  runs.CheckListItems();
  EXPECT_EQ(runs.Node()->InnerHTML(), u"<ul><li>a</li></ul>x<ul><li>b</li><li>c</li></ul> <p>d</p>");
  // A hundred thousand items in one pass.
  std::string many;
  // The size makes a cost that grows with the square of the item count show up as a very slow
  // test.
  for (int i = 0; i < 100000; ++i) many += "<li>" + std::to_string(i) + "</li>";
  THtmlAnalyzer wide(U(many));
  wide.CheckListItems();
  ASSERT_EQ(wide.Node()->Count(), 1);
  EXPECT_EQ(wide.Node()->GetNode(0)->Count(), 100000);
  EXPECT_EQ(wide.Node()->GetNode(0)->GetNode(99999)->TextContent(), u"99999");
}

TEST(HtmlAnalyzer, LeadingAndTrailingTextDeleted) {
  THtmlAnalyzer a(u"one <b>x</b> mid <i>y</i> two");
  a.DeleteLeadingText();
  a.DeleteTrailingText();
  EXPECT_EQ(a.Node()->InnerHTML(), u"<b>x</b> mid <i>y</i>");
  THtmlAnalyzer text(u"only text");
  text.DeleteLeadingText();
  // The text was the single node, so the holder is now empty. The calls below must cope with that:
  // the leading text is empty and FirstNode falls back to the holder instead of giving null.
  EXPECT_EQ(text.Node()->Count(), 0);
  EXPECT_EQ(text.LeadingText(), u"");
  EXPECT_EQ(text.FirstNode(), text.Node());
}

TEST(HtmlAnalyzer, BlocksFoundUnderDeepNesting) {
  std::string deep;
  // The spans are left open, and the parser has to close them at the end of the input.
  for (int i = 0; i < 5000; ++i) deep += "<span>";
  deep += "<p>x</p>";
  THtmlAnalyzer a(U(deep));
  EXPECT_TRUE(a.HasBlocks());
  // A node counts as a block when a block lies anywhere inside it, here 5000 levels down.
  // IsBlockTag looks at the name alone, which is why it refuses span below.
  EXPECT_TRUE(THtmlAnalyzer::IsBlockNode(a.Node()));
  EXPECT_TRUE(a.HasInline());
  EXPECT_NE(a.FindNode(u"p"), nullptr);
  // Block tags compare exactly.
  EXPECT_TRUE(THtmlAnalyzer::IsBlockTag(u"caption"));
  EXPECT_FALSE(THtmlAnalyzer::IsBlockTag(u"P"));
  EXPECT_FALSE(THtmlAnalyzer::IsBlockTag(u"span"));
}

// ---- Text at the caret ----

TEST_F(FragmentTest, TextGoesIntoTheCurrentTextWithTheCaretBetween) {
  Load("<p id=p>abcd</p>");
  CaretIn(u"abcd", 3);
  // The first string goes before the caret and the second after it. From position 3 the one
  // character X moves the caret to 4, between X and YZ.
  E->InsertTextAtCaret(u"X", u"YZ");
  EXPECT_EQ(ById(u"p")->InnerText(), u"abXYZcd");
  EXPECT_EQ(E->Current()->Content(), u"abXYZcd");
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  // Past the end it is appended.
  CaretIn(u"abXYZcd", 99);
  E->InsertTextAtCaret(u"!", u"");
  EXPECT_EQ(ById(u"p")->InnerText(), u"abXYZcd!");
  EXPECT_TRUE(E->Modified());
}

TEST_F(FragmentTest, TrackedTextIsATextOfItsOwnMarkedAdded) {
  Load("<p id=p>abcd</p>");
  Track();
  CaretIn(u"abcd", 3);
  E->InsertTextAtCaret(u"new", u"er");
  TElement* span = FirstWithClass(u"_added");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->InnerText(), u"newer");
  EXPECT_EQ(span->GetAttribute(u"title"), kTitle);
  EXPECT_EQ(ById(u"p")->InnerText(), u"abnewercd");
  ASSERT_NE(E->Current(), nullptr);
  // The caret now counts within the new text: three characters of "newer" lie before it, so it is
  // at 4 and the next insertion gives "new-er".
  EXPECT_EQ(E->Current()->Content(), u"newer");
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  // Typing on inside the added text goes into it: no second mark.
  E->InsertTextAtCaret(u"-", u"");
  EXPECT_EQ(span->InnerText(), u"new-er");
  int marks = 0;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
    if (!e->IsText() && e->HasClass(u"_added")) ++marks;
  EXPECT_EQ(marks, 1);
}

TEST_F(FragmentTest, TextBesideAPictureIsAddedAfterIt) {
  Load("<p id=p><img id=i width=10 height=10></p>");
  E->SetCurrent(ById(u"i"));
  // On an element that is not text, 2 stands behind it and 1 before it. The picture cannot hold
  // text, so a new text node is made beside it.
  E->Caret.CurrentChar = 2;
  E->InsertTextAtCaret(u"ab", u"c");
  TElement* p = ById(u"p");
  ASSERT_EQ(p->ChildCount(), 2);
  EXPECT_EQ(p->GetChild(1)->Content(), u"abc");
  EXPECT_EQ(E->Current(), p->GetChild(1));
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  // At a line break the text goes before it.
  Load("<p id=p>ab<br id=br>cd</p>");
  E->SetCurrent(ById(u"br"));
  E->Caret.CurrentChar = 1;
  E->InsertTextAtCaret(u"X", u"");
  p = ById(u"p");
  // The new text stays a node of its own and is not joined to "ab", which makes four children.
  ASSERT_EQ(p->ChildCount(), 4);
  EXPECT_EQ(p->GetChild(1)->Content(), u"X");
  EXPECT_EQ(p->GetChild(2), ById(u"br"));
  EXPECT_EQ(E->Current(), p->GetChild(1));
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

// ---- Inline runs ----

TEST_F(FragmentTest, AnInlineRunTakesThePlaceOfItsSpan) {
  Load("<p id=p>onetwo</p>");
  CaretIn(u"onetwo", 4);
  THtmlAnalyzer a(u"<b>bold</b> <i>it</i>");
  // Passing the root as both first and last inserts everything under it. The markup below shows no
  // wrapper left around the run.
  TElement* first = E->InsertInlineNodes(a.Node(), a.Node());
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"one<b>bold</b> <i>it</i>two");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Tag(), u"b");
  // The caret stands after the last inserted character.
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"it");
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  // Sibling nodes First ... Last only.
  Load("<p id=p>xy</p>");
  CaretIn(u"xy", 2);
  THtmlAnalyzer b(u"<u>1</u><s>2</s><sub>3</sub>");
  // Both ends of the range are included, so nodes 1 and 2 go in and the underlined node 0 stays
  // out.
  E->InsertInlineNodes(b.Node()->GetNode(1), b.Node()->GetNode(2));
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"x<s>2</s><sub>3</sub>y");
}

TEST_F(FragmentTest, ATrackedInlineRunStaysAnAddedSpanAndAListItemInAList) {
  Load("<p id=p>onetwo</p>");
  Track();
  CaretIn(u"onetwo", 4);
  THtmlAnalyzer a(u"<b>bold</b>");
  // With tracking on, the result is the mark around the run and not the run's first node.
  TElement* span = E->InsertInlineNodes(a.Node(), a.Node());
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->Tag(), u"span");
  EXPECT_TRUE(span->HasClass(u"_added"));
  EXPECT_EQ(span->GetAttribute(u"title"), kTitle);
  EXPECT_EQ(span->InnerHTML(), u"<b>bold</b>");
  EXPECT_EQ(ById(u"p")->InnerText(), u"oneboldtwo");

  // Put into a list beside an item, the mark is an item itself.
  Load("<ul id=u><li id=li>a</li></ul>");
  Track();
  // The caret is on the item itself, not in its text, so the insertion happens among the list's
  // children, where a span would be out of place.
  E->SetCurrent(ById(u"li"));
  E->Caret.CurrentChar = 1;
  THtmlAnalyzer b(u"new");
  TElement* item = E->InsertInlineNodes(b.Node(), b.Node());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Tag(), u"li");
  EXPECT_TRUE(item->HasClass(u"_added"));
  EXPECT_EQ(item->GetParent(), ById(u"u"));
  EXPECT_EQ(CountTag(u"span"), 0);
}

TEST_F(FragmentTest, BoldIntoBoldArrivesWithoutNesting) {
  Load("<p id=p><b id=b>bold text</b></p>");
  CaretIn(u"bold text", 5);
  THtmlAnalyzer a(u"<b>more</b>");
  // This has to come before the insertion. It strips the fragment's own bold, so that plain "more"
  // goes into the bold element already there.
  E->RemoveRedundantInline(a, E->Current());
  E->InsertInlineNodes(a.Node(), a.Node());
  // The split keeps the space as a no-break space.
  EXPECT_EQ(ById(u"b")->TextContent(), u"boldmore\u00A0text");
  EXPECT_EQ(CountTag(u"b"), 1);
  // Only unformatted elements go, and only those the point has; what they hold is examined next.
  Load("<p id=p><b><i>x</i></b></p>");
  CaretIn(u"x", 2);
  THtmlAnalyzer c(u"<i><b>1</b></i><u>2</u><b class=k>3</b>");
  E->RemoveRedundantInline(c, E->Current());
  // The italic goes because the point is italic, then the bold inside it for the same reason,
  // leaving 1. The underline stays since the point has none, and the last bold stays for its
  // class.
  EXPECT_EQ(c.Node()->InnerHTML(), u"1<u>2</u><b class=\"k\">3</b>");
}

// ---- Blocks ----

TEST_F(FragmentTest, BlocksLandBetweenTheHalvesOfTheSplitParagraph) {
  Load("<p>firstsecond</p>");
  CaretIn(u"firstsecond", 6);
  THtmlAnalyzer a(u"<p>A</p><p>B</p>");
  // Position 6 divides the paragraph into "first" and "second", and the blocks go between. The
  // result is the first inserted block, while the caret ends after the last one's text.
  TElement* first = E->InsertFragment(a);
  EXPECT_EQ(BodyOutline(), "p:first|p:A|p:B|p:second");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TextContent(), u"A");
  EXPECT_EQ(CountTag(u"span"), 0);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"B");
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

TEST_F(FragmentTest, ALeadingInlineRunMergesIntoTheParagraph) {
  Load("<p>firstsecond</p>");
  CaretIn(u"firstsecond", 6);
  THtmlAnalyzer a(u"lead <b>on</b><p>B</p>");
  // What comes before the first block joins the first half, so "first" and "lead on" share a
  // paragraph. Only the block itself goes between the halves.
  E->InsertFragment(a);
  EXPECT_EQ(BodyOutline(), "p:firstlead on|p:B|p:second");
}

TEST_F(FragmentTest, WholeBlocksGoBeforeOrAfterTheirBlockAtItsEdges) {
  // The text has four characters, so 1 and 5 are its two edges. Splitting there would leave an
  // empty paragraph, which the outlines would show as an extra "p:".
  const struct {
    int Pos;
    const char* Outline;
  } cases[] = {{1, "table:1|p:para"}, {5, "p:para|table:1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pos);
    Load("<p>para</p>");
    CaretIn(u"para", c.Pos);
    THtmlAnalyzer a(u"<table><tr><td>1</td></tr></table>");
    ASSERT_TRUE(a.SingleBlock());
    E->InsertFragment(a);
    EXPECT_EQ(BodyOutline(), c.Outline);
  }
  // With block joining off a single paragraph stays a paragraph of its own.
  Load("<p>onetwo</p>");
  THtEditorOptions o = E->Options();
  o.Include(eoDisableBlockJoinOnPaste);
  E->SetOptions(o);
  CaretIn(u"onetwo", 4);
  THtmlAnalyzer p(u"<p class=k>mid</p>");
  E->InsertFragment(p);
  EXPECT_EQ(BodyOutline(), "p:one|p:mid|p:two");
  // The class shows that the paragraph itself arrived, not just its text in a new one.
  EXPECT_EQ(E->Doc()->BodyElement->GetChild(1)->GetAttribute(u"class"), u"k");
}

TEST_F(FragmentTest, BlocksPutIntoAListBecomeItems) {
  Load("<ul id=u><li>onetwo</li></ul>");
  CaretIn(u"onetwo", 4);
  // A list should hold items, so the paragraph and the div each turn into one, and the item at the
  // caret is split around them.
  THtmlAnalyzer a(u"<p>A</p><div>B</div>");
  E->InsertFragment(a);
  TElement* u = ById(u"u");
  ASSERT_EQ(u->ChildCount(), 4);
  const char16_t* texts[] = {u"one", u"A", u"B", u"two"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(u->GetChild(i)->Tag(), u"li");
    EXPECT_EQ(u->GetChild(i)->TextContent(), texts[i]);
  }
}

TEST_F(FragmentTest, InACellTheFragmentGoesInAtThePoint) {
  Load("<table><tr><td id=c>abcd</td></tr></table>");
  CaretIn(u"abcd", 3);
  THtmlAnalyzer a(u"<p>X</p><p>Y</p>");
  E->InsertFragment(a);
  TElement* c = ById(u"c");
  // The cell is not split, since two halves would be two cells. The blocks go between the texts
  // "ab" and "cd" inside it.
  EXPECT_EQ(c->InnerHTML(), u"ab<p>X</p><p>Y</p>cd");
  EXPECT_EQ(CountTag(u"table"), 1);
  // With the caret on a rule the fragment goes after it, and the rule stays one.
  Load("<p>a</p><hr id=r><p>b</p>");
  E->SetCurrent(ById(u"r"));
  E->Caret.CurrentChar = 2;
  THtmlAnalyzer h(u"<p>X</p><p>Y</p>");
  E->InsertFragment(h);
  EXPECT_EQ(BodyOutline(), "p:a|hr:|p:X|p:Y|p:b");
}

TEST_F(FragmentTest, ATrackedFragmentStaysInAnAddedSpan) {
  Load("<p>firstsecond</p>");
  Track();
  CaretIn(u"firstsecond", 6);
  THtmlAnalyzer a(u"<p>A</p><p>B</p>");
  TElement* span = E->InsertFragment(a);
  ASSERT_NE(span, nullptr);
  EXPECT_TRUE(span->HasClass(u"_added"));
  EXPECT_EQ(span->GetAttribute(u"title"), kTitle);
  EXPECT_EQ(span->InnerHTML(), u"<p>A</p><p>B</p>");
  // One mark encloses both blocks and stands between the halves as a single child of the body.
  // Without tracking the blocks would be children of the body themselves.
  EXPECT_EQ(BodyOutline(), "p:first|span:AB|p:second");
}

TEST_F(FragmentTest, TrackedItemsStayInTheirListEachMarked) {
  Load("<ul id=u><li>onetwo</li></ul>");
  Track();
  CaretIn(u"onetwo", 4);
  THtmlAnalyzer a(u"<p>A</p><p>B</p>");
  E->InsertFragment(a);
  TElement* u = ById(u"u");
  ASSERT_EQ(u->ChildCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(u->GetChild(i)->Tag(), u"li");
  // The two new items each hold their mark; no item lies outside the list.
  for (int i : {1, 2}) {
    TElement* item = u->GetChild(i);
    ASSERT_EQ(item->ChildCount(), 1);
    EXPECT_TRUE(item->GetChild(0)->HasClass(u"_added"));
    EXPECT_EQ(item->GetChild(0)->GetAttribute(u"title"), kTitle);
  }
  EXPECT_EQ(u->GetChild(1)->TextContent(), u"A");
  EXPECT_FALSE(u->GetChild(0)->HasClass(u"_added"));
  EXPECT_EQ(CountTag(u"li"), 4);
}

// ---- Schema and merging ----

TEST_F(FragmentTest, TheSchemaUnwrapsWhatItRefuses) {
  Load("<p id=p>xy</p>");
  // Under "p" only "b" is allowed.
  E->EditorSchema = std::make_unique<THtEditorSchema>(
      u"<xs:schema xmlns:xs=\"x\"><xs:element name=\"p\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
      u"<xs:element ref=\"b\"/></xs:choice></xs:complexType></xs:element></xs:schema>");
  CaretIn(u"xy", 2);
  THtmlAnalyzer a(u"<i>1<u>2</u></i><b>3</b>");
  E->InsertInlineNodes(a.Node(), a.Node());
  // A refused element gives way to its children, which are then checked in turn: the italic goes,
  // then the underline inside it, leaving "12". The bold is allowed and keeps its tag.
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"x12<b>3</b>y");
  EXPECT_EQ(ById(u"p")->TextContent(), u"x123y");
  // Twenty thousand refused siblings in one rebuild.
  Load("<p id=p>xy</p>");
  CaretIn(u"xy", 2);
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "<i>a</i>";
  THtmlAnalyzer w(U(many));
  E->InsertInlineNodes(w.Node(), w.Node());
  EXPECT_EQ(CountTag(u"i"), 0);
  // Twenty thousand letters from the unwrapped elements plus the x and y around them.
  EXPECT_EQ(ById(u"p")->TextContent().size(), 20002u);
}

TEST_F(FragmentTest, WhichFirstBlocksMayMerge) {
  Load("<p id=p>a</p><ul><li>b</li></ul><table><tr><td>c</td></tr></table><blockquote>d</blockquote>"
       "<h2>e</h2>");
  // The answer depends on both sides. An item takes a table but no second list, a paragraph takes
  // a list but no div, and the cell and the quote refuse even a paragraph. The bold fragment in
  // the last row holds no block that could merge.
  const struct {
    const char16_t* Target;
    const char* Fragment;
    bool Merge;
  } cases[] = {
      {u"a", "<p>x</p>", true},         {u"a", "<ul><li>x</li></ul>", true},
      {u"a", "<div>x</div>", false},    {u"a", "text<p>y</p>", true},
      {u"a", "<div><p>x</p></div>", false}, {u"b", "<table><tr><td>1</td></tr></table>", true},
      {u"b", "<ul><li>x</li></ul>", false}, {u"c", "<p>x</p>", false},
      {u"d", "<p>x</p>", false},        {u"e", "<blockquote>q</blockquote>", true},
      {u"e", "<b>x</b>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Fragment) + " into " + rtl::UTF16ToUTF8(c.Target));
    THtmlAnalyzer a(U(c.Fragment));
    // The question must leave the document as it is: the page is loaded once and serves all the
    // cases.
    EXPECT_EQ(E->CanMergeFirstBlock(a, Text(c.Target)), c.Merge);
  }
  THtmlAnalyzer a(u"<p>x</p>");
  EXPECT_FALSE(E->CanMergeFirstBlock(a, E->Doc()->BodyElement));
}

TEST_F(FragmentTest, AFragmentNestedAtTheParserLimitGoesIn) {
  Load("<p>onetwo</p>");
  CaretIn(u"onetwo", 4);
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<span>";
  // The spans are still open here, so "tail" lies at the bottom of the nesting too, after the
  // paragraph.
  deep += "<p>deep</p>tail";
  THtmlAnalyzer a(U(deep));
  E->InsertFragment(a);
  // Nothing lost, in order.
  const String all = E->Doc()->BodyElement->TextContent();
  const size_t one = all.find(u"one"), deepAt = all.find(u"deep"), tail = all.find(u"tail"), two = all.find(u"two");
  // Checking the last piece is enough. A failed find gives the largest size_t, so any earlier
  // piece that was missing would break the order tested next.
  ASSERT_NE(two, String::npos);
  EXPECT_TRUE(one < deepAt && deepAt < tail && tail < two) << rtl::UTF16ToUTF8(all);
  ASSERT_NE(E->Current(), nullptr);
  // The caret must end on an element that belongs to this document, not on one left over from the
  // fragment's way in.
  EXPECT_EQ(E->Current()->Document, E->Doc());
}

// ---- Dropped HTML ----

TEST_F(FragmentTest, DroppedHTMLIsCleanedLikePastedHTML) {
  Load("<p>x</p>");
  // Gone must appear nowhere in the result and Kept must appear in it. The script goes along with
  // its content, or a and b would not adjoin. A style is filtered by parts: the address is removed
  // while the color stays.
  const struct {
    const char *In, *Gone, *Kept;
  } cases[] = {
      {"<p>a<script>alert(1)</script>b</p>", "script", "<p>ab</p>"},
      {"<b onclick=\"x()\">t</b>", "onclick", "<b>t</b>"},
      {"<a href=\"javascript:alert(1)\">l</a>", "javascript", ">l</a>"},
      {"<iframe src=\"http://ex.com/\"></iframe><i>k</i>", "iframe", "<i>k</i>"},
      {"<span style=\"background: url(http://evil/x.png) red\">k</span>", "evil", "red"},
  };
  for (const auto& c : cases) {
    const std::string out = rtl::UTF16ToUTF8(E->CleanDroppedHTML(U(c.In)));
    EXPECT_EQ(out.find(c.Gone), std::string::npos) << c.In << " -> " << out;
    EXPECT_NE(out.find(c.Kept), std::string::npos) << c.In << " -> " << out;
  }
}
