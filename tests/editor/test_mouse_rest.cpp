// Pointer input beyond clicks and drags: a press that only brings the focus back to a waiting
// format, the format taken at the release, touch taps, the toolbars' pointer position and
// opacity, and the equation editor opened over a formula; and restores of undo and redo, which
// lay out again only the element they read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "css/css_style_getters.h"
#include "editor/windows/math_editor.h"
#include "editor_test_support.h"
#include "elements/math_element.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/input.h"
#include "layout/document.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class MouseRestTest : public EditorTest {
 protected:
  const fmx::TShiftState Left{fmx::ssLeft};
  void Paint() {
    fmx::TBitmap view(800, 600);
    fmx::TCanvas C(view.Surface());
    C.BeginScene();
    E->PaintView(C, rtl::TRectF(0, 0, 800, 600));
    C.EndScene();
  }
  void Type(char16_t Ch) {
    uint16_t key = 0;
    char16_t ch = Ch;
    E->KeyDown(key, ch, {});
  }
  // The view-port point in the middle of element E's border box.
  rtl::TPointF Middle(TElement* El) {
    const rtl::TRectF b = El->BorderRect();
    const rtl::TPoint p = E->DoctoScreen(El->GetRealLeft() + (b.Left + b.Right) / 2,
                                         El->GetRealTop() + (b.Top + b.Bottom) / 2);
    return rtl::TPointF(float(p.X), float(p.Y));
  }
};

}  // namespace

TEST_F(MouseRestTest, APressIntoTheUnfocusedEditorKeepsTheFormatWaitingAtTheCaret) {
  for (const bool focused : {false, true}) {
    Load("<p>one &nbsp; two</p><p>three</p>");
    E->FocusGained();
    CaretIn(u"one", 5);
    E->TextStyle.SetBold(true);
    ASSERT_TRUE(E->TextStyle.fStyleChanged);
    if (!focused) E->FocusLost();
    TTextElement* three = Text(u"three");
    const rtl::TPointF p = PointOf(three, 3);
    E->MouseDown(fmx::mbLeft, Left, p.X, p.Y);
    E->MouseUp(fmx::mbLeft, {}, p.X, p.Y);
    EXPECT_TRUE(E->Focused());
    if (!focused) {
      // The caret stayed between the words and the bold format still waits there.
      EXPECT_EQ(E->Current(), Text(u"one"));
      EXPECT_EQ(E->Caret.CurrentChar, 5);
      EXPECT_TRUE(E->TextStyle.fStyleChanged);
      Type(u'x');
      E->Refresh(false);
      TTextElement* x = Text(u"x");
      ASSERT_NE(x, nullptr);
      EXPECT_EQ(x->GetParent()->Tag(), u"b");
    } else {
      // With the focus the press places the caret, which takes the format found there.
      EXPECT_EQ(E->Current(), three);
      EXPECT_FALSE(E->TextStyle.fStyleChanged);
      EXPECT_FALSE(E->TextStyle.fBold);
    }
  }
}

TEST_F(MouseRestTest, TheReleaseTakesTheFormatOfTheTextTheDragEndsIn) {
  Load("<p>plain words <b>bold words</b></p>");
  TTextElement* plain = Text(u"plain");
  TTextElement* bold = Text(u"bold");
  const rtl::TPointF a = PointOf(plain, 1), b = PointOf(bold, 4);
  Paint();
  E->MouseDown(fmx::mbLeft, Left, a.X, a.Y);
  EXPECT_FALSE(E->TextStyle.fBold);
  for (int i = 1; i <= 6; i++) E->MouseMove(Left, a.X + (b.X - a.X) * float(i) / 6, a.Y);
  E->MouseUp(fmx::mbLeft, {}, b.X, b.Y);
  ASSERT_FALSE(E->Selection()->Empty());
  EXPECT_EQ(E->Current(), bold);
  EXPECT_TRUE(E->TextStyle.fBold);
  EXPECT_TRUE(E->LastStyle.fBold);
}

TEST_F(MouseRestTest, ATouchTapPlacesTheCaretWhereItEnds) {
  enum TWhat { Tap, Moved, Pinch, Pan, LongTap };
  const struct {
    TWhat What;
    bool Placed;
  } cases[] = {{Tap, true}, {Moved, false}, {Pinch, false}, {Pan, false}, {LongTap, false}};
  for (const auto& c : cases) {
    Load("<p>first words here</p><p>second line</p>");
    E->SetTouchEnabled(true);
    CaretIn(u"second", 1);
    TTextElement* t = Text(u"words");
    const rtl::TPointF p = PointOf(t, 7);
    E->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft, fmx::ssTouch}, p.X, p.Y);
    // A touch press leaves the caret: it may begin a pan.
    EXPECT_EQ(E->Current(), Text(u"second")) << int(c.What);
    fmx::TGestureEventInfo g;
    g.Flags.Include(fmx::gfBegin);
    g.GestureID = c.What == Pinch ? fmx::igiZoom : c.What == Pan ? fmx::igiPan : fmx::igiLongTap;
    g.Location = p;
    if (c.What == Pinch || c.What == Pan || c.What == LongTap) E->CMGesture(g);
    const float dx = c.What == Moved ? 40 : 0;
    E->MouseUp(fmx::mbLeft, fmx::TShiftState{fmx::ssTouch}, p.X + dx, p.Y);
    if (c.Placed) {
      EXPECT_EQ(E->Current(), t) << int(c.What);
      EXPECT_EQ(E->Caret.CurrentChar, 7) << int(c.What);
      EXPECT_TRUE(E->Focused());
    } else {
      EXPECT_EQ(E->Current(), Text(u"second")) << int(c.What);
    }
  }
}

TEST_F(MouseRestTest, TheContextToolbarStandsBackWhileThePointerIsAwayFromIt) {
  Load("<p>some words</p>");
  THtEditorOptions o = E->Options();
  o.Include(eoContextToolbar);
  E->SetOptions(o);
  CaretIn(u"some", 1);
  THtEditorToolbar* t = E->ContextToolbar();
  ASSERT_NE(t, nullptr);
  const float strip = E->ToolbarTop() + 4;
  E->MouseMove({}, 100, 50);
  EXPECT_FLOAT_EQ(t->Opacity, 0.4f);
  E->MouseMove({}, 100, strip);
  EXPECT_FLOAT_EQ(t->Opacity, 0.9f);
  E->MouseMove({}, 100, 60);
  EXPECT_FLOAT_EQ(t->Opacity, 0.4f);
}

TEST_F(MouseRestTest, TheSelectionToolbarIsToldThePointerInFormCoordinates) {
  Host.SetBounds(25, 35, 900, 700);
  Load("<p>some text here</p>");
  E->SetOptions(THtEditorOptions{eoSelectionToolbar});
  SelectTexts(u"some", 1, u"some", 5);
  E->MouseUp(fmx::mbLeft, {}, 33, 44);
  ASSERT_NE(E->SelectionToolbar(), nullptr);
  E->MouseMove({}, 120, 80);
  // The editor at (0, 0) of a host at (25, 35).
  EXPECT_FLOAT_EQ(E->SelectionToolbar()->PointerPos.X, 120 + 25);
  EXPECT_FLOAT_EQ(E->SelectionToolbar()->PointerPos.Y, 80 + 35);
  EXPECT_FLOAT_EQ(E->SelectionToolbar()->PointerScale, E->Doc()->DPI / 96);
  // A hidden toolbar hears nothing.
  E->HideAllToolbars();
  E->MouseMove({}, 200, 90);
  EXPECT_FLOAT_EQ(E->SelectionToolbar()->PointerPos.X, 120 + 25);
}

TEST_F(MouseRestTest, TheEquationEditorEditsACopyAndWritesItBackAsOneStep) {
  Load("<p>before <math id=m><mi>x</mi><mo>+</mo><mn>1</mn></math> after</p><p>next</p>");
  TElement* m = ById(u"m");
  ASSERT_NE(m, nullptr);
  const String before = m->OuterHTML();
  E->ShowMathEditor(m);
  THtMathEditor* me = E->MathEditor();
  ASSERT_NE(me, nullptr);
  EXPECT_EQ(E->EditedMathElement(), m);
  EXPECT_TRUE(me->Visible());
  // Across the control, 160 high, just below the formula.
  const rtl::TRectF b = me->BoundsRect();
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Width(), E->ClientWidth());
  EXPECT_EQ(b.Height(), 160);
  const rtl::TRectF mb = m->BorderRect();
  EXPECT_GE(b.Top, float(E->DoctoScreen(0, m->GetRealTop() + mb.Bottom).Y));
  EXPECT_LE(b.Top, E->ClientHeight() - 160);
  // Typing edits the copy only.
  uint16_t key = fmx::vkEnd;
  char16_t ch = 0;
  me->KeyDown(key, ch, {});
  EXPECT_EQ(key, 0);
  key = 0, ch = u'2';
  me->KeyDown(key, ch, {});
  EXPECT_EQ(m->OuterHTML(), before);
  EXPECT_NE(me->FormulaCode().find(u"12"), String::npos) << rtl::UTF16ToUTF8(me->FormulaCode());
  // Finalizing writes the copy back, closes the editor and is undone in one step.
  E->FinalizeEditing();
  EXPECT_EQ(E->MathEditor(), nullptr);
  EXPECT_EQ(E->EditedMathElement(), nullptr);
  EXPECT_TRUE(E->Modified());
  EXPECT_EQ(E->History->Count(), 1);
  m = ById(u"m");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->InnerHTML().find(u"12"), String::npos) << rtl::UTF16ToUTF8(m->InnerHTML());
  auto* formula = dynamic_cast<THtMathElement*>(m);
  ASSERT_NE(formula, nullptr);
  ASSERT_NE(formula->MathDocument, nullptr);
  EXPECT_NE(formula->MathDocument->InnerCode().find(u"12"), String::npos);
  E->Undo();
  EXPECT_EQ(ById(u"m")->OuterHTML(), before);
  // A second finalize has nothing to close.
  E->FinalizeEditing();
  EXPECT_EQ(E->History->Count(), 0);
  // An editor made read-only while the equation editor is open keeps its formula.
  E->ShowMathEditor(ById(u"m"));
  ASSERT_NE(E->MathEditor(), nullptr);
  key = 0, ch = u'7';
  E->MathEditor()->KeyDown(key, ch, {});
  E->SetReadOnly(true);
  E->FinalizeEditing();
  EXPECT_EQ(E->MathEditor(), nullptr);
  EXPECT_EQ(ById(u"m")->OuterHTML(), before);
  EXPECT_EQ(E->History->Count(), 0);
}

TEST_F(MouseRestTest, ADoubleClickOnAFormulaOpensTheEditorOnlyWhereTheEditorMayChange) {
  for (const bool readOnly : {false, true}) {
    Load("<p>before <math id=m style='font-size:30px'><mi>y</mi></math> after</p>", readOnly);
    TElement* m = ById(u"m");
    ASSERT_NE(m, nullptr);
    const rtl::TPointF p = Middle(m);
    E->MouseDown(fmx::mbLeft, Left, p.X, p.Y);
    E->MouseUp(fmx::mbLeft, {}, p.X, p.Y);
    E->MouseDown(fmx::mbLeft, fmx::TShiftState{fmx::ssLeft, fmx::ssDouble}, p.X, p.Y);
    E->MouseUp(fmx::mbLeft, {}, p.X, p.Y);
    if (readOnly) {
      EXPECT_EQ(E->MathEditor(), nullptr);
    } else {
      ASSERT_NE(E->MathEditor(), nullptr);
      EXPECT_EQ(E->EditedMathElement(), m);
      // The next press elsewhere finalizes: nothing was edited but the formula is written back.
      const rtl::TPointF q = PointOf(Text(u"before"), 2);
      E->MouseDown(fmx::mbLeft, Left, q.X, q.Y);
      E->MouseUp(fmx::mbLeft, {}, q.X, q.Y);
      EXPECT_EQ(E->MathEditor(), nullptr);
      EXPECT_NE(ById(u"m")->InnerHTML().find(u"<mi>y</mi>"), String::npos);
    }
  }
}

TEST_F(MouseRestTest, TheEquationEditorClosesWithoutWritingWhenItsFormulaGoes) {
  Load("<p id=p>before <math id=m><mi>x</mi></math> after</p><p>next</p>");
  E->ShowMathEditor(ById(u"m"));
  ASSERT_NE(E->MathEditor(), nullptr);
  // The paragraph holding the formula is deleted by the host.
  E->DeleteElement(ById(u"p"), false, true);
  EXPECT_EQ(E->MathEditor(), nullptr);
  EXPECT_EQ(E->EditedMathElement(), nullptr);
  E->FinalizeEditing();
  EXPECT_EQ(E->Doc()->GetElementbyId(u"m"), nullptr);
  // A new document closes it too.
  Load("<p><math id=m><mi>z</mi></math></p>");
  E->ShowMathEditor(ById(u"m"));
  ASSERT_NE(E->MathEditor(), nullptr);
  Load("<p>other</p>");
  EXPECT_EQ(E->MathEditor(), nullptr);
}

TEST_F(MouseRestTest, AnUndoneOrRedoneElementIsStyledAndLaidOutAgainWithTheCaretBack) {
  Load("<p id=a>one <b>bold</b> two</p><p id=b>below</p><p id=c>last</p>");
  E->Refresh(false);
  auto belowY = [&] { return PointOf(Text(u"below"), 1).Y; };
  const float belowTop = belowY();
  CaretIn(u"below", 3);
  const int32_t caret = E->AbsoluteCaretPosition();
  TElement* a = ById(u"a");
  E->DocChanged(a, eopOther, true);
  String longer;
  for (int i = 0; i < 60; i++) longer += u"many words ";
  a->SetInnerHTML(longer);
  E->Refresh(false);
  const float grownTop = belowY();
  ASSERT_GT(grownTop, belowTop + 20);
  E->Undo();
  // The paragraph below is back in its place, the bold text is bold again, the caret is back.
  EXPECT_FLOAT_EQ(belowY(), belowTop);
  TTextElement* bold = Text(u"bold");
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(bold->BaseStyle(), nullptr);
  EXPECT_TRUE(TextStyle(*bold->BaseStyle()).Contains(hfsBold));
  EXPECT_EQ(E->AbsoluteCaretPosition(), caret);
  EXPECT_TRUE(E->Modified());
  E->Redo();
  EXPECT_FLOAT_EQ(belowY(), grownTop);
  EXPECT_EQ(Text(u"bold"), nullptr);
  EXPECT_NE(Text(u"many words"), nullptr);
  // A click lands on the relaid text: the hit test knows the new layout.
  TTextElement* c = Text(u"last");
  const rtl::TPointF p = PointOf(c, 2);
  E->MouseDown(fmx::mbLeft, Left, p.X, p.Y);
  E->MouseUp(fmx::mbLeft, {}, p.X, p.Y);
  EXPECT_EQ(E->Current(), c);
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

TEST_F(MouseRestTest, ShiftRightFromTheStartSelectsTheFirstVisibleCharacters) {
  const char* pages[] = {
      "<body>\n<h1>A heading</h1>\n<p>text</p>\n</body>",
      "<body><h1>A heading</h1><p>text</p></body>",
      "<body>\n  <div>\n<p>A heading</p></div></body>",
  };
  for (const char* page : pages) {
    Load(page);
    ASSERT_TRUE(E->CaretStart());
    EXPECT_EQ(E->Current(), Text(u"A heading")) << page;
    for (int i = 0; i < 3; i++) {
      uint16_t key = fmx::vkRight;
      char16_t ch = 0;
      E->KeyDown(key, ch, fmx::TShiftState{fmx::ssShift});
    }
    EXPECT_EQ(E->Selection()->Text(), u"A h") << page;
  }
}
