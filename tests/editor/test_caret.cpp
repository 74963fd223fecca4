// The caret model: placement at a position and at a point, the steps over surrogate pairs and
// combining marks, the Shift anchor, the caret's colour, height and display, the highlighted
// block, absolute positions, and the caret kept on its character while the view moves.
#include <gtest/gtest.h>

#include <cmath>

#include "editor_test_support.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"

using namespace qv;
using namespace qv::test;

// LeakSanitizer looks this hook up by its plain C name when the program starts, hence the C
// linkage. A leak report with libfontconfig.so in its stack is then dropped instead of failing the
// run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Character positions count UTF-16 units from 1, and position n stands before unit n. In "a",
// U+1F600, "b" the units are a = 1, the pair = 2 and 3, b = 4, so position 3 falls between the
// halves. The UTF-8 literals are broken before "b" because a hex escape would otherwise take that
// letter as one more digit.
TEST_F(EditorTest, StepOverCombiningMarksAndSurrogatesFollowsTheDirection) {
  // "a", U+064E (a mark), "b"; "a", U+1F600 as a pair, "b"; the pair first.
  Load("<p id=m>a\xD9\x8E" "b</p><p id=s>a\xF0\x9F\x98\x80" "b</p><p id=f>\xF0\x9F\x98\x80x</p>");
  // From is where the caret stands first and To is the position then asked for. The rows come in
  // twos that differ in From, so the same To must end on different sides of the mark or pair.
  struct {
    const char16_t* Part;
    int32_t From, To, Expected;
  } cases[] = {
      {u"a\u064E", 1, 3, 4},  // after the mark, travelling right: one further
      {u"a\u064E", 4, 3, 2},  // travelling left: one back
      {u"a\U0001F600", 1, 3, 4},
      {u"a\U0001F600", 4, 3, 2},
      // A caret at position 2 after a leading emoji would stand between its halves.
      {u"\U0001F600x", 1, 2, 3},
      {u"\U0001F600x", 4, 2, 1},
  };
  for (const auto& c : cases) {
    TTextElement* t = Text(c.Part);
    ASSERT_NE(t, nullptr);
    // This first placement sets the position the next move is judged against. Without it the
    // direction of travel would depend on the row before.
    ASSERT_TRUE(E->CarettoElement(t, c.From, true, false));
    E->CarettoElement(t, c.To, true, false);
    EXPECT_EQ(E->Caret.CurrentChar, c.Expected) << c.From << " -> " << c.To;
  }
}

// The caret goes from 3 over 4 to 5 with Shift held, so the selection must keep 3 as its fixed end
// and carry 5 as its moving one.
TEST_F(EditorTest, ShiftExtendsTheSelectionAndAPlainMoveClearsIt) {
  Load("<p>alpha beta gamma</p>");
  TTextElement* t = Text(u"alpha");
  ASSERT_TRUE(E->CarettoElement(t, 3, true, false));
  // No key event reaches the editor here, so the Shift state that CaretNext goes by is set by
  // hand, and is emptied again below before the plain move.
  E->LastShiftState = fmx::TShiftState{fmx::ssShift};
  E->CaretNext();
  E->CaretNext();
  TDocSelection* sel = E->Selection();
  ASSERT_FALSE(sel->Empty());
  EXPECT_EQ(sel->StartElement(), t);
  EXPECT_EQ(sel->StartPos, 3);
  EXPECT_EQ(sel->EndPos, 5);
  // The anchor element lasts as long as the Shift selection does. The plain step further down must
  // drop it together with the selection, or a later Shift move would extend from an old place.
  EXPECT_EQ(E->ShiftElement, t);
  E->LastShiftState = fmx::TShiftState();
  E->CaretNext();
  EXPECT_TRUE(sel->Empty());
  EXPECT_EQ(E->ShiftElement, nullptr);
}

TEST_F(EditorTest, ClickInAnEmptyCellAddsAPlaceholderOnlyWhenEditable) {
  const std::string page =
      "<table border=1><tr><td id=full>x</td><td id=empty style=\"width:100px;height:30px\"></td></tr></table>";
  for (bool readOnly : {false, true}) {
    // Loading again in each pass undoes the placeholder of the editable case, so the cell has to
    // be looked up after it.
    Load(page, readOnly);
    const String before = Html();
    TElement* cell = ById(u"empty");
    const rtl::TRectF r = cell->GetBoundingClientRect();
    // The cell holds nothing, but its fixed 100 x 30 size gives the click an area to hit.
    E->SetCarettoPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    if (readOnly) {
      EXPECT_EQ(Html(), before);
      // With no text to stand in, the cell itself becomes the current element.
      EXPECT_EQ(E->Current(), cell);
      EXPECT_EQ(cell->ChildCount(), 0);
    } else {
      ASSERT_EQ(cell->ChildCount(), 1);
      ASSERT_TRUE(cell->GetChild(0)->IsText());
      EXPECT_EQ(static_cast<TTextElement*>(cell->GetChild(0))->Text, u"\u00A0");
      EXPECT_EQ(E->Current(), cell->GetChild(0));
      // The caret stands before the placeholder, not after it.
      EXPECT_EQ(E->Caret.CurrentChar, 1);
    }
  }
}

// The paragraph and the bold text have no background of their own, so the colour has to be judged
// by the div around them. Colours are ARGB: 0xFF000000 is opaque black, 0xFFFFFFFF opaque white.
TEST_F(EditorTest, CaretIsWhiteOnDarkBackgrounds) {
  Load("<p id=l style=\"background:#f0f0f0\">light</p><div style=\"background:#202040\"><p>dark <b>bold</b></p></div>");
  struct {
    const char16_t* Part;
    uint32_t Color;
  } cases[] = {{u"light", 0xFF000000u}, {u"dark", 0xFFFFFFFFu}, {u"bold", 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    ASSERT_TRUE(E->CarettoElement(Text(c.Part), 1, true, false));
    EXPECT_EQ(E->PlatformCaret()->Color(), c.Color) << rtl::UTF16ToUTF8(c.Part);
  }
}

TEST_F(EditorTest, DocumentPointsScaleToTheScreen) {
  Load("<p>text</p>");
  E->SetContentScale(1.5f);
  // The document is not scrolled, so only the scale counts: 10 * 1.5 = 15 and 20 * 1.5 = 30.
  const rtl::TPoint p = E->DoctoScreen(10, 20);
  EXPECT_EQ(p.X, 15);
  EXPECT_EQ(p.Y, 30);
}

TEST_F(EditorTest, SaveWithoutElementStoresNothingToRestore) {
  Load("<p>one</p><p>two</p>");
  // Nothing is current right after loading, so this stores -1, and the restore that follows must
  // leave the editor without a current element.
  E->SaveCaret();
  EXPECT_EQ(E->SavedCaretPosition(), -1);
  E->RestoreCaret();
  EXPECT_EQ(E->Current(), nullptr);
  ASSERT_TRUE(E->CarettoElement(Text(u"two"), 2, true, false));
  E->SaveCaret();
  // Moves the caret away from the saved place, so that the checks below pass only if RestoreCaret
  // really brings it back.
  E->CaretStart();
  E->RestoreCaret();
  EXPECT_EQ(E->Current(), Text(u"two"));
  EXPECT_EQ(E->Caret.CurrentChar, 2);
}

TEST_F(EditorTest, AbsoluteCaretPositionRoundTrips) {
  Load("<p>one <b>two</b> three</p><ul><li>four</li></ul><p>a\xF0\x9F\x98\x80" "b</p>");
  for (const char16_t* part : {u"one", u"two", u"three", u"four", u"a\U0001F600"}) {
    TTextElement* t = Text(part);
    // The upper bound is one more than the text's length: the position behind the last character
    // counts too.
    for (int32_t pos = 1; pos <= int32_t(t->Text.size()) + 1; ++pos) {
      // Of these texts only the emoji one has a high surrogate as its second unit. Position 3
      // there cannot hold the caret, so it could not be read back unchanged.
      if (pos == 3 && t->Text[1] >= 0xD800 && t->Text[1] <= 0xDBFF) continue;  // inside the pair
      ASSERT_TRUE(E->CarettoElement(t, pos, true, false));
      const int32_t abs = E->AbsoluteCaretPosition();
      // Set to the value just read, the caret stays where it is.
      E->SetAbsoluteCaretPosition(abs);
      EXPECT_EQ(E->Current(), t) << rtl::UTF16ToUTF8(part) << " " << pos;
      EXPECT_EQ(E->Caret.CurrentChar, pos) << rtl::UTF16ToUTF8(part);
      // From elsewhere, a position inside the element finds it again.
      if (pos > 1) {
        E->CaretStart();
        E->SetAbsoluteCaretPosition(abs);
        EXPECT_EQ(E->Current(), t) << rtl::UTF16ToUTF8(part) << " " << pos;
        EXPECT_EQ(E->Caret.CurrentChar, pos) << rtl::UTF16ToUTF8(part);
      }
    }
  }
  // A position restored between the halves of a pair moves past the pair.
  TTextElement* t = Text(u"a\U0001F600");
  ASSERT_TRUE(E->CarettoElement(t, 2, true, false));
  // Position 2 is before the pair, so one more is position 3, between its halves. The caret ends
  // on 4, before "b".
  E->SetAbsoluteCaretPosition(E->AbsoluteCaretPosition() + 1);
  EXPECT_EQ(E->Caret.CurrentChar, 4);
}

TEST_F(EditorTest, OptionsWithoutCaretVisibleHideTheCaret) {
  Load("<p>text</p>");
  // The caret has to be showing first, or the checks for hiding it would prove nothing.
  E->FocusGained();
  ASSERT_TRUE(E->PlatformCaret()->Visible());
  THtEditorOptions o = E->Options();
  // This changes a local copy; the editor learns of it only through SetOptions.
  o.Exclude(eoCaretVisible);
  E->SetOptions(o);
  EXPECT_FALSE(E->PlatformCaret()->Visible());
  EXPECT_FALSE(E->CaretVisible());
  o.Include(eoCaretVisible);
  E->SetOptions(o);
  EXPECT_TRUE(E->PlatformCaret()->Visible());
  EXPECT_TRUE(E->CaretVisible());
}

TEST_F(EditorTest, ItemsOfOneListKeepTheListHighlighted) {
  Load("<ul id=u><li>first</li><li>second</li></ul><p id=p>para</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"first"), 1, true, false));
  TElement* list = ById(u"u");
  // For a caret in an item the highlighted block is the whole list, not the item, which is why
  // moving to the second item must change nothing.
  EXPECT_EQ(E->DesignerElement, list);
  EXPECT_TRUE(list->Flags.Contains(efDesignerSelected));
  E->Doc()->CancelRepaint();
  ASSERT_TRUE(E->CarettoElement(Text(u"second"), 1, true, false));
  EXPECT_EQ(E->DesignerElement, list);
  EXPECT_TRUE(list->Flags.Contains(efDesignerSelected));
  ASSERT_TRUE(E->CarettoElement(Text(u"para"), 1, true, false));
  EXPECT_EQ(E->DesignerElement, ById(u"p"));
  // The flag lives on the elements themselves, so a change of block must clear it on the old one
  // as well as set it on the new one.
  EXPECT_FALSE(list->Flags.Contains(efDesignerSelected));
  EXPECT_TRUE(ById(u"p")->Flags.Contains(efDesignerSelected));
}

TEST_F(EditorTest, CaretHeightIsAtLeastOnePixel) {
  Load("<p>normal</p><p style=\"font-size:0\">zero</p>");
  ASSERT_TRUE(E->CarettoElement(Text(u"normal"), 1, true, false));
  EXPECT_EQ(E->Caret.Height, 16);
  // The result is not checked: only the height matters, which must not fall to 0 with the font
  // size, as a caret of no height could not be seen.
  E->CarettoElement(Text(u"zero"), 1, true, false);
  EXPECT_GE(E->Caret.Height, 1);
}

TEST_F(EditorTest, ClickPlacesTheCaretOnTheCharacterUnderThePointer) {
  Load("<p>Hello world</p><p>second line here</p>");
  for (const char16_t* part : {u"Hello", u"second"}) {
    TTextElement* t = Text(part);
    for (int32_t pos : {1, 3, 7}) {
      // The left half of a character puts the caret before it.
      const rtl::TPointF p = PointOf(t, pos);
      // PointOf already lies one pixel right of the character's left edge. One more keeps the
      // click in the left half but clear of the border with the character before.
      E->SetCarettoPoint(p.X + 1, p.Y);
      EXPECT_EQ(E->Current(), t);
      EXPECT_EQ(E->Caret.CurrentChar, pos) << rtl::UTF16ToUTF8(part);
    }
  }
}

TEST_F(EditorTest, CaretStaysOnItsCharacterThroughScrollingAndZoom) {
  std::string page;
  for (int i = 0; i < 200; ++i) page += "<p>line " + std::to_string(i) + " of the text</p>";
  Load(page);
  TTextElement* t = Text(u"line 20 ");
  ASSERT_TRUE(E->CarettoElement(t, 3, true, false));
  // The steps add up to 500 * 7.3 - 500 * 3.1 = 2100. Many uneven fractional steps would expose a
  // caret that gathers a rounding error with each scroll.
  for (int i = 0; i < 1000; ++i) E->ScrollY(i % 2 == 0 ? 7.3f : -3.1f);
  const rtl::TPointF want = t->CharPoint(3, false);
  EXPECT_NEAR(E->Caret.X, want.X + E->DocOffsetX(), 0.5);
  EXPECT_NEAR(E->Caret.Y, want.Y + E->DocOffsetY(), 0.5);
  E->SetContentScale(2);
  // The character's place is asked for again, since the value from before the zoom need not hold
  // at the new scale.
  const rtl::TPointF zoomed = t->CharPoint(3, false);
  EXPECT_NEAR(E->Caret.Y, zoomed.Y + E->DocOffsetY(), 0.5);
}

TEST_F(EditorTest, PicturesAreSelectedAsObjects) {
  Load("<p>before <img id=i style=\"width:50px;height:50px\"> after</p>");
  TElement* img = ById(u"i");
  const rtl::TRectF r = img->GetBoundingClientRect();
  E->SetCarettoPoint(r.Left + 10, r.Top + 10);
  EXPECT_EQ(E->Current(), img);
  EXPECT_EQ(E->SelectedImage(), img);
  // A picture counts as a single object, and the caret position in it is 1.
  EXPECT_EQ(E->Caret.CurrentChar, 1);
  EXPECT_TRUE(img->Flags.Contains(efDesignerSelected));
  EXPECT_EQ(E->Selection()->StartElement(), img);
  // A click on text releases it.
  const rtl::TPointF p = PointOf(Text(u"after"), 3);
  E->SetCarettoPoint(p.X, p.Y);
  EXPECT_EQ(E->SelectedImage(), nullptr);
  EXPECT_FALSE(img->Flags.Contains(efDesignerSelected));
}

TEST_F(EditorTest, TheCaretIsPaintedOverTheTextAndBlinks) {
  Load("<body style=\"margin:20px\"><p style=\"font-size:40px;white-space:pre\">M    M</p></body>");
  E->FocusGained();
  // Between the spaces: the caret's column has nothing else painted in it.
  ASSERT_TRUE(E->CarettoElement(Text(u"M    M"), 4, true, false));
  ASSERT_TRUE(E->PlatformCaret()->Visible());
  ASSERT_TRUE(E->CaretBlinkTimer()->Enabled());
  auto caretColumn = [&]() {
    fmx::TBitmap view(800, 600);
    {
      // The canvas lives in a block of its own so that it is gone before the bitmap is mapped for
      // reading.
      fmx::TCanvas C(view.Surface());
      C.BeginScene();
      E->Painting(C, rtl::TRectF(0, 0, 800, 600));
      C.EndScene();
    }
    const rtl::TPointF at = E->PlatformCaret()->Pos();
    // Half the caret's height down from its top, so that the pixel read lies well inside the bar.
    const int32_t x = int32_t(std::floor(at.X)), y = int32_t(at.Y + E->PlatformCaret()->Size().Height() / 2);
    fmx::TBitmapData d;
    // The pair 1, 2 fails both kinds of check below: its first value is not 0 and its two values
    // are not equal. A failed mapping therefore cannot pass as a shown or a hidden caret.
    if (!view.Map(fmx::TMapAccess::Read, d)) return std::pair<uint32_t, uint32_t>(1, 2);
    // The caret's pixel and the background five pixels beside it.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(d.GetScanline(y));
    // The alpha byte is masked off, so only the colours are compared.
    const std::pair<uint32_t, uint32_t> px(row[x] & 0x00FFFFFFu, row[x + 5] & 0x00FFFFFFu);
    view.Unmap(d);
    return px;
  };
  auto shown = caretColumn();
  EXPECT_EQ(shown.first, 0u);
  EXPECT_GT(shown.second, 0x00E0E0E0u);
  // Runs one blink by hand instead of waiting for the timer.
  E->CaretBlinkTimer()->DoTimer();
  EXPECT_FALSE(E->PlatformCaret()->BlinkOn());
  auto hidden = caretColumn();
  // A hidden caret leaves its column the same as the background next to it, whatever colour that
  // is.
  EXPECT_EQ(hidden.first, hidden.second);
  E->CaretBlinkTimer()->DoTimer();
  EXPECT_EQ(caretColumn().first, 0u);
  // The blink is in its visible phase at this point, so the caret vanishes because the focus is
  // lost and not because of the blink.
  E->FocusLost();
  EXPECT_FALSE(E->CaretBlinkTimer()->Enabled());
  hidden = caretColumn();
  EXPECT_EQ(hidden.first, hidden.second);
}

// Finding the drop mark can change the document: over an empty cell it adds the same no-break
// space as a click does, and in a read-only editor it must not.
TEST_F(EditorTest, DropMarkFindsTheCharacterAndFillsAnEmptyCellOnlyWhenEditable) {
  const std::string page =
      "<p>Hello world</p><table><tr><td>x</td><td id=empty style=\"width:80px;height:30px\"></td></tr></table>";
  for (bool readOnly : {true, false}) {
    Load(page, readOnly);
    const String before = Html();
    TTextElement* t = Text(u"Hello");
    const rtl::TPointF c = t->CharPoint(7, false);
    // Character 7 is the "w" of "world". The point is moved a little right and down from its
    // corner to lie inside the character's line.
    const rtl::TRect mark = E->CaretRectAt(c.X + 1, c.Y + 4);
    EXPECT_EQ(mark.Right - mark.Left, 1);
    EXPECT_NEAR(float(mark.Left), c.X, 1.0f);
    EXPECT_GE(mark.Bottom - mark.Top, 1);
    TElement* cell = ById(u"empty");
    const rtl::TRectF r = cell->GetBoundingClientRect();
    const rtl::TRect inCell = E->CaretRectAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // The exact column is left open; the mark only has to fall within the cell, with a pixel to
    // spare on the left for rounding.
    EXPECT_GE(float(inCell.Left), r.Left - 1);
    EXPECT_LE(float(inCell.Left), r.Right);
    if (readOnly) {
      EXPECT_EQ(Html(), before);
    } else {
      ASSERT_EQ(cell->ChildCount(), 1);
      EXPECT_EQ(static_cast<TTextElement*>(cell->GetChild(0))->Text, u"\u00A0");
    }
  }
  E->ResetDragCursorPos();
  // A left edge of -1 stands for no drop mark, so the rectangles asked for above leave no trace
  // after the reset.
  EXPECT_EQ(E->LastDragCursorPos().Left, -1);
}
