#include "layout/text_overlays.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/line_block.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"
#include "markup/colour_values.h"
#include "rtl/strings.h"

namespace qv {

uint32_t SelectionFillColor() { return ParseColor(u"highlight") & 0x40FFFFFFu; }

namespace {

// Lower-cases code unit by code unit, so positions in the result are positions in S.
String LowerUnits(StringView S) {
  String r(S);
  for (Char& c : r) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    char32_t l = rtl::UnicodeToLower(c);
    if (l <= 0xFFFF) c = Char(l);
  }
  return r;
}

class TRunMeasure {
 public:
  explicit TRunMeasure(TTextElement* T) : FT(T), FM(T->Measurer()), FStyle(T->MeasureStyle()) {}
  // The width of Count characters of the text from the 1-based index From.
  float operator()(int32_t From, int32_t Count) const {
    if (!FT->Font || !FM || Count <= 0 || From < 1) return 0;
    const int32_t len = int32_t(FT->Text.size());
    if (From > len) return 0;
    Count = std::min(Count, len - From + 1);
    float w = FM->MeasureString(FT->Text, FT->Font, FStyle, 1, From, Count);
    return std::isfinite(w) ? w : 0.0f;
  }

 private:
  TTextElement* FT;
  const THtCanvasClass* FM;
  THtTextStyle FStyle;
};

// Overlays of vertical text are worked out with the axes swapped (along the run as x, across
// its column as y) and swapped back when they are filled.
rtl::TRectF Swapped(const rtl::TRectF& R) { return rtl::TRectF(R.Top, R.Left, R.Bottom, R.Right); }

// R lies along Run, whose rectangle (swapped for vertical text) spans Base.Left .. Base.Right;
// text running up the page is mirrored within it.
void Fill(THtCanvas& C, THtBrush* Brush, rtl::TRectF R, const THtLineBlock& Run, const rtl::TRectF& Base) {
  if (RunsUpward(&Run)) {
    const float l = Base.Left + Base.Right - R.Right, r = Base.Left + Base.Right - R.Left;
    R.Left = l;
    R.Right = r;
  }
  C.FillRectangle(Brush, Run.Turned ? Swapped(R) : R);
}

const THtLineInfo* LineOf(TTextElement* T, const THtLineBlock& Run) {
  auto* c = AsElement(T->Container);
  TFlow* flow = c && c != T ? c->SelfFlow.get() : nullptr;
  if (!flow || Run.Line < 0 || size_t(Run.Line) >= flow->Lines.size()) return nullptr;
  return &flow->Lines[size_t(Run.Line)];
}

bool Selected(TTextElement* T, const THtLineBlock& Run) {
  if (!T->TextFlags.Contains(tfInSelection) || !T->Document || T->Document->HideSelection) return false;
  const int32_t s = Run.Start, e = Run.Start + Run.Count;
  return (s >= T->SelStart && s <= T->SelEnd) || (T->SelStart >= s && T->SelStart <= e);
}

// Fills the highlight colour behind the matches of the search text that meet the run; R is the
// run's rectangle on the canvas.
void DrawHighlightText(THtCanvas& C, TTextElement* T, const THtLineBlock& Run, const rtl::TRectF& R,
                       float LineHeight, const TRunMeasure& Measure) {
  const String& needle = T->Document->HighlightText;
  const int32_t L = int32_t(needle.size()), len = int32_t(T->Text.size());
  if (L == 0 || len == 0) return;
  const int32_t from = std::max(1, Run.Start - L), to = std::min(len, Run.Start + Run.Count + L);
  if (to < from) return;
  const String window = LowerUnits(StringView(T->Text).substr(size_t(from - 1), size_t(to - from + 1)));
  THtBrush* brush = nullptr;
  size_t at = 0;
  while ((at = window.find(needle, at)) != String::npos) {
    const int32_t m = from + int32_t(at);  // 1-based start of the match in Text
    if (m > Run.Start + Run.Count) break;
    const bool meets = (Run.Start >= m && Run.Start <= m + L - 1) || (m >= Run.Start && m <= Run.Start + Run.Count);
    if (meets) {
      const float x1 = m > Run.Start ? Measure(Run.Start, m - Run.Start) : 0;
      const float x2 = m + L - 1 < Run.Start + Run.Count - 1 ? Measure(Run.Start, m + L - Run.Start) : R.Width() + 1;
      if (x2 - x1 > 1) {
        if (!brush) brush = C.GetBrush(T->Document->HighlightTextColor);
        Fill(C, brush, rtl::TRectF(R.Left + x1, R.Top, R.Left + x2 + 1, R.Top + LineHeight), Run, R);
      }
    }
    at += size_t(L);
  }
}

// Fills the selection colour behind the selected characters of the run; LineRect spans the run
// horizontally and its line vertically.
void DrawSelectionBackground(THtCanvas& C, TTextElement* T, const THtLineBlock& Run, const rtl::TRectF& LineRect,
                             const TRunMeasure& Measure) {
  const int32_t s = Run.Start, n = Run.Count;
  if (T->SelStart >= s + n) return;
  float x1, x2;
  if (Run.Bidi == bdRTL || Run.Flags.Contains(trfRTL)) {
    x1 = T->SelEnd < s + n - 1 ? Measure(T->SelEnd + 1, s + n - 1 - T->SelEnd) : 0;
    x2 = s < T->SelStart ? Measure(T->SelStart, s + n - T->SelStart) : LineRect.Width();
  } else {
    x1 = s < T->SelStart ? Measure(s, T->SelStart - s) : 0;
    x2 = T->SelEnd < s + n - 1 ? Measure(s, T->SelEnd - s + 1) : LineRect.Width();
  }
  if (x2 - x1 <= 1) return;
  Fill(C, C.GetBrush(SelectionFillColor()),
       rtl::TRectF(LineRect.Left + x1, LineRect.Top, LineRect.Left + x2, LineRect.Bottom), Run, LineRect);
}

}  // namespace

void DrawRunOverlaysUnder(THtCanvas& C, TTextElement* T, int32_t First, int32_t Last, float X, float Y) {
  THtDocument* doc = T->Document;
  if (!doc || !T->Font) return;
  const bool highlight = !doc->HighlightText.empty();
  // The selected range of the element as the document's selection stands now.
  if (doc->EnableSelection && doc->Selection && !doc->Selection->Empty())
    T->GetSelectionRange();
  else
    T->TextFlags.Exclude(tfInSelection);
  const bool selection = T->TextFlags.Contains(tfInSelection) && !doc->HideSelection;
  if (!highlight && !selection) return;
  TRunMeasure measure(T);
  rtl::TRectF blended(-1, 0, -1, 0);
  bool blendedTurned = false;
  for (int32_t i = First; i <= Last; ++i) {
    THtLineBlock* run = T->LineBlocks.GetBlock(i);
    if (run->Flags.Contains(trfHidden)) continue;
    // A run of vertical text with the axes swapped; it covers its own column (the line table
    // holds logical places only).
    const bool turned = run->Turned;
    const rtl::TRectF r = turned ? rtl::TRectF(run->Top + Y, run->Left + X, run->Top + run->LogicalWidth + Y,
                                               run->Left + run->LogicalHeight + X)
                                 : rtl::TRectF(run->Left + X, run->Top + Y, run->Left + run->LogicalWidth + X,
                                               run->Top + run->LogicalHeight + Y);
    const THtLineInfo* line = turned ? nullptr : LineOf(T, *run);
    const float lineTop = line ? line->Y + Y : r.Top;
    const float lineHeight = line ? line->Height : r.Height();
    if (highlight) DrawHighlightText(C, T, *run, rtl::TRectF(r.Left, lineTop, r.Right, lineTop + lineHeight), lineHeight, measure);
    if (!selection || !Selected(T, *run)) continue;
    if (doc->BlendedSelection) {
      const int32_t s = run->Start, n = run->Count;
      if (blended.Left < 0 && T->SelStart < s + n)
        blended.Left = r.Left + measure(s, std::max(0, T->SelStart - s));
      if (T->SelEnd >= s && T->SelEnd <= s + n)
        blended.Right = r.Left + measure(s, std::min(n, T->SelEnd - s + 1));
      else if (T->SelEnd > s + n)
        blended.Right = r.Right;
      blended.Top = lineTop;
      blended.Bottom = lineTop + lineHeight;
      blendedTurned = turned;
    } else {
      DrawSelectionBackground(C, T, *run, rtl::TRectF(r.Left, lineTop, r.Right, lineTop + lineHeight), measure);
    }
  }
  if (doc->BlendedSelection && blended.Left >= 0 && blended.Right > blended.Left)
    doc->AddSelectionRect(blendedTurned ? Swapped(blended) : blended);
}

void DrawRunOverlaysOver(THtCanvas& C, TTextElement* T, int32_t First, int32_t Last, float X, float Y) {
  THtDocument* doc = T->Document;
  if (!doc || !doc->SpellChecking || !T->FStyle || T->FStyle->CalculatedOpacity <= 0 ||
      T->FStyle->Visibility == cvHidden)
    return;
  for (int32_t i = First; i <= Last; ++i) {
    THtLineBlock* run = T->LineBlocks.GetBlock(i);
    // The wavy line is drawn under horizontal runs only.
    if (!run->Flags.Contains(trfSpellIncorrect) || run->Flags.Contains(trfHidden) || run->Turned) continue;
    const float y = std::round(run->Top + Y + run->LogicalHeight) - 0.5f;
    THtPen* pen = C.GetPen(0xFFFF0000u, 1);
    pen->SetWidth(0.5f);
    pen->SetStyle(hpsSolid);
    C.DrawWavyLine(run->Left + X, y, run->Left + run->LogicalWidth + X, y, pen);
  }
}

void THtDocument::SetHighlightText(const String& Value) {
  String lower = LowerUnits(Value);
  if (lower == HighlightText) return;
  HighlightText = std::move(lower);
  NeedRepaint = true;
}

void THtDocument::AddSelectionRect(const rtl::TRectF& R) {
  auto sameRow = [](const rtl::TRectF& A, const rtl::TRectF& B) {
    return std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top) > 0;
  };
  if (!SelectionRects.empty()) {
    const rtl::TRectF& last = SelectionRects.back();
    if (R.Left >= last.Right && sameRow(R, last)) {
      SelectionRects.push_back(R);
      return;
    }
    if (last.Left >= R.Right && sameRow(R, last)) {
      SelectionRects.insert(SelectionRects.end() - 1, R);
      return;
    }
  }
  // In front of the longest tail of rectangles that all lie below R.
  size_t at = SelectionRects.size();
  while (at > 0 && SelectionRects[at - 1].Top > R.Top) --at;
  SelectionRects.insert(SelectionRects.begin() + std::ptrdiff_t(at), R);
}

void DrawBlendedSelection(THtDocument& Doc, THtCanvas& C) {
  std::vector<rtl::TRectF>& rects = Doc.SelectionRects;
  if (rects.empty()) return;
  // Rectangles that overlap vertically form one row, filled once, so overlapping parts are not
  // blended twice.
  std::vector<rtl::TRectF> rows;
  for (const rtl::TRectF& r : rects) {
    if (!rows.empty() && std::min(rows.back().Bottom, r.Bottom) - std::max(rows.back().Top, r.Top) > 0) {
      rtl::TRectF& row = rows.back();
      row = rtl::TRectF(std::min(row.Left, r.Left), std::min(row.Top, r.Top), std::max(row.Right, r.Right),
                        std::max(row.Bottom, r.Bottom));
    } else {
      rows.push_back(r);
    }
  }
  rects.clear();
  THtBrush* brush = C.GetBrush(SelectionFillColor());
  for (const rtl::TRectF& r : rows) C.FillRectangle(brush, r);
}

}  // namespace qv
