// The editor's text-input service: one service per editor, its changes reaching the editor's
// update once each, never inside an update and never in a read-only editor.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "fmx/windows/text_service.h"
#include "rtl/strings.h"
#include "editor/windows/ime_adapter.h"
#include "editor_test_support.h"
#include "layout/text_element.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv::test {
namespace {

class TCountingEditor : public THtmlEditor {
 public:
  void IMEUpdated() override {
    ++Updates;
    Processing = Processing && IMEProcessing();
    // The editor writes the line back; the input method answers with another change.
    if (fmx::TTextService* s = GetTextService()) {
      s->SetText(s->Text());
      if (Updates == 1) s->Commit(u"!");
    }
  }
  int Updates = 0;
  bool Processing = true;
};

class InputMethod : public testing::Test {
 protected:
  void SetUp() override {
    RegisterElementKinds();
    UseScreenCanvasClass();
    E = std::make_unique<TCountingEditor>();
    E->SetParent(&Host);
    E->SetBounds(0, 0, 800, 600);
    E->HTML().SetText(u"<p>one two</p>");
    E->Resize();
  }
  fmx::TControl Host;
  std::unique_ptr<TCountingEditor> E;
};

TEST_F(InputMethod, TheServiceReportsEachChangeOnceAndNeverInsideAnUpdate) {
  fmx::TTextService* s = E->GetTextService();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(E->GetTextService(), s);
  // Headless there is no input method of the desktop to bind.
  EXPECT_FALSE(s->Attached());
  const String before = E->Doc()->OuterHTML();
  s->Commit(u"x");
  EXPECT_EQ(E->Updates, 1);
  EXPECT_TRUE(E->Processing);
  EXPECT_FALSE(E->IMEProcessing());
  EXPECT_EQ(s->Text(), u"x!");
  s->PreeditChanged(u"k", 1);
  EXPECT_EQ(E->Updates, 2);
  // Applying the line to the document is the typing share's: nothing changes yet.
  EXPECT_EQ(E->Doc()->OuterHTML(), before);
}

TEST_F(InputMethod, AReadOnlyEditorTakesNoUpdate) {
  E->SetReadOnly(true);
  fmx::TTextService* s = E->GetTextService();
  s->Commit(u"x");
  s->DeleteSurrounding(-1, 1);
  EXPECT_EQ(E->Updates, 0);
  E->SetReadOnly(false);
  s->Commit(u"y");
  EXPECT_EQ(E->Updates, 1);
}

TEST_F(InputMethod, TheAnswersAboutTheSelection) {
  EXPECT_EQ(E->GetSelectionPointSize(), (rtl::TSize{3, 3}));
  E->CaretStart();
  EXPECT_TRUE(E->HasText());
  EXPECT_EQ(E->GetSelection(), u"");
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect());
  E->GetTextService()->SetText(u"one two");
  E->SelectAll();
  // The document's selected text, as copying takes it (the paragraph ends in a space).
  EXPECT_EQ(E->GetSelection(), u"one two ");
  // Selecting hands the service the selected text: the bounds are the whole of it.
  EXPECT_EQ(E->GetTextService()->Text(), u"one two ");
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect(0, 0, 8, 0));
  E->StartIMEInput();
  EXPECT_TRUE(E->IMEInput());
  E->EndIMEInput();
  EXPECT_FALSE(E->IMEInput());
  // The current element a paragraph without text: nothing to offer.
  E->HTML().SetText(u"<p></p>");
  E->Resize();
  EXPECT_FALSE(E->HasText());
  EXPECT_EQ(E->GetSelectionBounds(), rtl::TRect());
}

// The editor's own update: the service's line applied to the document.
class Composing : public EditorTest {
 protected:
  void Load(const std::string& Html) {
    EditorTest::Load(Html);
    S = E->GetTextService();
  }
  fmx::TTextService* S = nullptr;
};

TEST_F(Composing, ComposingInAnEmptyParagraphFillsItWithOneSnapshot) {
  Load("<p>one</p><p>&nbsp;</p>");
  CaretIn(u"\u00A0", 1);
  // The caret's placement handed the service the (empty) line.
  EXPECT_EQ(S->Text(), u"");
  S->PreeditChanged(u"k", 1);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>k</p>");
  EXPECT_EQ(E->IMEAdapter().MarkedText, u"k");
  S->PreeditChanged(u"ka", 2);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>ka</p>");
  S->Commit(u"\u304B");
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>\u304B</p>");
  EXPECT_TRUE(E->IMEAdapter().MarkedText.empty());
  EXPECT_EQ(E->Caret.CurrentChar, 2);
  EXPECT_EQ(E->History->Count(), 1);
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>one</p><p>&nbsp;</p>");
}

TEST_F(Composing, CommitsAndDeletionsChangeOnlyTheirStretch) {
  Load("<p>one <b>two</b> three</p>");
  CaretIn(u"two", 3);
  EXPECT_EQ(S->Text(), u"one two three");
  EXPECT_EQ(S->CaretPosition().X, 6);
  // A commit of several characters goes in whole, the caret after it.
  S->Commit(u"xyz");
  EXPECT_EQ(BodyHTML(), u"<p>one <b>twxyzo</b> three</p>");
  EXPECT_EQ(E->Current(), Text(u"twxyzo"));
  EXPECT_EQ(E->Caret.CurrentChar, 6);
  // Deleting around the caret, across the end of the bold text.
  ASSERT_TRUE(S->DeleteSurrounding(0, 2));
  EXPECT_EQ(BodyHTML(), u"<p>one <b>twxyz</b>three</p>");
  EXPECT_TRUE(S->DeleteSurrounding(-2, 2));
  EXPECT_EQ(BodyHTML(), u"<p>one <b>twx</b>three</p>");
  EXPECT_EQ(S->Text(), u"one twxthree");
  EXPECT_EQ(S->CaretPosition().X, 7);
}

TEST_F(Composing, ALineFeedIsOneEnterAndTheNextUpdateIsIgnored) {
  // (A capital first: Enter after a line's first word capitalises it.)
  Load("<h6>Abcdef</h6>");
  CaretIn(u"Abcdef", 4);
  S->Commit(u"\n");
  EXPECT_EQ(BodyHTML(), u"<h6>Abc<br/>def</h6>");
  // The service has the new line: no Enter stays in it.
  EXPECT_EQ(S->Text().find(u'\n'), String::npos);
  const String after = BodyHTML();
  S->PreeditChanged(u"q", 1);
  EXPECT_EQ(BodyHTML(), after);
  S->PreeditChanged(u"", 0);
  S->Commit(u"w");
  EXPECT_NE(BodyHTML(), after);
}

TEST_F(Composing, AnUnchangedUpdateOnlyReadsTheMarkedText) {
  Load("<p>abc</p>");
  CaretIn(u"abc", 2);
  const String before = BodyHTML();
  E->IMEStateUpdated();
  EXPECT_EQ(BodyHTML(), before);
  EXPECT_FALSE(E->CanUndo());
  EXPECT_TRUE(E->IMEAdapter().MarkedText.empty());
}

TEST_F(Composing, AnotherTypingStyleGivesTheComposedTextAnElementOfItsOwn) {
  Load("<p>one &nbsp; two</p>");
  CaretIn(u"one", 5);
  E->TextStyle.SetBold(true);
  S->Commit(u"x");
  const String h = BodyHTML();
  EXPECT_NE(h.find(u"<b>x</b>"), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_EQ(E->Doc()->BodyElement->InnerText().find(u"one"), 0u);
  EXPECT_NE(E->Doc()->BodyElement->InnerText().find(u"two"), String::npos);
}

TEST_F(Composing, TrackedCompositionsAreMarkedAdded) {
  Load("<p>abc</p>");
  E->TrackChanges = true;
  E->Author = u"A";
  E->Clock = [] { return rtl::TDateTime(45000.5); };
  CaretIn(u"abc", 2);
  S->PreeditChanged(u"k", 1);
  S->Commit(u"\u304B");
  const String h = BodyHTML();
  EXPECT_NE(h.find(u"<span class=\"_added\""), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_NE(h.find(u">\u304B</span>"), String::npos) << rtl::UTF16ToUTF8(h);
  EXPECT_EQ(E->Doc()->BodyElement->InnerText().substr(0, 4), u"a\u304Bbc");
}

TEST_F(Composing, TheLineOfAWrappedParagraphStartsAtTheCaretsWrappedLine) {
  std::string words;
  for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
  Load("<p>" + words + "</p>");
  TTextElement* t = Text(u"word0");
  ASSERT_NE(t, nullptr);
  ASSERT_GE(t->LineBlocks.Count(), 3);
  // A character on a later line than the first.
  const int32_t pos = int32_t(t->Content().find(u"word70")) + 2;
  ASSERT_TRUE(E->CarettoElement(t, pos, true, false));
  const String line = E->IMEAdapter().EditorText;
  EXPECT_EQ(S->Text(), line);
  EXPECT_NE(line.substr(0, 6), u"word0 ");
  ASSERT_FALSE(line.empty());
  EXPECT_LT(line.size(), t->Content().size());
  // The line is the end of the text, from a word's start.
  EXPECT_EQ(t->Content().substr(t->Content().size() - line.size()), line);
  EXPECT_EQ(t->Content()[t->Content().size() - line.size() - 1], u' ');
  // Typing there changes that place.
  S->Commit(u"Q");
  EXPECT_NE(t->Content().find(u"wQord70"), String::npos);
}

TEST_F(Composing, LineOffsetsMapToTheirElements) {
  Load("<p>one <b>two</b> three<br>next</p>");
  CaretIn(u"two", 2);
  THtIMEAdapter& a = E->IMEAdapter();
  // The line ends at the line break.
  EXPECT_EQ(a.EditorText, u"one two three");
  ASSERT_EQ(a.TextAttrs.size(), 3u);
  EXPECT_EQ(a.EditorCaret.X, 5);
  EXPECT_EQ(a.IndexOfAttr(0), 0);
  EXPECT_EQ(a.IndexOfAttr(5), 0);
  EXPECT_EQ(a.IndexOfAttr(6), 1);
  EXPECT_EQ(a.IndexOfAttr(100), 2);
  struct Case {
    int32_t Offset;
    const char16_t* Element;
    int32_t Pos;
  } cases[] = {{0, u"one", 1}, {3, u"one", 4}, {4, u"one", 5}, {5, u"two", 2}, {7, u"two", 4}, {9, u" three", 3},
               {13, u" three", 7}, {99, u" three", 7}};
  for (const Case& c : cases) {
    int32_t pos = 0;
    TTextElement* t = nullptr;
    a.MapIMEOffset(c.Offset, pos, t);
    ASSERT_NE(t, nullptr) << c.Offset;
    EXPECT_EQ(t, Text(c.Element)) << c.Offset;
    EXPECT_EQ(pos, c.Pos) << c.Offset;
  }
  EXPECT_EQ(THtIMEAdapter::NormalizeIMEText(u"\u00A0"), u"");
  EXPECT_EQ(THtIMEAdapter::NormalizeIMEText(u"a\u00A0b\nc"), u"a b c");
  // The input method shows its candidates below the caret's line.
  const rtl::TPointF p = E->GetTargetClausePointF();
  EXPECT_EQ(S->TargetClausePosition().X, p.X);
  EXPECT_EQ(S->TargetClausePosition().Y, p.Y);
  EXPECT_GT(p.Y, E->Caret.Y);
}

TEST_F(Composing, DeletingTheWholeLineLeavesThePlaceholder) {
  Load("<p>one <b>two</b></p><p>next</p>");
  CaretIn(u"two", 2);
  EXPECT_TRUE(S->DeleteSurrounding(-1000, 5000));
  EXPECT_EQ(BodyHTML(), u"<p>&nbsp;</p><p>next</p>");
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_TRUE(E->CurrentIsText());
  EXPECT_EQ(E->Current()->Content(), u"\u00A0");
  // Typing goes on there.
  S->Commit(u"z");
  EXPECT_EQ(BodyHTML(), u"<p>z</p><p>next</p>");
}

TEST_F(Composing, PreTextKeepsItsLineFeedsAndNoBreakSpacesStay) {
  // The markup's line feed is read as CR LF.
  Load("<pre>ab\ncd</pre><p>x\u00A0\u00A0y</p>");
  TTextElement* pre = Text(u"cd");
  ASSERT_NE(pre, nullptr);
  ASSERT_TRUE(E->CarettoElement(pre, int32_t(pre->Content().size()) + 1, true, false));
  // The service's line holds no line feed, so no Enter is read from it.
  EXPECT_EQ(S->Text().find(u'\n'), String::npos);
  S->Commit(u"Q");
  EXPECT_EQ(pre->Content(), u"ab\r\ncdQ");
  CaretIn(u"y", 4);
  S->Commit(u"z");
  EXPECT_EQ(Text(u"y")->Content(), u"x\u00A0\u00A0zy");
}

TEST_F(Composing, LongCommitsAndPreeditsStayLinear) {
  Load("<p>ab</p>");
  CaretIn(u"ab", 2);
  const String big(100000, u'x');
  S->PreeditChanged(big, 100000);
  ASSERT_NE(Text(u"xxxx"), nullptr);
  EXPECT_EQ(Text(u"xxxx")->Content().size(), big.size() + 2);
  S->Commit(big);
  EXPECT_EQ(Text(u"xxxx")->Content().size(), big.size() + 2);
  EXPECT_EQ(E->History->Count(), 1);
}

}  // namespace
}  // namespace qv::test
