// Places where the editor did otherwise than a browser's editing of the same page, each found by
// comparing the two (tools/*_fidelity.py) and mended.
#include <utility>
#include <vector>

#include "editor_test_support.h"

namespace qv::test {
namespace {

using Stops = std::vector<std::pair<TElement*, int32_t>>;

Stops WalkForward(THtmlEditor& E) {
  E.CaretStart();
  Stops s{{E.Current(), E.Caret.CurrentChar}};
  while (E.CaretNext() && s.size() < 100) s.emplace_back(E.Current(), E.Caret.CurrentChar);
  return s;
}

Stops WalkBackward(THtmlEditor& E) {
  Stops s{{E.Current(), E.Caret.CurrentChar}};
  while (E.CaretPrevious() && s.size() < 100) s.emplace_back(E.Current(), E.Caret.CurrentChar);
  return s;
}

// A space between two inline elements is drawn, so the caret stops on both sides of it; the
// line ends and indentation between blocks show nothing and are passed.
TEST_F(EditorTest, TheCaretStopsBesideASpaceBetweenInlineElements) {
  struct Case {
    const char* Html;
    size_t Stops;  // every character once, plus the start, plus one step between paragraphs
  };
  const Case cases[] = {
      {"<p><b>ab</b> <i>cd</i> <u>ef</u></p>", 9},
      {"<p><i><b>bi</b> <u>pu</u></i> <s>st</s></p>", 9},
      {"<div><p>x</p>\n  <p>y</p></div>", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Html);
    Load(c.Html);
    const Stops forward = WalkForward(*E);
    EXPECT_EQ(forward.size(), c.Stops);
    const Stops backward = WalkBackward(*E);
    EXPECT_EQ(backward.size(), c.Stops);
  }
  // After "ab" the next stop is after the space, in the space's own text.
  Load("<p><b>ab</b> <i>cd</i></p>");
  CaretIn(u"ab", 3);
  ASSERT_TRUE(E->CaretNext());
  ASSERT_TRUE(E->Current()->IsText());
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u" ");
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

// Two blanks show as one; the caret after the drawn one stands before the collapsed one. What is
// typed goes in where the caret is drawn (the text is stored as drawn, so the collapsed blank
// goes), and Delete takes the character drawn after it.
TEST_F(EditorTest, TypingAndDeletingBeforeACollapsedBlankActWhereTheCaretIsDrawn) {
  Load("<p>one  three</p>");
  CaretIn(u"three", 5);
  E->KeyChar(u'X');
  EXPECT_EQ(BodyHTML(), u"<p>one Xthree</p>");
  Load("<p>one  three</p>");
  CaretAt(u"three", 5);
  E->DeleteChar(E->Current(), E->Caret.CurrentChar);
  EXPECT_EQ(BodyHTML(), u"<p>one hree</p>");
}

// A word selected between two blanks and deleted (or typed over) leaves both blanks drawn.
TEST_F(EditorTest, DeletingAWordBetweenBlanksKeepsBothBlanks) {
  Load("<p>one two three</p>");
  SelectTexts(u"one", 5, u"one", 8);
  E->DeleteSelection(true, true, true);
  EXPECT_EQ(BodyHTML(), u"<p>one &nbsp;three</p>");
  Load("<p>one two three</p>");
  SelectTexts(u"one", 5, u"one", 8);
  E->KeyChar(u'X');
  EXPECT_EQ(BodyHTML(), u"<p>one X three</p>");
  // The typing and the deletion before it are undone one by one.
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one &nbsp;three</p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one two three</p>");
}

// Enter at the end of the last item makes an empty item (its placeholder); Enter there leaves the
// list with a paragraph after it, and undo takes that back to the empty item.
TEST_F(EditorTest, EnterInTheEmptyItemAnEnterMadeEndsTheList) {
  Load("<ul><li>one</li></ul><p>after</p>");
  CaretIn(u"one", 4);
  auto enter = [&] {
    uint16_t key = 13;
    char16_t ch = 0;
    E->KeyDown(key, ch, {});
  };
  enter();
  EXPECT_EQ(BodyHTML(), u"<ul><li>One</li><li>&nbsp;</li></ul><p>after</p>");
  enter();
  EXPECT_EQ(BodyHTML(), u"<ul><li>One</li></ul><p>&nbsp;</p><p>after</p>");
  ASSERT_TRUE(E->Current()->IsText());
  EXPECT_EQ(E->Current()->GetParent()->Tag(), u"p");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<ul><li>One</li><li>&nbsp;</li></ul><p>after</p>");
}

// Outdenting the first of several nested items moves it after the outer item with the rest as
// its own sub-list, and leaves no empty list behind.
TEST_F(EditorTest, OutdentingTheFirstNestedItemLeavesNoEmptyList) {
  Load("<ul><li>alpha<ul><li>beta</li><li>gamma</li></ul></li></ul>");
  const String before = BodyHTML();
  CaretIn(u"beta", 2);
  E->DecreaseIdent();
  EXPECT_EQ(BodyHTML(), u"<ul><li>alpha</li><li>beta<ul><li>gamma</li></ul></li></ul>");
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text, u"beta");
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

// Delete at a paragraph's end before a quote or division of paragraphs joins the first of those
// paragraphs to it (not the whole container, which would stand as a block inside the paragraph);
// a container left empty goes. Backspace at that paragraph's start does the same; undo gives the
// page back.
TEST_F(EditorTest, JoiningABlockThatStartsWithABlockJoinsItsFirstLine) {
  struct Case {
    const char* Html;
    const char16_t* Joined;
  };
  const Case cases[] = {
      {"<p>a</p><blockquote><p>b</p></blockquote>", u"<p>ab</p>"},
      {"<p>a</p><div><p>b</p><p>c</p></div>", u"<p>ab</p><div><p>c</p></div>"},
      {"<p>a</p><blockquote><div><p>b</p></div>x</blockquote>", u"<p>ab</p><blockquote>x</blockquote>"},
  };
  for (const Case& c : cases) {
    for (const bool backspace : {false, true}) {
      SCOPED_TRACE(std::string(c.Html) + (backspace ? " Backspace" : " Delete"));
      Load(c.Html);
      const String before = BodyHTML();
      if (backspace) CaretIn(u"b", 1);
      else CaretIn(u"a", 2);
      uint16_t key = backspace ? 8 : 46;
      char16_t ch = 0;
      E->KeyDown(key, ch, {});
      EXPECT_EQ(BodyHTML(), c.Joined);
      E->Undo();
      EXPECT_EQ(BodyHTML(), before);
    }
  }
}

}  // namespace
}  // namespace qv::test
