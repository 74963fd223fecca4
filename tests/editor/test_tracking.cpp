// Tracked changes and the text routines under them: the "_added" and "_deleted" spans with
// their titles, splitting text, deleting ranges of a text, wrapping, keeping the caret out of
// removed elements, and the relayout after an edit.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "rtl/datetime.h"

using namespace qv;
using namespace qv::test;

// Loads small documents into the fixture's editor E, calls its tracking and text routines directly
// and checks the resulting tree, caret and undo. Tests that expect marks first call Track(), which
// also pins author and clock so that titles can be compared as text. Positions are caret positions
// counted from 1: position n stands before the n-th character, and a range ends before its second
// position. Several tests call Refresh(false) between an edit and the lookup of its result.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class TrackingTest : public EditorTest {
 protected:
  void Track(const String& Author = u"Ann") {
    E->TrackChanges = true;
    E->Author = Author;
    // The clock is replaced because a title holds the time to the second; with the real one, two
    // titles made a moment apart could differ.
    E->Clock = [] { return rtl::EncodeDate(2026, 12, 29) + rtl::EncodeTime(3, 4, 5, 0); };
  }
  int CountClass(const String& Class) {
    int n = 0;
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->HasClass(Class)) ++n;
    return n;
  }
  // Gives the first match in document order, or null. After nested marks that is the outer span,
  // since a parent comes before its children.
  TElement* FirstWithClass(const String& Class) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->HasClass(Class)) return e;
    return nullptr;
  }
  String Body() { return E->Doc()->BodyElement->InnerText(); }
};

}  // namespace

TEST_F(TrackingTest, TheTitleCarriesAuthorAndTheFixedTime) {
  Load("<p>x</p>");
  Track(u"Ann Lee");
  EXPECT_EQ(E->ChangeTitle(), u"<b>Ann Lee</b> 29.12.2026 03:04:05");
}

TEST_F(TrackingTest, ADeletedWordStaysInADeletedSpan) {
  Load("<p id=p>one two three</p>");
  Track();
  TTextElement* t = Text(u"one two");
  // In "one two three" the "t" of "two" is character 5 and the space after it is character 8, so
  // the range 5 to 8 takes characters 5, 6 and 7.
  E->DeleteRangeInText(t, 5, 8);
  E->Refresh(false);
  TElement* span = FirstWithClass(u"_deleted");
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->Tag(), u"span");
  EXPECT_EQ(span->InnerText(), u"two");
  // rfind with start 0 can match only at the beginning, so this is a prefix test that leaves the
  // time open.
  EXPECT_EQ(span->GetAttribute(u"title").rfind(u"<b>Ann</b> ", 0), 0u);
  // The text is still complete, as a tracked deletion only wraps it. The space that now begins the
  // third piece has become a no-break space, while the one ending "one " stays ordinary.
  EXPECT_EQ(ById(u"p")->InnerText(), u"one two\u00A0three");
  // The caret stands at the start of the text after the range.
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_TRUE(E->Current()->IsText());
  EXPECT_EQ(E->Current()->Content(), u"\u00A0three");
  EXPECT_EQ(E->Caret.CurrentChar, 1);

  // Deleting inside the deleted span again makes no second span.
  TTextElement* inner = Text(u"two");
  ASSERT_TRUE(E->IsInsideDeleted(inner));
  EXPECT_FALSE(E->CanEditElement(inner));
  E->DeleteRangeInText(inner, 2, 3);
  // Null means that no new mark was made: text inside a deletion is already recorded as deleted.
  EXPECT_EQ(E->MarkDeleted(inner), nullptr);
  EXPECT_EQ(CountClass(u"_deleted"), 1);
}

TEST_F(TrackingTest, DeleteRangeCases) {
  // From and To are caret positions of "abcdef".
  const struct {
    // An end past the text is cut to its length, so 3 to 99 takes "cdef". 3 to 5 leaves text on
    // both sides, and 1 to 3 leaves none before the span.
    int From, To;
    const char16_t* Deleted;
  } cases[] = {{3, 99, u"cdef"}, {3, 5, u"cd"}, {1, 3, u"ab"}};
  for (const auto& c : cases) {
    Load("<p id=p>abcdef</p>");
    Track();
    E->DeleteRangeInText(Text(u"abcdef"), c.From, c.To);
    E->Refresh(false);
    TElement* span = FirstWithClass(u"_deleted");
    ASSERT_NE(span, nullptr) << c.From;
    EXPECT_EQ(span->InnerText(), c.Deleted) << c.From;
    EXPECT_EQ(ById(u"p")->InnerText(), u"abcdef") << c.From;
  }
}

TEST_F(TrackingTest, AClearedCellKeepsItsContentInADeletedSpan) {
  Load("<table><tr><td id=c>one <b>two</b></td></tr></table>");
  Track();
  TElement* cell = ById(u"c");
  // A cell is marked from within: the span becomes its only child and takes over the old children,
  // so the row still holds a cell and not a span.
  TElement* span = E->MarkDeleted(cell);
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(cell->ChildCount(), 1);
  EXPECT_EQ(cell->GetChild(0), span);
  EXPECT_EQ(span->InnerHTML(), u"one <b>two</b>");
  EXPECT_TRUE(span->HasClass(u"_deleted"));
  EXPECT_EQ(span->GetAttribute(u"title"), E->ChangeTitle());
}

TEST_F(TrackingTest, AMarkedListItemStaysInItsList) {
  Load("<ul id=u><li id=i>one</li><li>two</li></ul>");
  Track();
  // The order matters for the nesting checked below: the insertion is marked first, so the
  // deletion made in the second round finds that span as the item's content and wraps it.
  for (bool added : {true, false}) {
    TElement* item = ById(u"i");
    TElement* span = added ? E->MarkAdded(item) : E->MarkDeleted(item);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(item->GetParent(), ById(u"u"));
    EXPECT_EQ(span->GetParent(), item);
    EXPECT_EQ(span->InnerText(), u"one");
  }
  // The deletion holds the insertion: the item's one child is the deleted span.
  TElement* item = ById(u"i");
  ASSERT_EQ(item->ChildCount(), 1);
  EXPECT_TRUE(item->GetChild(0)->HasClass(u"_deleted"));
  EXPECT_TRUE(item->GetChild(0)->GetChild(0)->HasClass(u"_added"));
}

TEST_F(TrackingTest, MarksNeedTrackingAndAreNotNested) {
  Load("<p id=p>one</p>");
  TTextElement* t = Text(u"one");
  // With tracking off both marks return null and leave the markup alone, so callers must be ready
  // for null.
  EXPECT_EQ(E->MarkAdded(t), nullptr);
  EXPECT_EQ(E->MarkDeleted(t), nullptr);
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"one");
  Track();
  TElement* added = E->MarkAdded(t);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(E->IsInsideAdded(t));
  EXPECT_FALSE(E->IsInsideDeleted(t));
  EXPECT_EQ(E->MarkAdded(t), nullptr);
  EXPECT_EQ(CountClass(u"_added"), 1);
  // The title holds real markup for the bold name, so its angle brackets are written as entities
  // in the attribute.
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"<span class=\"_added\" title=\"&lt;b&gt;Ann&lt;/b&gt; 29.12.2026 03:04:05\">one</span>");
}

TEST_F(TrackingTest, AnAuthorNameIsOnlyAttributeText) {
  // Quotes, markup, ampersands and line feeds in a long name write no attribute of their own.
  String author = u"x\" onclick=\"alert(1)\" a='<b>&amp;\n";
  while (author.size() < 100000) author += author;
  Load("<p id=p>word</p>");
  Track(author);
  TElement* span = E->MarkAdded(Text(u"word"));
  ASSERT_NE(span, nullptr);
  const String title = u"<b>" + author + u"</b> 29.12.2026 03:04:05";
  EXPECT_EQ(span->GetAttribute(u"title"), title);
  EXPECT_FALSE(span->HasAttribute(u"onclick"));
  // Written out and read back, the title is the same text.
  TElement* body = E->Doc()->BodyElement;
  // The name already contains the literal "&amp;", which comes back unchanged only if its
  // ampersand is escaped again on writing. The content is replaced here, so the span is looked up
  // anew.
  body->SetInnerHTML(body->InnerHTML());
  E->Refresh(false);
  TElement* back = FirstWithClass(u"_added");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetAttribute(u"title"), title);
  EXPECT_FALSE(back->HasAttribute(u"onclick"));
  EXPECT_EQ(back->Attributes()->Count, 2);
}

TEST_F(TrackingTest, SplitTextAt) {
  Load("<p id=p>ab cd</p>");
  TTextElement* t = Text(u"ab cd");
  TTextElement *first = nullptr, *second = nullptr;
  // Position 3 stands before the space. The old element keeps "ab" and stays the first piece, so
  // pointers to it remain good; only the second piece is new.
  E->SplitTextAt(t, 3, first, second);
  EXPECT_EQ(first, t);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(t->Content(), u"ab");
  EXPECT_EQ(second->Content(), u"\u00A0cd");
  EXPECT_EQ(t->Next(), second);
  EXPECT_TRUE(E->Modified());
  E->Refresh(false);
  // At the start everything lies after the split; past the end, before it.
  TTextElement* cd = Text(u"cd");
  E->SplitTextAt(cd, 1, first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, cd);
  E->SplitTextAt(cd, 9, first, second);
  EXPECT_EQ(first, cd);
  EXPECT_EQ(second, nullptr);
  // Splits at either end hand back the element itself and null for the empty side, so the
  // paragraph still has just the two texts of the first split.
  EXPECT_EQ(ById(u"p")->ChildCount(), 2);
}

TEST_F(TrackingTest, WrapBlock) {
  Load("<p id=p>one <i>two</i></p>");
  TElement* i = ById(u"p")->GetChild(1);
  TElement* w = E->WrapBlock(i, u"span", u"class=\"k\" data-x='1'");
  ASSERT_NE(w, nullptr);
  // The attribute string is parsed and not copied: the single quotes around 1 come back as double
  // quotes.
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"one <span class=\"k\" data-x=\"1\"><i>two</i></span>");
  EXPECT_EQ(E->WrapBlock(E->Doc(), u"div", String()), nullptr);
  // A schema that allows no "u" under "p" refuses the wrapper.
  E->EditorSchema = std::make_unique<THtEditorSchema>(
      u"<xs:schema xmlns:xs=\"x\"><xs:element name=\"p\"><xs:complexType><xs:choice><xs:element ref=\"b\"/>"
      u"</xs:choice></xs:complexType></xs:element></xs:schema>");
  // The wrapper would stand in the parent of w, which is the "p", so the schema's list for "p"
  // decides: "u" is missing there and "b" is listed.
  EXPECT_EQ(E->WrapBlock(w, u"u", String()), nullptr);
  EXPECT_NE(E->WrapBlock(w, u"b", String()), nullptr);
  EXPECT_TRUE(E->SchemaAllows(ById(u"p"), String()));
}

TEST_F(TrackingTest, RemovedElementsTakeNoCaretAlong) {
  Load("<p>before</p><p id=gone>inside <b>bold</b></p><p>after</p>");
  E->SetCurrent(Text(u"bold"));
  E->Caret.CurrentChar = 2;
  // The caret is in a descendant of the removed paragraph, not in the paragraph itself, and must
  // still leave it. It prefers the start of the following line element.
  E->RemoveElementMoveCaret(ById(u"gone"));
  EXPECT_EQ(ById(u"gone"), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"after");
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  // Without a line element after it, the caret goes to the end of the one before.
  Load("<p>before</p><p id=gone>inside</p>");
  E->SetCurrent(Text(u"inside"));
  E->MoveCaretOutOf(ById(u"gone"));
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"before");
  // "before" has six characters, so its end is position 7.
  EXPECT_EQ(E->Caret.CurrentChar, 7);
}

TEST_F(TrackingTest, DeleteNodeWithCaretRecordsTheParent) {
  Load("<div id=d><p>one</p><p id=two>two</p></div>");
  const String before = Html();
  E->SetCurrent(Text(u"two"));
  E->DeleteNodeWithCaret(ById(u"two"));
  EXPECT_EQ(ById(u"two"), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"one");
  // One undo has to bring back the whole removed paragraph, with the markup identical to the
  // start.
  E->Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(TrackingTest, RelayoutRootAndCaret) {
  Load("<table id=t><tr><td><span id=c>cell</span></td></tr></table>"
       "<div id=f style=\"display:flex\"><div id=g style=\"display:flex\"><p id=x>flex</p></div></div>"
       "<p id=p>para</p>");
  // The root is the outermost table or flex container around the text: "f" and not the inner "g".
  // Text outside both needs only its own block.
  EXPECT_EQ(E->RelayoutRoot(Text(u"cell")), ById(u"t"));
  EXPECT_EQ(E->RelayoutRoot(Text(u"flex")), ById(u"f"));
  EXPECT_EQ(E->RelayoutRoot(Text(u"para")), ById(u"p"));
  // An edit that adds a line: the caret keeps its element and position, and what follows moves.
  TTextElement* t = Text(u"para");
  E->SetCurrent(t);
  E->Caret.CurrentChar = 3;
  // Taken before the edit, so that the last check can tell that the paragraph below the table was
  // pushed down by the taller cell.
  const float top = Text(u"para")->CharPoint(1, false).Y;
  TTextElement* cell = Text(u"cell");
  cell->SetContent(String(400, u'w') + u" more words to wrap the cell onto a second line and more");
  E->RelayoutAfterEdit(cell);
  EXPECT_EQ(E->Current(), t);
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  EXPECT_GT(Text(u"para")->CharPoint(1, false).Y, top);
}

TEST_F(TrackingTest, CaretAtStartOfDeleted) {
  Load("<p><span class=_deleted><b>gone</b> word</span></p><p>x <span class=_deleted>y</span></p>");
  E->SetCurrent(Text(u"gone"));
  E->Caret.CurrentChar = 1;
  EXPECT_TRUE(E->CaretAtStartOfDeleted());
  E->Caret.CurrentChar = 2;
  EXPECT_FALSE(E->CaretAtStartOfDeleted());
  // Position 1 of this text is not enough: "gone" stands before it in the same deleted span. The
  // start of "gone" counted although it lies one level deeper, in the "b".
  E->SetCurrent(Text(u" word"));
  E->Caret.CurrentChar = 1;
  EXPECT_FALSE(E->CaretAtStartOfDeleted());
  E->SetCurrent(Text(u"x "));
  EXPECT_FALSE(E->CaretAtStartOfDeleted());
}

TEST_F(TrackingTest, AfterChangeMakesAParagraphInAnEmptyBody) {
  Load("<p id=p>x</p>");
  int fired = 0;
  E->AfterChange = [&](THtmlEditor*) { ++fired; };
  E->SetCurrent(Text(u"x"));
  E->RemoveElementMoveCaret(ById(u"p"));
  // Removing the only paragraph left the body empty. The call adds a paragraph with a no-break
  // space for the caret to stand in, and still reports the change just once.
  E->DoAfterChange(true);
  EXPECT_EQ(fired, 1);
  EXPECT_NE(E->Current(), nullptr);
  TTextElement* placeholder = Text(u"\u00A0");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->GetParent()->Tag(), u"p");
  EXPECT_EQ(placeholder->GetParent()->GetParent(), E->Doc()->BodyElement);

}

TEST_F(TrackingTest, SelectedCellsGetNewContentButTheOneWithTheCaret) {
  Load("<table><tr><td id=a>a1</td><td id=b>b1</td></tr><tr><td id=c>c1</td><td id=d>d1<table><tr>"
       "<td id=n>n1</td></tr></table></td></tr></table><p id=p>p1</p>");
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(Text(u"a1"));
  sel->SetEndElement(Text(u"c1"));
  // A selection whose ends lie in different cells works on whole cells, which the call below
  // depends on. It runs down the first column, so "d" with its nested table stays out of it.
  ASSERT_TRUE(sel->CellMode);
  E->SetCurrent(Text(u"a1"));
  E->SetSelectedCellsInnerHTML(u"<i>x</i>");
  EXPECT_EQ(ById(u"a")->InnerHTML(), u"a1");
  EXPECT_EQ(ById(u"c")->InnerHTML(), u"<i>x</i>");
  EXPECT_EQ(ById(u"p")->InnerHTML(), u"p1");
  EXPECT_NE(ById(u"n"), nullptr);
}
