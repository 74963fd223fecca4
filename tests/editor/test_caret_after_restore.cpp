// The caret after a command that moves the text it stands in: a wrap that splits the current
// text puts the caret into the piece holding its character, so it never stands past its text.
#include "editor_test_support.h"
#include "editor/windows/editor_text_style.h"
#include "layout/document.h"

namespace qv::test {
namespace {

using CaretAfterRestoreTest = EditorTest;

TEST_F(CaretAfterRestoreTest, WrapSplittingTheCurrentTextMovesTheCaretWithItsCharacter) {
  const String whole = u"abcdefghij";
  struct {
    int32_t Caret, From, To;
    const char16_t* Piece;
    int32_t Char;
  } cases[] = {
      {1, 3, 5, u"ab", 1},       {2, 3, 5, u"ab", 2},     {3, 3, 5, u"cde", 1},
      {5, 3, 5, u"cde", 3},      {6, 3, 5, u"fghij", 1},  {11, 3, 5, u"fghij", 6},
      {11, 8, 10, u"hij", 4},    {11, 5, 6, u"ghij", 5},  {1, 5, 6, u"abcd", 1},
      {99, 5, 6, u"ghij", 5},    {0, 5, 6, u"abcd", 1},
  };
  for (const auto& c : cases) {
    Load("<p>abcdefghij</p><p>k</p>");
    TTextElement* t = Text(whole);
    ASSERT_NE(t, nullptr);
    E->SetCurrent(t);
    E->Caret.CurrentChar = c.Caret;
    WrapbyTag(E.get(), t, u"i", String(), String(), String(), c.From, c.To);
    E->Refresh(false);
    TElement* cur = E->Current();
    ASSERT_TRUE(cur && cur->IsText()) << c.Caret << " in " << c.From << ".." << c.To;
    EXPECT_EQ(cur->Content(), c.Piece) << c.Caret << " in " << c.From << ".." << c.To;
    EXPECT_EQ(E->Caret.CurrentChar, c.Char) << c.Caret << " in " << c.From << ".." << c.To;
    EXPECT_LE(E->Caret.CurrentChar, int32_t(cur->Content().size()) + 1);
  }
}

TEST_F(CaretAfterRestoreTest, WrapOfAnotherTextLeavesTheCaretWhereItIs) {
  Load("<p>abcdefghij</p><p>klmno</p>");
  TTextElement* t = Text(u"abcdefghij");
  TTextElement* other = Text(u"klmno");
  E->SetCurrent(other);
  E->Caret.CurrentChar = 4;
  WrapbyTag(E.get(), t, u"b", String(), String(), String(), 2, 3);
  EXPECT_EQ(E->Current(), other);
  EXPECT_EQ(E->Caret.CurrentChar, 4);
}

TEST_F(CaretAfterRestoreTest, UndoAndRedoOfAWrapLeaveTheCaretInsideItsText) {
  // The finding's shape: the caret at the end of a text whose middle is wrapped, then the change
  // undone and redone.
  Load("<div><p>changed 18</p><p>changed 17</p></div>");
  TTextElement* t = Text(u"changed 18");
  E->SetCurrent(t);
  E->Caret.CurrentChar = 11;
  E->DocChanged(t->GetParent(), eopOther, true);
  WrapbyTag(E.get(), t, u"i", String(), String(), String(), 5, 6);
  E->Refresh(false);
  for (int round = 0; round < 2; ++round) {
    TElement* cur = E->Current();
    ASSERT_TRUE(cur && cur->IsText()) << round;
    EXPECT_GE(E->Caret.CurrentChar, 1) << round;
    EXPECT_LE(E->Caret.CurrentChar, int32_t(cur->Content().size()) + 1) << round;
    E->Undo();
    cur = E->Current();
    ASSERT_TRUE(cur && cur->IsText()) << round;
    EXPECT_EQ(cur->Content(), u"changed 18") << round;
    EXPECT_EQ(E->Caret.CurrentChar, 11) << round;
    E->Redo();
  }
  EXPECT_EQ(BodyHTML(), u"<div><p>chan<i>ge</i>d 18</p><p>changed 17</p></div>");
}

TEST_F(CaretAfterRestoreTest, WholeDocumentUndoAndRedoGiveTheMarkupBackByteForByte) {
  // White space between the document's start tag and its first child is content of the
  // document, kept by the first reading and by every restore, and so is its standards mode.
  const char* const pages[] = {
      "<!DOCTYPE html>\n<html dir=\"rtl\">\n\n<head><title>t</title></head>\n\n<body><p id=p>a</p></body></html>",
      "<html lang=\"de\">  <head></head><body><p id=p>a</p></body></html>",
      "<html><body>\n<p id=p>a</p>\n</body></html>",
      "<p id=p>a</p><p>b</p>",
      "<!doctype html><p id=p>a</p>",
  };
  for (const char* page : pages) {
    Load(page);
    const String before = Html();
    const bool quirks = E->Doc()->QuirksMode();
    E->DocChanged(E->Doc(), eopOther, true);
    ById(u"p")->SetOuterHTML(u"<p id=p>changed</p>");
    E->Refresh(false);
    const String changed = Html();
    ASSERT_NE(changed, before) << page;
    for (int round = 0; round < 2; ++round) {
      E->Undo();
      EXPECT_EQ(Html(), before) << page << " round " << round;
      EXPECT_EQ(E->Doc()->QuirksMode(), quirks) << page << " round " << round;
      E->Redo();
      EXPECT_EQ(Html(), changed) << page << " round " << round;
    }
  }
}

TEST_F(CaretAfterRestoreTest, AFreedBodyLeavesNoReferenceInTheDocument) {
  // A join of blocks may free the body itself; the next layout reads the document's body.
  Load("<html><head><title>t</title></head><body><p>a</p></body></html>");
  THtDocument* d = E->Doc();
  TElement* body = d->BodyElement;
  ASSERT_NE(body, nullptr);
  body->GetParent()->DeleteChild(body);
  EXPECT_EQ(d->BodyElement, nullptr);
  E->Refresh(false);
  EXPECT_EQ(d->BodyElement, nullptr);
}

}  // namespace
}  // namespace qv::test
