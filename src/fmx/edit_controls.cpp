/*
 * Holds the state behind the text and list controls and forwards it to the GTK toolkit when a
 * widget exists. Setters normalise and store a value first, then call WidgetToolkit(), which reads
 * the control back through the reference it gets; without a widget the stored state is the whole
 * answer. Programmatic setters and user-like entry points (TypeText, ChooseItem) are kept apart,
 * because the latter raise OnChange. The memo derives lines, caret and viewport from its text, so
 * a text change has to go through TextChanged. The lists keep per-item data in side vectors that
 * may be shorter than the item list.
 */
#include "fmx/edit_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fmx/widget_toolkit.h"

namespace fmx {

namespace {

// Reads at most Max decimal digits from S at i and leaves i on the first character not taken. The
// result is -1 when no digit stands there, so callers can tell a missing field from a zero. "123"
// with Max 2 gives 12 and leaves i at the 3, where the caller's separator or end check then fails.
int Digits(const rtl::String& S, size_t& i, size_t Max) {
  int v = 0;
  size_t n = 0;
  while (i < S.size() && n < Max && S[i] >= u'0' && S[i] <= u'9') v = v * 10 + (S[i++] - u'0'), ++n;
  return n == 0 ? -1 : v;
}

}  // namespace

// ---- TTextControl ----

void TTextControl::SetScale(float Value) {
  // NaN, infinite, zero and negative scales leave the old one in place, since the scale multiplies
  // the font size. An unchanged scale skips the font update.
  if (!std::isfinite(Value) || Value <= 0 || Value == FScale) return;
  FScale = Value;
  ApplyFont();
}

void TTextControl::SetReadOnly(bool Value) {
  FReadOnly = Value;
  ReadOnlyChanged();
}

// TextWidget() is the widget that takes the text, which for a memo or list box is the inner view
// and not Widget(). It is null headless, so the answer is then false.
bool TTextControl::IsFocused() const { return TextWidget() && WidgetToolkit().TextControlFocused(*this); }

void TTextControl::SetFocus() {
  if (TextWidget()) WidgetToolkit().FocusTextControl(*this);
}

void TTextControl::ApplyFont() {
  if (TextWidget()) WidgetToolkit().ApplyTextControlFont(*this);
}

void TTextControl::WidgetCreated() { WidgetToolkit().TextControlCreated(*this); }

// Overrides that hold an inner view call this first and null their FView afterwards; the other way
// round TextWidget() would be null here and the toolkit call would be skipped.
void TTextControl::WidgetDestroying() {
  if (TextWidget()) WidgetToolkit().TextControlDestroying(*this);
}

// ---- TEdit ----

GtkWidget* TEdit::CreateWidget() { return WidgetToolkit().CreateEdit(*this); }

// Password, TextPrompt, MaxLength and the like are plain fields, so assigning one does not reach
// an existing widget until this is called.
void TEdit::ApplySettings() {
  if (Widget()) WidgetToolkit().ApplyEditSettings(*this);
}

void TEdit::SetText(const rtl::String& Value) {
  rtl::String v = Value;
  // The limit counts UTF-16 units: with MaxLength 3, "abcd" is stored as "abc". Zero or a negative
  // limit cuts nothing.
  if (MaxLength > 0 && v.size() > size_t(MaxLength)) v.resize(size_t(MaxLength));
  FText = v;
  if (Widget()) WidgetToolkit().SetEditText(*this, false);
}

void TEdit::TypeText(const rtl::String& Value) {
  if (ReadOnly()) return;
  if (Widget()) {
    // The widget's change signal reports the text.
    FText = Value;
    // The flag separates typed text (true) from text set by the program (false, as in SetText).
    WidgetToolkit().SetEditText(*this, true);
    return;
  }
  FText = Value;
  // Without a widget the control applies the limit itself and raises both events, tracking first.
  if (MaxLength > 0 && FText.size() > size_t(MaxLength)) FText.resize(size_t(MaxLength));
  if (OnChangeTracking) OnChangeTracking();
  if (OnChange) OnChange();
}

void TEdit::ReadOnlyChanged() {
  if (Widget()) WidgetToolkit().EditReadOnlyChanged(*this);
}

void TEdit::WidgetCreated() { WidgetToolkit().EditCreated(*this); }

// ---- TNumberBox ----

GtkWidget* TNumberBox::CreateWidget() { return WidgetToolkit().CreateNumberBox(*this); }

// Stores V limited to the range and rewrites the text from it. The text is rounded but FValue is
// not: 2.75 with FloatValue off shows "3" while Value() stays 2.75. Changing Min, Max or
// DecimalDigits takes effect here only at the next call.
void TNumberBox::SetValue(double V) {
  if (!std::isfinite(V)) V = 0;
  // std::clamp is undefined when the low bound exceeds the high one, so the bounds are sorted
  // first. NaN has to be gone by now, as it would pass through the clamp.
  FValue = std::clamp(V, std::min(Min, Max), std::max(Min, Max));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", FloatValue ? std::clamp(DecimalDigits, 0, 10) : 0, FValue);
  FText = rtl::UTF8ToUTF16(buf);
  if (Widget()) WidgetToolkit().SetNumberBoxValue(*this);
}

void TNumberBox::WidgetCreated() { WidgetToolkit().NumberBoxCreated(*this); }

// ---- Dates and times ----

bool TryReadDate(const rtl::String& S, rtl::TDateTime& D) {
  size_t i = 0;
  // Up to four digits are taken because the first field may be a year or a day; the separator
  // after it decides which. "2024-03-05" and "05.03.2024" both end as y 2024, m 3, d 5.
  int a = Digits(S, i, 4);
  if (a < 0 || i >= S.size()) return false;
  int y, m, d;
  if (S[i] == u'-') {
    ++i;
    y = a, m = Digits(S, i, 2);
    if (i >= S.size() || S[i] != u'-') return false;
    ++i;
    d = Digits(S, i, 2);
  } else if (S[i] == u'.') {
    ++i;
    d = a, m = Digits(S, i, 2);
    if (i >= S.size() || S[i] != u'.') return false;
    ++i;
    y = Digits(S, i, 4);
  } else {
    return false;
  }
  // Catches trailing text as well as missing fields, which Digits reports as -1. Whether the day
  // exists in that month is left to TryEncodeDate. Years are taken as written: "05.03.24" means
  // the year 24.
  if (i != S.size() || y < 1 || m < 1 || d < 1) return false;
  return rtl::TryEncodeDate(y, m, d, D);
}

// Seconds are optional and default to 0, but a second colon demands them: "9:05" reads as 9, 5, 0
// while "9:05:" fails. The upper limits of the fields are left to TryEncodeTime.
bool TryReadTime(const rtl::String& S, rtl::TDateTime& T) {
  size_t i = 0;
  int h = Digits(S, i, 2);
  if (h < 0 || i >= S.size() || S[i] != u':') return false;
  ++i;
  int m = Digits(S, i, 2), s = 0;
  if (m < 0) return false;
  if (i < S.size() && S[i] == u':') {
    ++i;
    s = Digits(S, i, 2);
    if (s < 0) return false;
  }
  if (i != S.size()) return false;
  return rtl::TryEncodeTime(h, m, s, 0, T);
}

void TDateEdit::SetDate(rtl::TDateTime D) {
  // The flag has to be set before DateText() runs, which answers an empty text without it.
  FHasDate = true;
  // Keeps the whole days only; a time of day in D is dropped.
  FDate = std::floor(D);
  SetText(DateText());
}

void TDateEdit::ClearDate() {
  // FDate keeps its last value, so Date() means something only while HasDate() is true.
  FHasDate = false;
  SetText(rtl::String());
}

rtl::String TDateEdit::DateText() const {
  if (!FHasDate) return rtl::String();
  int32_t y, m, d;
  rtl::DecodeDate(FDate, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  return rtl::UTF8ToUTF16(buf);
}

void TDateEdit::WidgetCreated() { WidgetToolkit().DateEditCreated(*this); }

void TTimeEdit::SetTime(rtl::TDateTime T) {
  FHasTime = true;
  // Keeps the fraction of the day: 1.75 becomes 0.75, shown as "18:00". Seconds stay in FTime
  // although TimeText leaves them out.
  FTime = T - std::floor(T);
  SetText(TimeText());
}

void TTimeEdit::ClearTime() {
  FHasTime = false;
  SetText(rtl::String());
}

rtl::String TTimeEdit::TimeText() const {
  if (!FHasTime) return rtl::String();
  int32_t h, m, s, ms;
  rtl::DecodeTime(FTime, h, m, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
  return rtl::UTF8ToUTF16(buf);
}

// ---- TMemo ----

GtkWidget* TMemo::CreateWidget() { return WidgetToolkit().CreateMemo(*this); }

void TMemo::SetText(const rtl::String& Value) {
  FText = Value;
  // Must follow the assignment to FText, because it clamps the caret and selection to the new
  // length. It also has to precede the toolkit call and the event, whose code may read lines or
  // caret.
  TextChanged();
  if (FView) WidgetToolkit().SetMemoText(*this, false);
  if (OnChangeTracking) OnChangeTracking();
}

void TMemo::TypeText(const rtl::String& Value) {
  if (ReadOnly()) return;
  if (FView) {
    // The buffer's change signal reports the text.
    FText = Value;
    TextChanged();
    WidgetToolkit().SetMemoText(*this, true);
    return;
  }
  FText = Value;
  TextChanged();
  if (OnChangeTracking) OnChangeTracking();
  if (OnChange) OnChange();
}

void TMemo::ReadOnlyChanged() {
  if (FView) WidgetToolkit().MemoReadOnlyChanged(*this);
}

void TMemo::WidgetCreated() { WidgetToolkit().MemoCreated(*this); }

// Builds the line table on first use and caches it until TextChanged, so the returned reference
// must not be held across a text change. "a\r\nb\n" gives {0,1} and {3,4}: End excludes the break,
// and the final break adds no line. An empty text has no lines at all.
const std::vector<TMemo::TLineSpan>& TMemo::Spans() const {
  if (FSpansValid) return FSpans;
  FSpans.clear();
  const rtl::String& T = FText;
  size_t start = 0;
  for (size_t i = 0; i < T.size(); ++i) {
    if (T[i] != u'\n' && T[i] != u'\r') continue;
    FSpans.push_back({start, i});
    // Steps over the LF of a CR LF pair so that the pair ends one line, not two.
    if (T[i] == u'\r' && i + 1 < T.size() && T[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < T.size()) FSpans.push_back({start, T.size()});
  FSpansValid = true;
  return FSpans;
}

void TMemo::TextChanged() {
  FSpansValid = false;
  FSpans.clear();
  ClampCaret();
}

int32_t TMemo::LineCount() const { return int32_t(Spans().size()); }

rtl::String TMemo::Line(int32_t Index) const {
  const std::vector<TLineSpan>& l = Spans();
  if (Index < 0 || size_t(Index) >= l.size()) return rtl::String();
  return FText.substr(l[size_t(Index)].Start, l[size_t(Index)].End - l[size_t(Index)].Start);
}

TMemo::TCaretPosition TMemo::CaretPosition() const {
  const std::vector<TLineSpan>& l = Spans();
  TCaretPosition p;
  // The last line starting at or before the caret.
  auto after = std::upper_bound(l.begin(), l.end(), FCaret, [](size_t C, const TLineSpan& S) { return C < S.Start; });
  if (after != l.begin()) {
    const TLineSpan& s = *(after - 1);
    p.Line = int64_t(after - 1 - l.begin());
    // A caret between the CR and LF of a pair lies beyond End and is counted as standing at the
    // line's end.
    p.Pos = int64_t(std::min(FCaret, s.End) - s.Start);
  }
  // After a final line break the caret stands on a line of its own.
  if (!l.empty() && FCaret > l.back().End) p = TCaretPosition{int64_t(l.size()), 0};
  return p;
}

void TMemo::SetCaretPosition(const TCaretPosition& P) {
  const std::vector<TLineSpan>& l = Spans();
  if (l.empty() || P.Line < 0) {
    FCaret = 0;
  } else if (size_t(P.Line) >= l.size()) {
    FCaret = FText.size();
  } else {
    const TLineSpan& s = l[size_t(P.Line)];
    FCaret = s.Start + size_t(std::clamp<int64_t>(P.Pos, 0, int64_t(s.End - s.Start)));
  }
  FSelStart = FCaret;
  FSelLength = 0;
  // Set before PushState so that the toolkit finds the request when it is told of the new state.
  FScrollToCaret = true;
  PushState();
}

void TMemo::SetSelection(size_t Start, size_t Length) {
  FSelStart = std::min(Start, FText.size());
  // Limits the length by subtraction, so a huge Length cannot overflow. In a text of 10 units,
  // start 8 with length 5 selects 2.
  FSelLength = std::min(Length, FText.size() - FSelStart);
  FCaret = FSelStart;
  FScrollToCaret = true;
  PushState();
}

rtl::String TMemo::SelText() const { return FText.substr(FSelStart, FSelLength); }

float TMemo::LineHeight() const { return std::max(1.0f, FontSize * Scale() * 1.25f); }

float TMemo::CaretTop() const {
  float top = 0;
  if (FView && WidgetToolkit().MemoCaretTop(*this, top)) return top;
  return float(CaretPosition().Line) * LineHeight() - FViewport.Y;
}

void TMemo::SetViewportPosition(const rtl::TPointF& P) {
  rtl::TPointF v(std::max(0.0f, P.X), std::max(0.0f, P.Y));
  if (!FView) {
    // Headless the text is as high as its lines.
    const float most = std::max(0.0f, float(LineCount()) * LineHeight() + FBottomMargin - Height());
    v.Y = std::min(v.Y, most);
    if (FWordWrap) v.X = 0;
  }
  ViewportMoved(v);
  PushState();
}

// An unchanged position raises no event. FViewport is updated before the handler runs, so
// ViewportPosition() already answers the new place there.
void TMemo::ViewportMoved(const rtl::TPointF& P) {
  const rtl::TPointF old = FViewport;
  if (old.X == P.X && old.Y == P.Y) return;
  FViewport = P;
  if (OnViewportPositionChange) OnViewportPositionChange(old, P);
}

void TMemo::SetWordWrap(bool Value) {
  FWordWrap = Value;
  // Wrapped text has no sideways scroll. The field is written directly, so
  // OnViewportPositionChange is not raised.
  if (Value) FViewport.X = 0;
  PushState();
}

void TMemo::SetBottomMargin(float Value) {
  FBottomMargin = std::max(0.0f, Value);
  PushState();
}

bool TMemo::HScrollBarVisible() const {
  float h = 0;
  return ShowScrollBars && FView && WidgetToolkit().MemoHScrollBar(*this, h);
}

float TMemo::HScrollBarHeight() const {
  float h = 0;
  return FView && WidgetToolkit().MemoHScrollBar(*this, h) ? h : 0;
}

void TMemo::ClampCaret() {
  FCaret = std::min(FCaret, FText.size());
  // The start is clamped before the length, since the unsigned subtraction below would wrap around
  // if it lay past the end.
  FSelStart = std::min(FSelStart, FText.size());
  FSelLength = std::min(FSelLength, FText.size() - FSelStart);
}

void TMemo::PushState() {
  if (FView) WidgetToolkit().MemoStateChanged(*this);
}

// ---- Lists ----

void TListControl::SetItems(const std::vector<rtl::String>& Value, uint32_t Color) {
  FItems = Value;
  FItemColors.assign(FItems.size(), Color);
  // An index still in range is kept, even though it may now name another text; one past the end
  // becomes -1.
  if (FItemIndex >= int32_t(FItems.size())) FItemIndex = -1;
  ItemsChanged();
}

void TListControl::AddItem(const rtl::String& S, uint32_t Color) {
  FItems.push_back(S);
  // Pads missing colours with 0 so that the new colour lands at the new item's index.
  FItemColors.resize(FItems.size() - 1, 0);
  FItemColors.push_back(Color);
  ItemsChanged();
}

uint32_t TListControl::ItemColor(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FItemColors.size() ? FItemColors[size_t(Index)] : 0;
}

void TListControl::SetItemColor(int32_t Index, uint32_t Color) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  FItemColors.resize(FItems.size(), 0);
  FItemColors[size_t(Index)] = Color;
  ItemsChanged();
}

// A stored colour of 0 falls back to FontColor. The alpha byte is forced to opaque, so 0x00FF0000
// is drawn as 0xFFFF0000.
uint32_t TListControl::CellColor(size_t Index) const {
  const uint32_t c = Index < FItemColors.size() && FItemColors[Index] ? FItemColors[Index] : FontColor;
  return c | 0xFF000000u;
}

void TListControl::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= int32_t(FItems.size())) Value = -1;
  FItemIndex = Value;
  // Marks the change as the program's own while the subclass passes it to the widget.
  FSetting = true;
  ItemIndexChanged();
  FSetting = false;
}

void TListControl::ChooseItem(int32_t Index) {
  if (Index < 0 || Index >= int32_t(FItems.size()) || !Enabled()) return;
  SetItemIndex(Index);
  // SetItemIndex raises no OnChange itself, so it is raised here, also when the same item is
  // chosen again.
  if (OnChange) OnChange();
}

const rtl::String& TListControl::Selected() const {
  // Gives the returned reference something lasting to refer to when nothing is selected.
  static const rtl::String none;
  return FItemIndex >= 0 && FItemIndex < int32_t(FItems.size()) ? FItems[size_t(FItemIndex)] : none;
}

GtkWidget* TComboBox::CreateWidget() { return WidgetToolkit().CreateComboBox(*this); }

GtkListStore* TComboBox::Store() const { return Widget() ? WidgetToolkit().ComboBoxStore(*this) : nullptr; }

void TComboBox::ItemsChanged() {
  FitItemData();
  if (Widget()) WidgetToolkit().ComboBoxItemsChanged(*this);
}

void TComboBox::ItemIndexChanged() {
  if (Widget()) WidgetToolkit().ComboBoxItemIndexChanged(*this);
}

void TComboBox::WidgetCreated() { WidgetToolkit().ComboBoxCreated(*this); }

GtkWidget* TListBox::CreateWidget() { return WidgetToolkit().CreateListBox(*this); }

GtkListStore* TListBox::Store() const { return FView ? WidgetToolkit().ListBoxStore(*this) : nullptr; }

bool TListBox::IsSelected(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FItems.size())) return false;
  // With single selection FItemIndex alone decides; FSelected counts only with MultiSelect.
  if (!MultiSelect) return Index == FItemIndex;
  return size_t(Index) < FSelected.size() && FSelected[size_t(Index)];
}

// With single selection, passing false changes nothing. With MultiSelect the index follows the
// item last switched on and stays put when one is switched off.
void TListBox::SetSelected(int32_t Index, bool Value) {
  if (Index < 0 || Index >= int32_t(FItems.size())) return;
  if (!MultiSelect) {
    if (Value) SetItemIndex(Index);
    return;
  }
  FSelected.resize(FItems.size(), false);
  FSelected[size_t(Index)] = Value;
  if (Value) FItemIndex = Index;
  FSetting = true;
  PushSelection();
  FSetting = false;
}

void TListControl::Clear() {
  FTagStrings.clear();
  FImageIndexes.clear();
  FPainters.clear();
  SetItems({});
}

rtl::String TListControl::ItemTagString(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FTagStrings.size() ? FTagStrings[size_t(Index)] : rtl::String();
}

void TListControl::SetItemTagString(int32_t Index, const rtl::String& Value) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  FTagStrings.resize(FItems.size());
  FTagStrings[size_t(Index)] = Value;
}

int32_t TListControl::ItemImageIndex(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FImageIndexes.size() ? FImageIndexes[size_t(Index)] : -1;
}

void TListControl::SetItemImageIndex(int32_t Index, int32_t Value) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  FImageIndexes.resize(FItems.size(), -1);
  FImageIndexes[size_t(Index)] = Value;
  Repaint();
}

void TListControl::SetItemOnPainting(int32_t Index, TItemPaintingEvent Event) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  FPainters.resize(FItems.size());
  FPainters[size_t(Index)] = std::move(Event);
  Repaint();
}

bool TListControl::HasItemPainter(int32_t Index) const {
  return Index >= 0 && size_t(Index) < FPainters.size() && bool(FPainters[size_t(Index)]);
}

// The item's own painter runs first and the picture is drawn over it; the list's text follows only
// for items without a painter.
void TListControl::PaintItem(int32_t Index, TCanvas& Canvas, const rtl::TRectF& ARect) {
  if (Index < 0 || size_t(Index) >= FItems.size()) return;
  if (HasItemPainter(Index)) FPainters[size_t(Index)](Index, Canvas, ARect);
  if (Images) {
    const float size = float(Images->Size());
    // The picture is centred vertically: a 16-pixel picture in a row at 40 of height 20 starts at
    // 42. Check boxes take 20 more pixels at the left.
    const float left = ARect.Left + (ShowCheckboxes ? 22 : 2), top = ARect.Top + (ARect.Height() - size) / 2;
    Images->Draw(Canvas, rtl::TRectF(left, top, left + size, top + size), ItemImageIndex(Index));
  }
  if (HasItemPainter(Index)) return;
  TTextLayout layout;
  layout.BeginUpdate();
  layout.SetFont(TFont{FontFamily, FontSize * Scale(), 0});
  layout.SetWordWrap(false);
  layout.SetText(FItems[size_t(Index)]);
  layout.SetTopLeft(rtl::TPointF(ARect.Left + (Images ? float(Images->Size()) + 4 : 2), ARect.Top));
  layout.SetMaxSize(rtl::TPointF(ARect.Width(), ARect.Height()));
  layout.SetVerticalAlign(TTextAlign::Center);
  layout.SetColor(CellColor(size_t(Index)));
  layout.EndUpdate();
  layout.RenderLayout(&Canvas);
}

// Only shortens the side vectors, so data of removed items cannot reappear on later ones. Two tag
// strings for five items stay two; the getters answer defaults beyond the end and the setters grow
// the vectors.
void TListControl::FitItemData() {
  FTagStrings.resize(std::min(FTagStrings.size(), FItems.size()));
  FImageIndexes.resize(std::min(FImageIndexes.size(), FItems.size()));
  FPainters.resize(std::min(FPainters.size(), FItems.size()));
}

void TListBox::ItemsChanged() {
  FitItemData();
  // All selection flags restart as false whenever the items change, which includes AddItem and
  // SetItemColor.
  FSelected.assign(FItems.size(), false);
  if (FView) WidgetToolkit().ListBoxItemsChanged(*this);
}

void TListBox::ItemIndexChanged() {
  // Single selection drops the old flag first; with MultiSelect the new index joins the items
  // already selected, and -1 leaves them as they are.
  if (!MultiSelect) FSelected.assign(FItems.size(), false);
  if (FItemIndex >= 0) {
    FSelected.resize(FItems.size(), false);
    FSelected[size_t(FItemIndex)] = true;
  }
  PushSelection();
}

void TListBox::PushSelection() {
  if (FView) WidgetToolkit().ListBoxSelectionChanged(*this);
}

void TListBox::WidgetCreated() { WidgetToolkit().ListBoxCreated(*this); }

}  // namespace fmx
