/*
 * Shows a text beside a gutter of line numbers, with a bar over the caret's line and a status row
 * below. A text change reaches mTxtChangeTracking, which rebuilds the gutter when the line count
 * differs and starts the timer on its first run. Painting moves the bar, scrolling passes the
 * vertical offset on to the gutter, and the timer polls the caret for the status labels. FGutter
 * holds the numbers shown in mLines, and FStatus the caret values last shown.
 */
#include "viewer/frame_memo_line_count.h"

namespace qv {

using rtl::String;

TFrameMemoLineCount::TFrameMemoLineCount() {
  LayLinecountMemo.SetParent(this);
  AlignChild(&LayLinecountMemo, fmx::alClient);

  Rectangle1.SetParent(&LayLinecountMemo);
  Rectangle1.SetBounds(0, 0, 100, 20);
  Rectangle1.FillColor = 0;
  Rectangle1.StrokeColor = 0;
  LayLinecountMemo.AlignChild(&Rectangle1, fmx::alBottom);
  cbShowLines.SetText(u"Zeilenumbruch");
  cbShowLines.SetParent(&Rectangle1);
  cbShowLines.SetBounds(0, 0, 115, 20);
  Rectangle1.AlignChild(&cbShowLines, fmx::alRight);
  lbRow.SetText(u"Ze 1");
  lbCol.SetText(u"Sp 1");
  lbChar.SetText(u"-");
  const float margins[] = {3, 10, 10};
  fmx::TLabel* labels[] = {&lbRow, &lbCol, &lbChar};
  for (int i = 0; i < 3; ++i) {
    labels[i]->SetParent(&Rectangle1);
    labels[i]->SetBounds(0, 0, 70, 20);
    Rectangle1.AlignChild(labels[i], fmx::alLeft, fmx::TMargins{margins[i], 0, 0, 0});
  }

  mLines.SetParent(&LayLinecountMemo);
  mLines.SetBounds(0, 0, 65, 100);
  mLines.SetReadOnly(true);
  mLines.ShowScrollBars = false;
  mLines.CanFocus = false;
  mLines.FontColor = 0xFF808080u;
  mLines.SetWordWrap(false);
  LayLinecountMemo.AlignChild(&mLines, fmx::alLeft);

  mTxt.SetParent(&LayLinecountMemo);
  mTxt.SetWordWrap(false);
  LayLinecountMemo.AlignChild(&mTxt, fmx::alClient);

  // The highlight bar lies over the text, lets the pointer through and follows the caret.
  ColorLine.SetParent(&LayLinecountMemo);
  ColorLine.FillColor = 0xFFF6FB6Eu;
  ColorLine.Opacity = 0.3f;
  ColorLine.StrokeColor = 0;
  ColorLine.HitTest = false;
  ColorLine.SetBounds(0, 0, 100, 19);

  mTxt.OnChangeTracking = [this] { mTxtChangeTracking(); };
  mTxt.OnPainting = [this] { mTxtPainting(); };
  mTxt.OnViewportPositionChange = [this](const rtl::TPointF& O, const rtl::TPointF& N) {
    mTxtViewportPositionChange(O, N);
  };
  mTxt.OnKeyUp = [this](uint16_t Key) { mTxtKeyUp(Key); };
  cbShowLines.OnMouseUp = [this] { cbShowLinesChange(); };
}

TFrameMemoLineCount::~TFrameMemoLineCount() = default;

// The base call comes first because the bar takes its left edge and width from the newly placed
// mTxt. ColorLine is not an aligned child, so it is sized here by hand and keeps its top, which
// mTxtPainting sets.
void TFrameMemoLineCount::Realign() {
  TAlignContainer::Realign();
  const rtl::TRectF t = mTxt.BoundsRect();
  const rtl::TRectF c = ColorLine.BoundsRect();
  ColorLine.SetBounds(t.Left, c.Top, t.Width(), 19);
}

void TFrameMemoLineCount::mTxtChangeTracking() {
  if (!MyTimer) {
    MyTimer = std::make_unique<fmx::TTimer>();
    MyTimer->SetInterval(500);
    MyTimer->OnTimer = [this] { Timer1Timer(); };
    MyTimer->SetEnabled(true);
  }
  const size_t m = size_t(mTxt.LineCount());
  // Line n always reads n, so an equal count means the gutter is already right and edits within a
  // line stop here.
  if (FGutter.size() == m) return;
  UpdateGutterLines(FGutter, m);
  String text;
  for (size_t i = 0; i < FGutter.size(); ++i) {
    if (i) text += u'\n';
    text += FGutter[i];
  }
  mLines.SetText(text);
}

void TFrameMemoLineCount::mTxtPainting() {
  const rtl::TRectF t = mTxt.BoundsRect();
  const float top = t.Top + mTxt.CaretTop();
  const rtl::TRectF r = ColorLine.BoundsRect();
  // The bar also follows the text's width when the window was resized.
  if (r.Top != top || r.Left != t.Left || r.Width() != t.Width()) ColorLine.SetBounds(t.Left, top, t.Width(), 19);
}

void TFrameMemoLineCount::mTxtViewportPositionChange(const rtl::TPointF&, const rtl::TPointF& NewViewportPosition) {
  mLines.SetViewportPosition(rtl::TPointF(0, NewViewportPosition.Y));
  // A visible horizontal scroll bar shortens the text's area, so the gutter gives up the same
  // height plus 1: a bar 16 high gives a bottom margin of 17.
  const float bottom = mTxt.HScrollBarVisible() ? mTxt.HScrollBarHeight() + 1 : 0;
  LayLinecountMemo.AlignChild(&mLines, fmx::alLeft, fmx::TMargins{0, 0, 0, bottom});
  LayLinecountMemo.Realign();
}

void TFrameMemoLineCount::mTxtKeyUp(uint16_t Key) {
  // Key 13 is Enter; the text's vertical offset is copied to the gutter again once the key is
  // released.
  if (Key == 13) mLines.SetViewportPosition(rtl::TPointF(0, mTxt.ViewportPosition().Y));
}

void TFrameMemoLineCount::cbShowLinesChange() {
  mTxt.SetWordWrap(cbShowLines.IsChecked());
  mLines.SetVisible(!cbShowLines.IsChecked());
  // The text takes the gutter's room while it wraps.
  LayLinecountMemo.AlignChild(&mLines, cbShowLines.IsChecked() ? fmx::alNone : fmx::alLeft);
  // With alNone the layout no longer sizes the hidden gutter, so its width of 65 is set here and
  // its height kept.
  if (cbShowLines.IsChecked()) mLines.SetBounds(0, 0, 65, mLines.Height());
  Realign();
}

void TFrameMemoLineCount::Timer1Timer() {
  if (!Visible()) return;
  const fmx::TMemo::TCaretPosition p = mTxt.CaretPosition();
  // Update stores the new caret values as it compares them, so a tick with an unmoved caret and
  // the same character ends here without touching a label.
  if (!FStatus.Update(p.Line, p.Pos, mTxt.Line(int32_t(p.Line)))) return;
  if (lbRow.Text() != FStatus.RowLabel) lbRow.SetText(FStatus.RowLabel);
  if (lbCol.Text() != FStatus.ColLabel) lbCol.SetText(FStatus.ColLabel);
  if (lbChar.Text() != FStatus.CharLabel) lbChar.SetText(FStatus.CharLabel);
}

}  // namespace qv
