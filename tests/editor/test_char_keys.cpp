// The typed-character handler: Tab between cells and as no-break spaces, Enter and Shift+Enter
// (and their swap), Escape ending table drawing, the keys a read-only editor still takes, and
// the sentence and word-prediction helpers.
#include <gtest/gtest.h>

#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/selection.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class CharKeysTest : public EditorTest {
 protected:
  void Key(char16_t C, fmx::TShiftState Shift = {}) {
    E->LastShiftState = Shift;
    E->KeyChar(C);
    E->LastShiftState = {};
  }
};

}  // namespace

TEST_F(CharKeysTest, TabMovesBetweenCellsInEitherEditor) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    Load("<table><tr><td>one</td><td>two</td></tr></table>", readOnly);
    CaretIn(u"one", 2);
    const String before = Html();
    Key(u'\t');
    EXPECT_EQ(E->Current(), Text(u"two"));
    Key(u'\t', fmx::TShiftState{fmx::ssShift});
    EXPECT_EQ(E->Current(), Text(u"one"));
    // The key as the key map delivers it reaches the handler in either editor.
    uint16_t key = 9;
    char16_t ch = u'\t';
    E->KeyDown(key, ch, fmx::TShiftState{});
    EXPECT_EQ(E->Current(), Text(u"two"));
    EXPECT_EQ(Html(), before);
  }
}

TEST_F(CharKeysTest, TabOutsideACellTypesNoBreakSpacesOnlyWhereTheEditorMayChange) {
  struct Case {
    int32_t TabSpaces;
    const char16_t* Expected;
  } cases[] = {{4, u"<p>a&nbsp;&nbsp;&nbsp;&nbsp;b</p>"}, {1, u"<p>a&nbsp;b</p>"}, {0, u"<p>a&nbsp;b</p>"}};
  for (const Case& c : cases) {
    Load("<p>ab</p>");
    E->TabSpaces = c.TabSpaces;
    CaretIn(u"ab", 2);
    Key(u'\t');
    EXPECT_EQ(BodyHTML(), c.Expected);
    // One step takes the spaces away.
    E->Undo();
    EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  }
  // Ctrl+Tab types nothing; nor does Tab or 127 in a read-only editor.
  Load("<p>ab</p>");
  CaretIn(u"ab", 2);
  Key(u'\t', fmx::TShiftState{fmx::ssCtrl});
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  Load("<p>ab cd</p>", true);
  CaretIn(u"ab", 6);
  const String before = Html();
  Key(u'\t');
  Key(char16_t(127));
  EXPECT_EQ(Html(), before);
  EXPECT_FALSE(E->CanUndo());
}

TEST_F(CharKeysTest, ShiftEnterBreaksTheLineAndTheOptionSwapsTheKeys) {
  // Enter at the end of a block that is no paragraph starts a paragraph; Shift+Enter breaks the
  // line. With eoEnterSoftBreak the keys change roles. (The words begin with capitals: Enter
  // after a line's first word capitalises it.)
  struct Case {
    bool Swap, Shift;
    const char16_t* Expected;
  } cases[] = {
      {false, true, u"<div>Abc<br/>&nbsp;</div>"},
      {false, false, u"<div>Abc</div><p>&nbsp;</p>"},
      {true, false, u"<div>Abc<br/>&nbsp;</div>"},
      {true, true, u"<div>Abc</div><p>&nbsp;</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Swap << c.Shift);
    Load("<div>Abc</div>");
    THtEditorOptions o = E->Options();
    if (c.Swap) o.Include(eoEnterSoftBreak);
    else o.Exclude(eoEnterSoftBreak);
    E->SetOptions(o);
    CaretIn(u"Abc", 4);
    int changes = 0;
    E->AfterChange = [&](THtmlEditor*) { ++changes; };
    Key(u'\r', c.Shift ? fmx::TShiftState{fmx::ssShift} : fmx::TShiftState{});
    EXPECT_EQ(BodyHTML(), c.Expected);
    EXPECT_GE(changes, 1);
    E->AfterChange = nullptr;
  }
}

TEST_F(CharKeysTest, EnterInASixthLevelHeadingBreaksTheLine) {
  Load("<h6>Abcdef</h6>");
  CaretIn(u"Abcdef", 4);
  Key(u'\r');
  EXPECT_EQ(BodyHTML(), u"<h6>Abc<br/>def</h6>");
  // Ctrl+Enter and a read-only editor change nothing.
  Key(u'\r', fmx::TShiftState{fmx::ssCtrl});
  EXPECT_EQ(BodyHTML(), u"<h6>Abc<br/>def</h6>");
  Load("<h6>abcdef</h6>", true);
  CaretIn(u"abcdef", 4);
  Key(u'\r');
  EXPECT_EQ(BodyHTML(), u"<h6>abcdef</h6>");
}

TEST_F(CharKeysTest, EscapeEndsTableDrawing) {
  Load("<p>ab</p>");
  E->TableDrawMode = true;
  E->SetDefaultCursor(fmx::crDefault);
  Key(char16_t(27));
  EXPECT_FALSE(E->TableDrawMode);
  EXPECT_EQ(E->DefaultCursor(), fmx::crIBeam);
  EXPECT_EQ(E->Doc()->DefaultCursor, fmx::crIBeam);
}

TEST_F(CharKeysTest, ControlCharactersAndShiftedHyphensTypeNothing) {
  Load("<p>ab</p>");
  CaretIn(u"ab", 2);
  for (char16_t k : {char16_t(1), char16_t(0), char16_t(31)}) Key(k);
  Key(u'-', fmx::TShiftState{fmx::ssShift});
  EXPECT_EQ(BodyHTML(), u"<p>ab</p>");
  Key(u'-');
  EXPECT_EQ(BodyHTML(), u"<p>a-b</p>");
}

TEST_F(CharKeysTest, SentenceStart) {
  struct Case {
    const char16_t* Text;
    int32_t Pos, Expected;
  } cases[] = {
      {u"", 1, 1},          {u"  ", 3, 1},        {u"One. ", 6, 5},     {u"One.\u00A0 ", 7, 5},
      {u"One. Two", 9, -1}, {u"One.", 5, 5},      {u"ab", 3, -1},       {u"ab", 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(THtmlEditor::SentenceStart(c.Text, c.Pos), c.Expected) << rtl::UTF16ToUTF8(c.Text) << " " << c.Pos;
}

TEST_F(CharKeysTest, APredictedWordCompletesWithTabAndNothingIsPredictedWithoutAService) {
  Load("<p>hel</p>");
  CaretIn(u"hel", 4);
  Key(u'p');
  // The system installs no service: nothing is predicted, Tab types spaces.
  EXPECT_TRUE(E->PredictedWord().empty());
  String context, word;
  THtmlEditor::WordPredictionService() = [&](const String& C, const String& W) {
    context = C;
    word = W;
    return String(u"helpful");
  };
  E->UpdateWordPrediction();
  EXPECT_EQ(word, u"help");
  EXPECT_EQ(E->PredictedTail(), u"ful");
  Key(u'\t');
  THtmlEditor::WordPredictionService() = nullptr;
  EXPECT_EQ(BodyHTML(), u"<p>helpful </p>");
}

TEST_F(CharKeysTest, TheShiftAnchorIsSetOnceAndDroppedWithoutShift) {
  Load("<p>abc</p><p>def</p>");
  CaretIn(u"abc", 2);
  E->TrackShiftAnchor(fmx::TShiftState{fmx::ssShift});
  EXPECT_EQ(E->ShiftElement, Text(u"abc"));
  EXPECT_EQ(E->ShiftPos, 2);
  // A move with Shift held keeps the anchor.
  E->LastShiftState = fmx::TShiftState{fmx::ssShift};
  CaretIn(u"def", 3);
  E->TrackShiftAnchor(fmx::TShiftState{fmx::ssShift});
  E->LastShiftState = {};
  EXPECT_EQ(E->ShiftElement, Text(u"abc"));
  EXPECT_EQ(E->ShiftPos, 2);
  E->TrackShiftAnchor(fmx::TShiftState{});
  EXPECT_EQ(E->ShiftElement, nullptr);
}
