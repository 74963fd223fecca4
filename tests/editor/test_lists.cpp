// The list and indentation commands: a list's kind and marker style changed, blocks made list
// items, items released into paragraphs, items nested and quotes made by indenting, and both
// taken one level out again; each command undone in one step.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

// Checks the editor's list and indentation commands by comparing the whole body markup with an
// expected string. A test loads a document, places a caret or a selection by looking texts up by
// their full content, and passes the command to a shared check that runs it, undoes it and redoes
// it. That check leaves the document in the changed state, so consecutive checks without a new
// load build on each other. Texts are looked up afresh for each caret or selection, so no element
// has to be kept across an undo. The test with twenty thousand paragraphs counts children instead
// of comparing markup.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ListsTest : public EditorTest {
 protected:
  // Drops carriage returns and line feeds, so the expected markup can be written as one unbroken
  // string. Line breaks inside texts would vanish as well.
  String BodyHTML() {
    String s = E->Doc()->BodyElement->InnerHTML();
    String r;
    for (char16_t c : s)
      if (c != u'\r' && c != u'\n') r += c;
    return r;
  }
  // The text element whose whole text is Whole.
  TTextElement* Exact(const String& Whole) {
    // Goes through the document in order and takes the first match, so the texts of a test
    // document have to differ. Comparing the whole content keeps "p1" from matching "p10". Without
    // a match the result is null, which the tests that ask for the parent do not check.
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText() && e->Content() == Whole) return static_cast<TTextElement*>(e);
    return nullptr;
  }
  void Caret(const String& Whole) {
    // A selection left from an earlier step would otherwise still be there beside the caret.
    E->Selection()->Clear();
    E->SetCurrent(Exact(Whole));
    E->Caret.CurrentChar = 1;
  }
  // From the first character of the text From to after the last of To, the caret at the end.
  void Select(const String& From, const String& To) {
    TDocSelection* sel = E->Selection();
    sel->SetStartElement(Exact(From));
    sel->StartPos = 1;
    sel->SetEndElement(Exact(To));
    // Positions count from 1 and stand before a character, so the end of "i2" is 3, one past its
    // length.
    sel->EndPos = int32_t(To.size()) + 1;
    E->SetCurrent(Exact(To));
  }
  // The command changes the body to After, its undo gives back the body before and its redo
  // After again, and the document is laid out afterwards.
  template <typename F>
  void Expect(F Command, const String& After, const char* What) {
    // Markup and history count are taken before the command runs; the undo is measured against
    // both.
    const String before = BodyHTML();
    const int32_t undo = E->History->Count();
    Command();
    // Asked straight after the command, before anything else could lay the document out.
    EXPECT_FALSE(E->Doc()->NeedsLayout()) << What;
    EXPECT_EQ(BodyHTML(), After) << What;
    // A command that is expected to change nothing must record nothing. The check ends here,
    // because an undo would take back some earlier step or none.
    if (After == before) {
      EXPECT_EQ(E->History->Count(), undo) << What;
      return;
    }
    EXPECT_EQ(E->History->Count(), undo + 1) << What;
    E->Undo();
    EXPECT_EQ(BodyHTML(), before) << What;
    E->Redo();
    EXPECT_EQ(BodyHTML(), After) << What;
  }
};

}  // namespace

TEST_F(ListsTest, SetListStyleChangesTheListAtTheCaretOrMakesOne) {
  Load("<ul id=l><li>a</li><li>b</li></ul>");
  Caret(u"b");
  Expect([&] { E->SetListStyle(u"ol", u"lower-roman"); },
         u"<ol id=\"l\" style=\"list-style-type:lower-roman;\"><li>a</li><li>b</li></ol>", "ul to ol");
  // The marker style is the list's own, and it goes again with an empty type.
  E->SetListStyle(u"ol", u"lower-roman");
  Caret(u"a");
  E->SetListStyle(u"ul", u"");
  // Clearing the marker style leaves an empty style attribute behind, and the id survives the
  // change of tag.
  EXPECT_EQ(BodyHTML(), u"<ul id=\"l\" style=\"\"><li>a</li><li>b</li></ul>");

  Load("<p>one</p><p>two</p>");
  Caret(u"two");
  // The paragraph does not stay inside the item: its text sits directly in the li.
  Expect([&] { E->SetListStyle(u"ul", u"square"); }, u"<p>one</p><ul><li>two</li></ul>", "a paragraph");
  Load("<p>one</p><p>two</p>");
  Select(u"one", u"two");
  Expect([&] { E->SetListStyle(u"ol", u""); }, u"<ol><li>one</li><li>two</li></ol>", "two selected paragraphs");
}

TEST_F(ListsTest, UnListSelectionReleasesItemsAndIsUndoneInOneStep) {
  Load("<div id=d><ul><li>only</li></ul></div>");
  Caret(u"only");
  // The list goes with its last item, while the div around it stays.
  Expect([&] { E->UnListSelection(); }, u"<div id=\"d\"><p>only</p></div>", "the only item");

  Load("<ul><li>i1</li><li>i2</li><li>i3</li><li>i4</li><li>i5</li></ul>");
  Select(u"i2", u"i4");
  // Releasing from the middle splits the list in two, with the three paragraphs between the
  // halves.
  Expect([&] { E->UnListSelection(); }, u"<ul><li>i1</li></ul><p>i2</p><p>i3</p><p>i4</p><ul><li>i5</li></ul>",
         "the middle of five");
  // The selection now starts in the list that holds only i1 and ends in a paragraph already
  // released, which has to stay as it is.
  Select(u"i1", u"i2");
  Expect([&] { E->UnListSelection(); },
         u"<p>i1</p><p>i2</p><p>i3</p><p>i4</p><ul><li>i5</li></ul>", "a list and the paragraph after it");
  // The selection still covers the same two texts after the command, its undo and its redo.
  EXPECT_EQ(E->Selection()->Text(), u"i1\ni2");

  Load("<ul><li>i1</li><li>i2</li><li>i3</li></ul>");
  Caret(u"i1");
  Expect([&] { E->UnListSelection(); }, u"<p>i1</p><ul><li>i2</li><li>i3</li></ul>", "the first item");
  Caret(u"i3");
  Expect([&] { E->UnListSelection(); }, u"<p>i1</p><ul><li>i2</li></ul><p>i3</p>", "the last item");

  Load("<table><tr><td id=c><ul><li>x</li><li>y</li></ul></td></tr></table>");
  // The last item is released first, so the second release has to put its paragraph before the one
  // already there.
  Caret(u"y");
  E->UnListSelection();
  Caret(u"x");
  E->UnListSelection();
  EXPECT_EQ(E->Doc()->GetElementbyId(u"c")->InnerHTML(), u"<p>x</p><p>y</p>");
  Load("<table><tr><td id=c><ul><li>x</li></ul></td></tr></table>");
  Caret(u"x");
  E->UnListSelection();
  EXPECT_EQ(E->Doc()->GetElementbyId(u"c")->InnerHTML(), u"<p>x</p>");

  // Outside lists nothing changes and nothing is recorded.
  Load("<p>plain</p>");
  Caret(u"plain");
  Expect([&] { E->UnListSelection(); }, u"<p>plain</p>", "no list");
}

TEST_F(ListsTest, IndentingNestsItemsUnderTheItemBefore) {
  Load("<ul><li>a</li><li>b</li><li>c</li></ul>");
  Caret(u"a");
  // With no item before it, a has nothing to nest under.
  Expect([&] { E->IncreaseIdent(); }, u"<ul><li>a</li><li>b</li><li>c</li></ul>", "the first item");
  Caret(u"b");
  Expect([&] { E->IncreaseIdent(); }, u"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>", "the second item");
  Caret(u"c");
  // c joins the list b is already in; a second nested list beside it would be wrong.
  Expect([&] { E->IncreaseIdent(); }, u"<ul><li>a<ul><li>b</li><li>c</li></ul></li></ul>",
         "joining the nested list before");

  Load("<ol><li>a</li><li>b</li><li>c</li><li>d</li></ol>");
  Select(u"b", u"c");
  Expect([&] { E->IncreaseIdent(); }, u"<ol><li>a<ol><li>b</li><li>c</li></ol></li><li>d</li></ol>",
         "two selected items");
  EXPECT_EQ(E->Selection()->Text(), u"b\nc");
  // The second level again: c goes under b.
  Caret(u"c");
  E->IncreaseIdent();
  EXPECT_EQ(BodyHTML(), u"<ol><li>a<ol><li>b<ol><li>c</li></ol></li></ol></li><li>d</li></ol>");
}

TEST_F(ListsTest, AFirstItemEndsIndentingWithTheDocumentLaidOutAndOneUndoStep) {
  Load("<p>intro</p><ul><li>first</li><li>second</li></ul>");
  Select(u"intro", u"first");
  // Written out instead of using the shared check, because style and selection are examined
  // between the command and its undo.
  const String before = BodyHTML();
  const int32_t undo = E->History->Count();
  E->IncreaseIdent();
  EXPECT_EQ(BodyHTML(), u"<blockquote style=\"margin-right:0px;\">intro</blockquote><ul><li>first</li><li>second</li></ul>");
  EXPECT_FALSE(E->Doc()->NeedsLayout());
  // The paragraph became the quote itself, so the text's parent is the blockquote.
  TElement* quote = Exact(u"intro")->GetParent();
  ASSERT_NE(quote->BaseStyle(), nullptr);
  EXPECT_EQ(quote->DisplayOf(), dsBlock);
  EXPECT_EQ(E->Selection()->Text(), u"intro\nfirst");
  ASSERT_EQ(E->History->Count(), undo + 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(ListsTest, OutsideListsIndentingQuotesAndOutdentingTakesTheQuoteAway) {
  Load("<p>para</p><div>box</div>");
  Caret(u"para");
  Expect([&] { E->IncreaseIdent(); }, u"<blockquote style=\"margin-right:0px;\">para</blockquote><div>box</div>",
         "a paragraph");
  // The paragraph was turned into the quote, so turning it back leaves the margin style on it. The
  // div below was wrapped instead and comes back without a trace.
  Expect([&] { E->DecreaseIdent(); }, u"<p style=\"margin-right:0px;\">para</p><div>box</div>", "back");
  Load("<p>para</p><div>box</div>");
  Caret(u"box");
  Expect([&] { E->IncreaseIdent(); },
         u"<p>para</p><blockquote style=\"margin-right:0px\"><div>box</div></blockquote>", "a div");
  Expect([&] { E->DecreaseIdent(); }, u"<p>para</p><div>box</div>", "the div back");

  // Table cells and the body are never quoted.
  Load("<table><tr><td>cell</td></tr></table>");
  // Taken from the loaded document, since loading may add markup such as tbody.
  const String table = BodyHTML();
  Caret(u"cell");
  E->IncreaseIdent();
  EXPECT_EQ(BodyHTML(), table);
}

TEST_F(ListsTest, OutdentingGoesFromTheLastBlockToTheFirst) {
  Load("<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d</li></ul>");
  Select(u"b", u"c");
  // If each item is put directly behind a, the order only holds from the last to the first: c
  // gives a, c, d and then b gives a, b, c, d.
  Expect([&] { E->DecreaseIdent(); }, u"<ul><li>a</li><li>b</li><li>c</li><li>d</li></ul>", "two nested items");
  Caret(u"b");
  Expect([&] { E->DecreaseIdent(); }, u"<ul><li>a</li></ul><p>b</p><ul><li>c</li><li>d</li></ul>",
         "a middle item of a top list");

  // One nested item: its snapshot covers the outer list it goes to.
  Load("<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>");
  Caret(u"b");
  Expect([&] { E->DecreaseIdent(); }, u"<ul><li>a</li><li>b</li><li>c</li></ul>", "one nested item");
}

TEST_F(ListsTest, TwentyThousandSelectedParagraphsGoInAndOutOfAListInOnePass) {
  std::string html;
  for (int i = 0; i < 20000; i++) html += "<p>p" + std::to_string(i) + "</p>";
  Load(html);
  Select(u"p0", u"p19999");
  E->SetListStyle(u"ul", u"");
  // From the text up to its item, then to the list. The pointer is used again after the indent and
  // the outdent, so both must keep this list element.
  TElement* list = Exact(u"p0")->GetParent()->GetParent();
  EXPECT_EQ(list->Tag(), u"ul");
  EXPECT_EQ(list->ChildCount(), 20000);
  Select(u"p1", u"p19999");
  E->IncreaseIdent();
  // Only p0 is left at the top level; the other 19999 items share one list nested in it.
  ASSERT_EQ(list->ChildCount(), 1);
  EXPECT_EQ(Exact(u"p19999")->GetParent()->GetParent()->ChildCount(), 19999);
  Select(u"p1", u"p19999");
  E->DecreaseIdent();
  EXPECT_EQ(list->ChildCount(), 20000);
  Select(u"p0", u"p19999");
  E->UnListSelection();
  int32_t paragraphs = 0;
  TElement* body = E->Doc()->BodyElement;
  for (int32_t i = 0; i < body->ChildCount(); ++i) {
    EXPECT_NE(body->GetChild(i)->Tag(), u"ul");
    // The comparison adds 1 for a paragraph and 0 for any other child.
    paragraphs += body->GetChild(i)->Tag() == u"p";
  }
  EXPECT_EQ(paragraphs, 20000);
  EXPECT_EQ(Exact(u"p7")->GetParent()->Tag(), u"p");
}

TEST_F(ListsTest, ABlockJoiningTheListBesideItIsUndoneWithIt) {
  Load("<ul><li>a</li></ul><blockquote>q</blockquote><p>p</p>");
  Caret(u"q");
  Expect([&] { E->SetListStyle(u"ul", u""); }, u"<ul><li>a</li><li>q</li></ul><p>p</p>", "a quote after a list");
  Load("<p>one</p><ul><li>b</li></ul>");
  // Start and end lie in the same text, so this takes the path of a selection, not that of a
  // caret.
  Select(u"one", u"one");
  Expect([&] { E->SetListStyle(u"ul", u""); }, u"<ul><li>one</li><li>b</li></ul>", "a selected paragraph before a list");
}

TEST_F(ListsTest, IndentingAParagraphFromASelectionInsideItIsUndoneWithIt) {
  // The selection's top element lies inside the paragraph that becomes the quote.
  const struct {
    // Html is loaded and also names the case in a failure message. From and To are whole texts, as
    // the lookup needs: "a" and "b" here, not "one a".
    const char* Html;
    const char16_t *From, *To;
    const char16_t* After;
  } cases[] = {
      {"<p>one <i>a<u>b</u></i> two</p>", u"a", u"b",
       u"<blockquote style=\"margin-right:0px;\">one <i>a<u>b</u></i> two</blockquote>"},
      {"<p>x</p><p>one <i>a<u>b</u></i> two</p>", u"a", u"b",
       u"<p>x</p><blockquote style=\"margin-right:0px;\">one <i>a<u>b</u></i> two</blockquote>"},
      {"<p>four<table><tr><td>c</td><td>d</td></tr></table></p>", u"c", u"c",
       u"<blockquote style=\"margin-right:0px;\">four<table><tbody><tr><td>c</td><td>d</td></tr></tbody></table></blockquote>"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    Select(c.From, c.To);
    Expect([&] { E->IncreaseIdent(); }, c.After, c.Html);
  }
}
