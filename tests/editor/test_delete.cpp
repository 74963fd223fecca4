// Deleting: the selection (whole document, one text, several blocks, cells), Delete and
// Backspace at characters and at block edges, the previous word and whole elements, with and
// without change tracking, and undo of each.
#include <gtest/gtest.h>

#include <string>

#include "editor/windows/html_editor_tree.h"
#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"
#include "rtl/datetime.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class DeleteTest : public EditorTest {
 protected:
  void Track() {
    E->TrackChanges = true;
    E->Author = u"Ann";
    E->Clock = [] { return rtl::EncodeDate(2026, 12, 29) + rtl::EncodeTime(3, 4, 5, 0); };
  }
  // The HTML of the body comes back after one undo.
  void ExpectUndoGives(const String& Before) {
    E->Undo();
    EXPECT_EQ(BodyHTML(), Before);
  }
};

}  // namespace

TEST_F(DeleteTest, SelectAllAndDeleteLeavesOneDefaultParagraph) {
  Load("<h1>title</h1><p>one <b>two</b></p><ul><li>three</li></ul>");
  const String before = BodyHTML();
  int fired = 0;
  E->AfterChange = [&](THtmlEditor*) { ++fired; };
  E->SelectAll();
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>&nbsp;</p>");
  EXPECT_EQ(fired, 1);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"\u00A0");
  EXPECT_TRUE(E->Modified());
  ExpectUndoGives(before);
}

TEST_F(DeleteTest, SelectAllAndDeleteWithTrackingKeepsTheContentInOneDeletedDiv) {
  Load("<p>one</p><p>two</p>");
  Track();
  E->SelectAll();
  E->DeleteSelection(true, true, true);
  TElement* body = E->Doc()->BodyElement;
  ASSERT_EQ(body->ChildCount(), 1);
  TElement* div = body->GetChild(0);
  EXPECT_EQ(div->Tag(), u"div");
  EXPECT_EQ(div->GetAttribute(u"class"), u"_deleted");
  EXPECT_EQ(div->GetAttribute(u"title"), u"<b>Ann</b> 29.12.2026 03:04:05");
  EXPECT_EQ(div->InnerHTML().find(u"<p>one</p>") != String::npos && div->InnerHTML().find(u"<p>two</p>") != String::npos,
            true);
}

TEST_F(DeleteTest, DeletingInsideOneText) {
  const struct {
    const char* Html;
    const char16_t* In;
    int32_t From, To;
    const char16_t* Result;
  } cases[] = {
      {"<p>abcdef</p>", u"abcdef", 2, 4, u"<p>adef</p>"},
      // The only text of its block emptied keeps a placeholder.
      {"<p>abc</p><p>x</p>", u"abc", 1, 4, u"<p>&nbsp;</p><p>x</p>"},
      // An emptied text inside a bold goes, and the bold with it.
      {"<p>a<b>bc</b>d</p>", u"bc", 1, 3, u"<p>ad</p>"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    const String before = BodyHTML();
    SelectTexts(c.In, c.From, c.In, c.To);
    E->DeleteSelection(true, true, true);
    EXPECT_EQ(BodyHTML(), c.Result) << c.Html;
    EXPECT_TRUE(E->Selection()->Empty());
    EXPECT_TRUE(E->Current() == nullptr || E->Current()->Document == E->Doc());
    ExpectUndoGives(before);
  }
}

TEST_F(DeleteTest, DeletingAcrossBlocksRemovesWhatLiesBetween) {
  Load("<p>one two</p><p>middle</p><div><p>deep</p></div><p>three four</p><p>after</p>");
  const String before = BodyHTML();
  SelectTexts(u"one two", 4, u"three four", 7);
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>four</p><p>after</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"one");
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  ExpectUndoGives(before);
}

TEST_F(DeleteTest, TheDeleteKeyDeletesTheSelection) {
  Load("<p>one two three</p>");
  SelectTexts(u"one", 5, u"one", 9);
  uint16_t key = 46;
  char16_t ch = 0;
  E->KeyDown(key, ch, {});
  EXPECT_EQ(BodyHTML(), u"<p>one three</p>");
  // Without a selection it deletes the character at the caret.
  CaretAt(u"one", 1);
  key = 46;
  E->KeyDown(key, ch, {});
  EXPECT_EQ(BodyHTML(), u"<p>ne three</p>");
}

TEST_F(DeleteTest, ACellSelectionShortOfItsTableRecordsNothing) {
  Load("<table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2</td></tr></table><p>p</p>");
  E->SetModified(false);
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(Text(u"a1"));
  sel->SetEndElement(Text(u"a2"));
  ASSERT_TRUE(sel->CellMode);
  E->SetCurrent(Text(u"a2"));
  const String before = BodyHTML();
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(E->CanUndo());
  EXPECT_FALSE(E->Modified());
}

TEST_F(DeleteTest, AWhollySelectedTableGoes) {
  Load("<p>before</p><table><tr><td>a1</td><td>b1</td></tr></table><p>after</p>");
  TDocSelection* sel = E->Selection();
  sel->SetStartElement(Text(u"a1"));
  sel->SetEndElement(Text(u"b1"));
  sel->EndPos = 3;
  ASSERT_TRUE(sel->CellMode);
  ASSERT_TRUE(sel->FullSelected(sel->SelectedTable()));
  E->SetCurrent(Text(u"b1"));
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>before</p><p>after</p>");
}

TEST_F(DeleteTest, DeleteJoinsParagraphsButNeverCutsATable) {
  Load("<p>one</p><p>two</p><table><tr><td>cell</td></tr></table>");
  const String before = BodyHTML();
  CaretAt(u"one", 4);
  E->DeleteChar(E->Current(), 4);
  EXPECT_EQ(BodyHTML(), u"<p>onetwo</p><table><tbody><tr><td>cell</td></tr></tbody></table>");
  EXPECT_EQ(E->Current(), Text(u"one"));
  EXPECT_EQ(E->Caret.CurrentChar, 4);
  ExpectUndoGives(before);

  // Before a table, and at the end of the last cell text, the key changes nothing.
  for (const char16_t* at : {u"two", u"cell"}) {
    Load("<p>one</p><p>two</p><table><tr><td>cell</td></tr></table>");
    const String start = BodyHTML();
    CaretAt(at, 4 + (at[0] == u'c'));
    E->DeleteChar(E->Current(), E->Caret.CurrentChar);
    EXPECT_EQ(BodyHTML(), start) << rtl::UTF16ToUTF8(at);
  }
}

TEST_F(DeleteTest, DeleteTakesOneCharacterOrOnePair) {
  const struct {
    const char16_t* Text;
    int32_t At;
    const char16_t* Result;
  } cases[] = {
      {u"abc", 2, u"ac"},
      // A surrogate pair is one character.
      {u"a\U0001F600b", 2, u"ab"},
      // CR LF goes together; a lone CR takes only itself.
      {u"a\r\nb", 2, u"ab"},
      {u"a\rbc", 2, u"abc"},
      // The space behind the deleted character shows as a no-break space.
      {u"a  b", 2, u"a\u00A0b"},
  };
  for (const auto& c : cases) {
    Load("<pre id=t>x</pre><p>after</p>");
    TTextElement* t = Text(u"x");
    t->SetContent(c.Text);
    E->Refresh(false);
    E->SetCurrent(t);
    E->Caret.CurrentChar = c.At;
    E->DeleteChar(t, c.At);
    EXPECT_EQ(t->Content(), c.Result) << rtl::UTF16ToUTF8(c.Text);
  }
}

TEST_F(DeleteTest, TrackedDeleteMarksTheCharacter) {
  Load("<p>abc</p>");
  Track();
  CaretAt(u"abc", 2);
  E->DeleteChar(E->Current(), 2);
  EXPECT_EQ(BodyHTML(), u"<p>a<span class=\"_deleted\" title=\"&lt;b&gt;Ann&lt;/b&gt; 29.12.2026 03:04:05\">b</span>c</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"c");
  EXPECT_EQ(E->Caret.CurrentChar, 1);
}

TEST_F(DeleteTest, TrackedDeletionKeyAfterKeyGrowsOneSpan) {
  const String span = u"<span class=\"_deleted\" title=\"&lt;b&gt;Ann&lt;/b&gt; 29.12.2026 03:04:05\">";
  Load("<p>abcd</p>");
  Track();
  CaretAt(u"abcd", 2);
  E->DeleteChar(E->Current(), 2);
  E->DeleteChar(E->Current(), E->Caret.CurrentChar);
  EXPECT_EQ(BodyHTML(), u"<p>a" + span + u"bc</span>d</p>");
  EXPECT_EQ(E->Current()->Content(), u"d");
  // Backspace from the end of "abcd": the span grows to the front.
  Load("<p>abcd</p>");
  Track();
  CaretAt(u"abcd", 5);
  E->DeletePreviousChar();
  E->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), u"<p>ab" + span + u"cd</span></p>");
  EXPECT_EQ(E->Current()->Content(), u"ab");
  EXPECT_EQ(E->Caret.CurrentChar, 3);
}

TEST_F(DeleteTest, BackspaceRemovesTheCharacterBeforeTheCaret) {
  const struct {
    const char16_t* Text;
    int32_t Caret;
    const char16_t* Result;
    int32_t CaretAfter;
  } cases[] = {
      {u"abc", 3, u"ac", 2},
      // Both halves of a character outside the Basic Multilingual Plane.
      {u"a\U0001F600b", 4, u"ab", 2},
  };
  for (const auto& c : cases) {
    Load("<p>x</p><p>after</p>");
    TTextElement* t = Text(u"x");
    t->SetContent(c.Text);
    E->Refresh(false);
    E->SetCurrent(t);
    E->Caret.CurrentChar = c.Caret;
    E->DeletePreviousChar();
    EXPECT_EQ(t->Content(), c.Result);
    EXPECT_EQ(E->Caret.CurrentChar, c.CaretAfter);
  }
}

TEST_F(DeleteTest, BackspaceAtTheStartOfAOneItemListMakesAParagraph) {
  Load("<p>before</p><ul><li>item</li></ul>");
  const String before = BodyHTML();
  CaretAt(u"item", 1);
  E->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), u"<p>before</p><p>item</p>");
  ExpectUndoGives(before);
}

TEST_F(DeleteTest, BackspaceAtTheStartOfAParagraphJoinsItToThePreviousOne) {
  Load("<p>one</p><p>two</p>");
  CaretAt(u"two", 1);
  E->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), u"<p>onetwo</p>");
}

TEST_F(DeleteTest, KeysAtBlockEdges) {
  const struct {
    const char* Html;
    const char16_t* In;
    int32_t Pos;
    bool Backspace;
    const char16_t* Result;
  } cases[] = {
      // Backspace at the start of a later item joins it to the item before.
      {"<ul><li>a</li><li>b</li></ul>", u"b", 1, true, u"<ul><li>ab</li></ul>"},
      // At the start of the first of several items its content leaves the list in front of it.
      {"<ul><li>a</li><li>b</li></ul>", u"a", 1, true, u"a<ul><li>b</li></ul>"},
      // A rule before the paragraph goes.
      {"<p>x</p><hr><p>y</p>", u"y", 1, true, u"<p>x</p><p>y</p>"},
      // Delete before a list's empty first item takes the item.
      {"<p>a</p><ul><li></li><li>c</li></ul>", u"a", 2, false, u"<p>a</p><ul><li>c</li></ul>"},
      // Delete before a list whose first item has content changes nothing.
      {"<p>a</p><ul><li>b</li><li>c</li></ul>", u"a", 2, false, u"<p>a</p><ul><li>b</li><li>c</li></ul>"},
      // Delete at a line break's place takes the break.
      {"<p>a<br>b</p>", u"a", 2, false, u"<p>ab</p>"},
      // Delete at the end of a cell's text does not reach the next cell.
      {"<table><tr><td>a</td><td>b</td></tr></table>", u"a", 2, false,
       u"<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>"},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    const String before = BodyHTML();
    CaretAt(c.In, c.Pos);
    if (c.Backspace)
      E->DeletePreviousChar();
    else
      E->DeleteChar(E->Current(), c.Pos);
    EXPECT_EQ(BodyHTML(), c.Result) << c.Html;
    ASSERT_NE(E->Current(), nullptr) << c.Html;
    EXPECT_EQ(E->Current()->Document, E->Doc()) << c.Html;
    while (E->CanUndo()) E->Undo();
    EXPECT_EQ(BodyHTML(), before) << c.Html;
  }
}

TEST_F(DeleteTest, BackspaceOnThePlaceholderOnlyMovesTheCaret) {
  Load("<p>a</p><p>&nbsp;</p>");
  TTextElement* t = Text(u"\u00A0");
  E->SetCurrent(t);
  E->Caret.CurrentChar = 2;
  const String before = BodyHTML();
  E->DeletePreviousChar();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  EXPECT_FALSE(E->CanUndo());
}

TEST_F(DeleteTest, DeletePreviousWordTakesTheWordBeforeTheCaret) {
  Load("<p>one two three</p>");
  CaretAt(u"one two", 14);
  E->DeletePreviousWord();
  EXPECT_EQ(BodyHTML(), u"<p>one two </p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one two three</p>");
}

TEST_F(DeleteTest, DeletingTheOnlyChildOfABoldRemovesTheBold) {
  Load("<p>a<b><i id=i>x</i></b>c</p>");
  E->DeleteElement(ById(u"i"), true, false);
  EXPECT_EQ(BodyHTML(), u"<p>ac</p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>a<b><i id=\"i\">x</i></b>c</p>");
}

TEST_F(DeleteTest, DeletingTheElementWithTheCaretMovesIt) {
  Load("<p>one</p><p id=p>two</p><p>three</p>");
  CaretAt(u"two", 2);
  E->DeleteElement(ById(u"p"), false, true);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"three");
  CaretAt(u"three", 2);
  E->DeleteElement(E->Current()->GetParent(), false, false);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Content(), u"one");
  EXPECT_EQ(E->Caret.CurrentChar, 4);
}

TEST_F(DeleteTest, ASelectionOverAHundredThousandParagraphs) {
  std::string html = "<p>first</p>";
  for (int i = 0; i < 100000; ++i) html += "<p>x</p>";
  html += "<p>last</p>";
  Load(html);
  SelectTexts(u"first", 3, u"last", 3);
  E->DeleteSelection(true, false, true);
  EXPECT_EQ(BodyHTML(), u"<p>fi</p><p>st</p>");
}

TEST_F(DeleteTest, EveryDeletionThatReachesAboveItsTextIsUndoneWhole) {
  // Each deletion changes more than the text's parent: the paragraph it empties goes, the items
  // of a nested list move into the outer one, an only item's bold is dissolved around the
  // placeholder.
  const struct {
    const char* Html;
    const char16_t* In;
    int32_t Pos;
    int Kind;  // 0 Delete, 1 selection of the whole text deleted, 2 selection to the end of "two",
               // 3 Backspace
  } cases[] = {
      {"<p>&nbsp;</p><p>next</p>", u"\u00A0", 1, 0},
      {"<ul><li>b<ul><li>c</li><li>d</li></ul></li></ul>", u"b", 2, 0},
      {"<p>x</p><ul><li><b>only</b></li></ul><p>y</p>", u"only", 1, 1},
      // Backspace at the start of a nested list's only item takes it one level out.
      {"<ul><li>outer<ul><li>inner</li></ul></li></ul>", u"inner", 1, 3},
      // Inline content after the caret's block comes up into it.
      {"<div><p>one</p></div>two <b>three</b><p>four</p>", u"one", 4, 0},
      // Everything inside the element the selection's snapshot records goes.
      {"<p>keep</p><div><p>one</p><div><div>two</div></div></div><p>end</p>", u"one", 1, 2},
  };
  for (const auto& c : cases) {
    Load(c.Html);
    const String before = BodyHTML();
    if (c.Kind == 0) {
      CaretAt(c.In, c.Pos);
      E->DeleteChar(E->Current(), c.Pos);
    } else if (c.Kind == 3) {
      CaretAt(c.In, c.Pos);
      E->DeletePreviousChar();
    } else if (c.Kind == 1) {
      SelectTexts(c.In, 1, c.In, int32_t(Text(c.In)->Content().size()) + 1);
      E->DeleteSelection(true, true, true);
    } else {
      SelectTexts(c.In, 1, u"two", 4);
      E->DeleteSelection(true, true, true);
    }
    EXPECT_NE(BodyHTML(), before) << c.Html;
    while (E->CanUndo()) E->Undo();
    EXPECT_EQ(BodyHTML(), before) << c.Html;
  }
}

TEST_F(DeleteTest, DeepWrappersAreClimbedAndDissolved) {
  // X under 200 nested spans (built here: the reader bounds the nesting it builds; the layout
  // styles and places elements about as deep).
  auto nest = [&](const String& Before, const String& After, int Depth) {
    Load("<p id=p>" + rtl::UTF16ToUTF8(Before) + "<i id=at></i>" + rtl::UTF16ToUTF8(After) + "</p><p>after</p>");
    TElement* at = ById(u"at");
    for (int i = 0; i < Depth; ++i) at = at->Add(NewEditorElement(at, u"span"));
    TTextElement* x = NewEditorText(at, u"x");
    at->Add(x);
    E->Refresh(false);
    return x;
  };
  auto shortMarkup = [&]() {
    const String m = BodyHTML();
    return m.size() < 200 ? m : u"<" + rtl::UTF8ToUTF16(std::to_string(m.size())) + u" characters>";
  };
  // The only text under them emptied: the wrappers give way to the placeholder.
  TTextElement* x = nest(u"", u"", 200);
  E->SetCurrent(x);
  E->Selection()->SetStartElement(x);
  E->Selection()->StartPos = 1;
  E->Selection()->SetEndElement(x);
  E->Selection()->EndPos = 2;
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(shortMarkup(), u"<p id=\"p\">&nbsp;</p><p>after</p>");
  // The text deleted as an element takes all its wrappers along.
  x = nest(u"a", u"b", 200);
  E->DeleteElement(x, true, false);
  EXPECT_EQ(shortMarkup(), u"<p id=\"p\">ab</p><p>after</p>");
  E->Undo();
  EXPECT_NE(Text(u"x"), nullptr);
}

TEST_F(DeleteTest, BackspaceEmptyingAnAddedSpanInACellUndoesInPlace) {
  // A character typed with tracking on at the end of a cell goes into its own added span; the
  // backspace that takes it dissolves the span. Undo of the run gives back the table as it was,
  // the picture before it shifting nothing.
  Load("<p><img src=\"data:image/png;base64,AAAA\">one</p><table><tr><td>a1</td><td>b1</td><td>c1</td></tr>"
       "<tr><td>a2</td><td>b2</td><td>c2</td></tr></table><p>end</p>");
  const String before = BodyHTML();
  Track();
  CaretIn(u"a2", 3);
  E->KeyChar(u'v');
  ASSERT_NE(BodyHTML().find(u"_added"), String::npos);
  E->KeyChar(8);
  ASSERT_EQ(BodyHTML().find(u"_added"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
  const String typed = BodyHTML();
  E->Undo();
  EXPECT_NE(BodyHTML().find(u"<td>b2</td><td>c2</td>"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
  EXPECT_NE(BodyHTML(), typed);
  while (E->CanUndo()) E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}
