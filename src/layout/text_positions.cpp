// Character positions of text elements: between characters and runs, points and characters,
// visible characters (those of runs that show) and characters of the text; the word, paragraph
// and selected-range operations of a text element.
#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/flow.h"
#include "layout/hit_test.h"
#include "layout/run_chain.h"
#include "layout/selection.h"
#include "layout/text_element.h"
#include "layout/writing_mode.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// Lengths are capped at 2^30, so the cast to int32_t and sums such as Len + 1 cannot overflow.
int32_t Len(const String& S) { return int32_t(std::min<size_t>(S.size(), size_t(1) << 30)); }

bool HighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
// Only U+064B to U+0653 count as marks here; NearestSpace keeps the caret from landing in front of
// one.
bool ArabicMark(Char C) { return C >= 0x064B && C <= 0x0653; }

}  // namespace

// ---- Runs and characters -------------------------------------------------------------------

bool TTextElement::Empty() {
  if (LineBlocks.Count() == 0) return true;
  if (Flags.Contains(efLineBreak)) return false;
  // The other white space modes may keep blanks, so even blank text with runs is not empty there.
  const TWhiteSpace ws = WhiteSpaceMode();
  if (ws != wsNormal && ws != wsNowrap) return false;
  for (Char c : FContent)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') return false;
  // Blank text beside a block (or at the edge of a block's content) shows nothing.
  auto blockSide = [this](TElement* N) {
    // With no neighbour the text stands at the edge of its parent's content, which counts as a
    // block side unless the parent is inline.
    if (!N) {
      TElement* p = GetParent();
      return !p || p->DisplayOf() != dsInline;
    }
    if (N->IsText()) return false;
    const TDisplayStyle d = N->DisplayOf();
    return d != dsInline && d != dsInlineBlock && d != dsInlineFlex && d != dsInlineTable && d != dsNone;
  };
  // One block side is enough; blank text between two inline neighbours still separates them and is
  // not empty.
  return blockSide(Previous()) || blockSide(Next());
}

int32_t TTextElement::FirstChar() {
  // The first run counts even when it is hidden. Positions are 1-based, so 0 means there is no
  // character.
  if (LineBlocks.Count() > 0) return LineBlocks.GetBlock(0)->Start;
  // Text a picture draws spans all its characters.
  return TextFlags.Contains(tfPictureText) && !FContent.empty() ? 1 : 0;
}

int32_t TTextElement::FirstVisibleChar() {
  for (int32_t i = 0; i < LineBlocks.Count(); ++i)
    if (!LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) return LineBlocks.GetBlock(i)->Start;
  return 0;
}

int32_t TTextElement::LastVisibleChar() {
  // The test sees i before the decrement and the body after it, so the walk goes from Count - 1
  // down to 0 and does nothing for an empty list.
  for (int32_t i = LineBlocks.Count(); i-- > 0;)
    if (!LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) return RunLastChar(LineBlocks.GetBlock(i));
  return 0;
}

THtLineBlock* TTextElement::CharBlock(int32_t ACharIndex) {
  // Unlike CharBlockIndex, this may return a hidden run; it returns null only when there are no
  // runs.
  const int32_t n = LineBlocks.Count();
  if (n == 0) return nullptr;
  // The runs are in text order: the last one starting at or before the index.
  int32_t lo = 0, hi = n - 1;
  // An index before the first run gets that run. Past this test, block lo starts at or before the
  // index, which the bisection keeps true.
  if (LineBlocks.GetBlock(0)->Start > ACharIndex) return LineBlocks.GetBlock(0);
  while (lo < hi) {
    // The middle is rounded up because lo = mid must make progress: with lo 3 and hi 4, rounding
    // down would give 3 again and never end.
    int32_t mid = (lo + hi + 1) / 2;
    if (LineBlocks.GetBlock(mid)->Start <= ACharIndex)
      lo = mid;
    else
      hi = mid - 1;
  }
  return LineBlocks.GetBlock(lo);
}

int32_t TTextElement::CharBlockIndex(int32_t N) {
  // The result is also 0 when no shown run starts at or before N or when there are no runs, so
  // callers must check the run count before using it.
  int32_t r = 0;
  for (int32_t i = 0; i < LineBlocks.Count() && LineBlocks.GetBlock(i)->Start <= N; ++i)
    if (!LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) r = i;
  return r;
}

int32_t TTextElement::VisibleCharIndex(int32_t ACharIndex) {
  const int32_t n = LineBlocks.Count();
  if (n == 0) return 0;
  // Counts the characters of the shown runs before the index. With runs at 1 (3 characters) and 6
  // (4 characters), index 7 gives 3 + 7 - 6 + 1 = 5, index 5 in the gap gives 3, and index 10
  // gives 7 + 1 = 8.
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    if (b->Flags.Contains(trfHidden)) continue;
    // A character of collapsed white space before the run falls on the run's start.
    if (ACharIndex < b->Start + b->Count) return count + std::max(0, ACharIndex - b->Start + 1);
    count += b->Count;
  }
  return count + 1;
}

int32_t TTextElement::CharIndex(int32_t AVisibleIndex) {
  const int32_t n = LineBlocks.Count();
  if (n == 0) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    if (b->Flags.Contains(trfHidden)) continue;
    // The reverse of VisibleCharIndex: with runs at 1 (3 characters) and 6 (4 characters), visible
    // index 5 gives 6 - 1 + 5 - 3 = 7.
    if (AVisibleIndex <= count + b->Count) return b->Start - 1 + AVisibleIndex - count;
    count += b->Count;
  }
  // An index beyond the shown characters gives the position after the whole text, even if the text
  // ends in hidden or collapsed characters.
  return Len(Text) + 1;
}

int32_t TTextElement::VisibleToCharIndex(int32_t VisibleIndex) {
  // Works like CharIndex, but takes each run's length from RunVisibleLength instead of Count, and
  // an index past the end gives the position after the last shown character.
  int32_t sum = 0;
  for (int32_t i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    const int32_t before = sum;
    sum += RunVisibleLength(b);
    if (sum >= VisibleIndex) return VisibleIndex - before + b->Start - 1;
  }
  return LastVisibleChar() + 1;
}

int32_t TTextElement::AbsoluteCharPosition(int32_t ACharIndex) {
  // The sum is kept in 64 bits and clamped at the end, so a large line position cannot wrap
  // around.
  int64_t r = AbsoluteLinePosition();
  for (int32_t i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    // The last run takes whatever index is left, so an index past its end still yields a position
    // that far beyond its start.
    if (ACharIndex < b->Start + b->Count || i + 1 == LineBlocks.Count()) {
      r += ACharIndex - b->Start;
      break;
    }
    r += RunVisibleLength(b);
  }
  return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

String TTextElement::VisibleText() {
  // The characters of the runs that show, taken in spans: runs that follow each other without
  // a gap are one span.
  const String& c = FContent;
  const int32_t n = LineBlocks.Count();
  // Text a picture draws shows whole.
  if (n == 0 && TextFlags.Contains(tfPictureText)) return c;
  // A single shown run that covers the whole content needs no assembling.
  if (n == 1 && !LineBlocks.GetBlock(0)->Flags.Contains(trfHidden) && LineBlocks.GetBlock(0)->Start == 1 &&
      size_t(LineBlocks.GetBlock(0)->Count) == c.size())
    return c;
  String r;
  // The pending span is a half-open, 0-based range of the content; equal ends mean that nothing is
  // pending.
  size_t spanStart = 0, spanEnd = 0;
  auto flush = [&]() {
    if (spanEnd > spanStart) r.append(c, spanStart, spanEnd - spanStart);
    spanStart = spanEnd = 0;
  };
  for (int32_t i = 0; i < n; ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    if (b->Flags.Contains(trfHidden) || b->Start < 1 || b->Count <= 0) continue;
    const size_t s = size_t(b->Start - 1);
    if (s >= c.size()) continue;
    // A run that reaches past the content is cut at its end.
    const size_t e = std::min(c.size(), s + size_t(b->Count));
    if (spanEnd > spanStart && s == spanEnd) {
      spanEnd = e;
    } else {
      flush();
      spanStart = s;
      spanEnd = e;
    }
  }
  // The last span has no successor to flush it, so it is appended here.
  flush();
  return r;
}

int32_t TTextElement::VisibleLength() {
  // Sums the run counts as they stand: unlike VisibleText it does not cut them to the content, and
  // text drawn by a picture gives 0.
  int32_t n = 0;
  for (int32_t i = 0; i < LineBlocks.Count(); ++i)
    if (!LineBlocks.GetBlock(i)->Flags.Contains(trfHidden)) n += LineBlocks.GetBlock(i)->Count;
  return n;
}

// ---- Points and characters -----------------------------------------------------------------

rtl::TPointF TTextElement::CharPoint(int32_t CharIndex, bool AfterPrevious) {
  const int32_t n = LineBlocks.Count();
  if (n == 0 && TextFlags.Contains(tfPictureText)) {
    // The picture that draws the text knows where its characters stand.
    rtl::TPointF p;
    // The nearest replaced ancestor able to answer wins; if none is, the element's own corner is
    // returned below.
    for (TElement* a = GetParent(); a; a = a->GetParent())
      if (a->IsReplacedElement() && a->ContentCharPoint(this, CharIndex, p)) return p;
  }
  if (n == 0) return rtl::TPointF(GetRealLeft() + OuterRect.Left, GetRealTop() + OuterRect.Top);
  // The upper limit is applied last, so an index can end up before the first run when that run
  // starts beyond the text; idx then stays -1 and the inner corner is used.
  CharIndex = std::min(std::max(CharIndex, LineBlocks.GetBlock(0)->Start), Len(Text) + 1);
  // The last run starting at or before the index, and the first run of its line.
  int32_t idx = -1, lineFirst = 0;
  for (int32_t i = 0; i < n && LineBlocks.GetBlock(i)->Start <= CharIndex; ++i) {
    // A change of Line marks the first run of a new line, from which the text before the caret is
    // measured later.
    if (idx < 0 || LineBlocks.GetBlock(i)->Line != LineBlocks.GetBlock(lineFirst)->Line) lineFirst = i;
    idx = i;
  }
  while (idx > 0 && LineBlocks.GetBlock(idx)->Flags.Contains(trfHidden)) --idx;
  const float ox = GetRealLeft(), oy = GetRealTop();
  if (idx < 0) {
    rtl::TRectF in = InnerRect();
    return rtl::TPointF(ox + in.Left, oy + in.Top);
  }
  // Stepping back over hidden runs can land on an earlier line, before lineFirst; the minimum
  // keeps the range lineFirst..idx valid.
  lineFirst = std::min(lineFirst, idx);
  THtLineBlock* run = LineBlocks.GetBlock(idx);
  const THtCanvasClass* m = Measurer();
  THtTextStyle ts = MeasureStyle();
  auto width = [&](int32_t First, int32_t Count) {
    if (!Font || Count <= 0) return 0.0f;
    float w = m->MeasureString(Text, Font, ts, 1, First, Count);
    return std::isfinite(w) ? w : 0.0f;
  };
  const bool rtl = run->Bidi == bdRTL || run->Flags.Contains(trfRTL);
  // Along a run of vertical text is down the page: the position along the line is a y, and the
  // caret stands at the run's left edge across its column.
  // Text that runs up the page (sideways-lr) is measured from the run's bottom, in negated ys.
  auto along = [](const THtLineBlock* B) {
    // Negating lets the rest of the method add widths in one direction for all text. An upward run
    // with Top 100 and LogicalWidth 40 starts at -140; 10 further along is -130, which at() turns
    // back into y 130, higher up the page.
    return RunsUpward(B) ? -(B->Top + B->LogicalWidth) : B->Turned ? B->Top : B->Left;
  };
  auto at = [&](const THtLineBlock* B, float A) {
    if (RunsUpward(B)) return rtl::TPointF(ox + B->Left, oy - A);
    return B->Turned ? rtl::TPointF(ox + B->Left, oy + A) : rtl::TPointF(ox + A, oy + B->Top);
  };
  // The start of a run is also the end of the one before it, which may be on the previous line.
  // AfterPrevious picks that end, normally the far edge of the previous run; a width is measured
  // only if that run's range also covers the index.
  if (AfterPrevious && CharIndex == run->Start && idx > 0 && run->Count > 0) {
    THtLineBlock* p = LineBlocks.GetBlock(idx - 1);
    float x = along(p) + std::max(0.0f, p->LogicalWidth);
    if (CharIndex < p->Start + p->Count) x = along(p) + width(p->Start, CharIndex - p->Start);
    return at(p, x);
  }
  const bool inside = CharIndex < run->Start + run->Count;
  TElement* parent = GetParent();
  const bool justify = parent && parent->FStyle && TextAlign(*parent->FStyle) == thJustify;
  // Behind the last character, or on a line break, there is nothing to measure: the caret goes to
  // the run's end, which is its left edge in right-to-left text.
  if (!inside || run->Flags.Contains(trfLineBreak)) {
    float x = rtl ? along(run) : along(run) + std::max(0.0f, run->LogicalWidth);
    return at(run, x);
  }
  // Runs of a justified line have places of their own that one measured string would not
  // reproduce, so the offset is taken from this run's edge.
  if (justify) return at(run, along(run) + width(run->Start, CharIndex - run->Start));
  // The width of the line's text before the character, measured as one string so that
  // shaping across the runs counts.
  String prefix;
  for (int32_t i = lineFirst; i < idx; ++i) prefix += RunText(*LineBlocks.GetBlock(i));
  // Start is 1-based, hence the - 1. The character at CharIndex itself is left out, because the
  // caret stands before it.
  prefix += Text.substr(size_t(run->Start - 1), size_t(CharIndex - run->Start));
  float w = 0;
  if (Font && !prefix.empty()) {
    w = m->MeasureString(prefix, Font, ts, 1, 1, Len(prefix));
    if (!std::isfinite(w)) w = 0;
  }
  THtLineBlock* first = LineBlocks.GetBlock(lineFirst);
  float x = rtl ? along(first) + std::max(0.0f, first->LogicalWidth) - w : along(first) + w;
  return at(first, x);
}

int32_t TTextElement::CharAtPoint(int32_t X, int32_t Y) {
  // The point is moved into the element's own coordinates, in which the run rectangles are given.
  // The result is 0 if no run holds it.
  const float px = float(X) - GetRealLeft(), py = float(Y) - GetRealTop();
  for (int32_t i = 0; i < LineBlocks.Count(); ++i) {
    const THtLineBlock* b = LineBlocks.GetBlock(i);
    rtl::TRectF r = b->R();
    if (!RectHolds(r, px, py)) continue;
    // Vertical text runs down the page.
    const float x = RunsUpward(b) ? std::round(r.Bottom) - py : b->Turned ? py - std::round(r.Top) : px - std::round(r.Left);
    // The first n from 1 at which the rounded width of n characters reaches the point; the
    // widths grow with n, so the search bisects.
    const int32_t maxN = std::max(1, Len(Text) - b->Start + 1);
    const THtCanvasClass* m = Measurer();
    THtTextStyle ts = MeasureStyle();
    auto reaches = [&](int32_t k) {
      float w = Font ? m->MeasureString(Text, Font, ts, 1, b->Start, k) : 0;
      // A width that is not finite counts as reaching the point, so the search moves to shorter
      // prefixes.
      return !std::isfinite(w) || std::round(w) >= x;
    };
    // hi is accepted without being tested, so a point beyond all widths gives the last candidate.
    // With rounded widths 8, 16, 24, x = 10 and a run starting at 5, the search ends at 2 and the
    // result is 5 + 2 - 1 = 6.
    int32_t lo = 1, hi = maxN;
    while (lo < hi) {
      int32_t mid = lo + (hi - lo) / 2;
      if (reaches(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return b->Start + lo - 1;
  }
  return 0;
}

int32_t TTextElement::NearestSpace(float X, float Y, THtLineBlock* LB) {
  // The result is a caret position: the index of the character the caret stands before, or Start +
  // Count behind the run's last one. 0 stands for no run.
  if (!LB) return 0;
  const bool vertical = LB->Turned, upward = RunsUpward(LB);
  // Upward text is measured from the run's bottom, in negated ys.
  const float p = upward ? GetRealTop() - Y : vertical ? Y - GetRealTop() : X - GetRealLeft();
  const float r0 = upward ? -(LB->Top + LB->LogicalWidth) : vertical ? LB->Top : LB->Left;
  const float minW = Font ? Font->MinCharWidth : 0;
  const bool rtl = LB->Bidi == bdRTL || LB->Flags.Contains(trfRTL);
  const int32_t start = LB->Start, end = LB->Start + std::max(0, LB->Count);
  int32_t result;
  // Points near or beyond an edge snap to it without measuring: within half of the smallest
  // character width at the near edge, a third at the far one. Right-to-left runs swap the two
  // results.
  if (p <= r0 + minW / 2) {
    result = rtl ? end : start;
  } else if (p >= r0 + LB->LogicalWidth - minW / 3) {
    result = rtl ? start : end;
  } else {
    // The distance is taken from the edge where reading starts, so the prefix widths below fit
    // both directions.
    const float d = rtl ? r0 + LB->LogicalWidth - p : p - r0;
    const THtCanvasClass* m = Measurer();
    THtTextStyle ts = MeasureStyle();
    const int32_t count = std::min(LB->Count, std::max(0, Len(Text) - start + 1));
    auto width = [&](int32_t k) {
      if (k <= 0 || !Font) return 0.0f;
      float w = m->MeasureString(Text, Font, ts, 1, start, k);
      return std::isfinite(w) ? w : 0.0f;
    };
    // Two neighbouring boundaries around the point, by bisection over the prefix widths.
    int32_t lo = 0, hi = count;
    float wlo = 0, whi = width(count);
    while (hi - lo > 1) {
      int32_t mid = lo + (hi - lo) / 2;
      float w = width(mid);
      if (w <= d) {
        lo = mid;
        wlo = w;
      } else {
        hi = mid;
        whi = w;
      }
    }
    const int32_t off = (d - wlo < whi - d) ? lo : hi;
    result = start + off;
  }
  // Never inside a surrogate pair, never between a letter and the combining marks after it.
  if (result >= 2) {
    // The character before the caret is Text[result - 2] and the one after it Text[result - 1];
    // the bounds on result keep both indexes valid. The caret only moves forward, at most to Len +
    // 1.
    const int32_t len = Len(Text);
    while (result <= len && (HighSurrogate(Text[size_t(result - 2)]) || ArabicMark(Text[size_t(result - 1)]))) ++result;
  }
  return result;
}

// ---- Lines and neighbours ------------------------------------------------------------------

bool TTextElement::IsLineStart() {
  // Inline elements that are not text are passed over on the way back, as they only wrap content;
  // the first visible element of another kind decides.
  TElement* e = PreviousElement();
  for (; e; e = e->PreviousElement())
    if (e->Visible() && (e->DisplayOf() != dsInline || e->IsText())) break;
  if (!e || e->Container != Container || e->IsLineBreak()) return true;
  // Within one container, the text starts a line if what precedes it ended on an earlier one.
  return e->EndLine() < StartLine();
}

bool TTextElement::IsLineEnd() {
  TElement* e = NextElement();
  // Unlike IsLineStart, this stops at the first visible element of whatever kind, inline wrappers
  // included.
  for (; e; e = e->NextElement())
    if (e->Visible()) break;
  if (!e || e->Container != Container || e->IsLineBreak()) return true;
  return e->StartLine() > EndLine();
}

bool TTextElement::IsNext(TTextElement* TE) {
  if (!TE) return false;
  for (TElement* e = TE->NextElement(); e; e = e->NextElement()) {
    // Identity is tested before visibility, so this element is found even when it does not show.
    // Text without runs and inline elements in between do not separate the two.
    if (e == this) return true;
    if (!e->Visible()) continue;
    if (e->IsText()) {
      if (e->LineBlocks.Count() > 0) return false;
    } else if (e->DisplayOf() != dsInline) {
      return false;
    }
  }
  return true;
}

TTextElement* TTextElement::NextTextElement() {
  for (TElement* e = NextElement(); e; e = e->NextElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

TTextElement* TTextElement::PreviousTextElement() {
  for (TElement* e = PreviousElement(); e; e = e->PreviousElement())
    if (e->IsText() && e->Visible()) return static_cast<TTextElement*>(e);
  return nullptr;
}

// ---- Selection -----------------------------------------------------------------------------

void TTextElement::GetSelectionRange() {
  TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
  if (!sel || !sel->InSelection(this)) {
    // SelStart and SelEnd keep their old values here, so they may be read only while tfInSelection
    // is set.
    TextFlags.Exclude(tfInSelection);
    return;
  }
  TextFlags.Include(tfInSelection);
  // The range is 1-based and inclusive. It begins as the whole text, which is right for an element
  // between the two ends, and is narrowed only in the elements that hold an end.
  SelStart = 1;
  SelEnd = Len(Text);
  if (!sel->Inverted()) {
    if (this == sel->StartElement()) SelStart = sel->StartPos;
    // EndPos is a caret position, one past the last selected character: StartPos 3 and EndPos 7
    // select 3..6. If both are equal, SelEnd falls below SelStart and the range is empty.
    if (this == sel->EndElement()) SelEnd = sel->EndPos - 1;
  } else {
    // In an inverted selection the start element holds the later end, so the roles swap: StartPos
    // 7 and EndPos 3 again give 3..6.
    if (this == sel->StartElement()) SelEnd = sel->StartPos - 1;
    if (this == sel->EndElement()) SelStart = sel->EndPos;
  }
}

void TTextElement::SelectWordAt(int32_t CharPos) {
  if (LineBlocks.Count() == 0) return;
  // std::clamp needs ordered bounds, which the inner maximum ensures if LastChar is below
  // FirstChar.
  CharPos = std::clamp(CharPos, FirstChar(), std::max(FirstChar(), LastChar()));
  if (CharPos > 0) RunSelectWordAt(LineBlocks.GetBlock(CharBlockIndex(CharPos)), CharPos, true, true);
}

String TTextElement::GetWordAt(int32_t CharPos) {
  THtWord w;
  if (!RunGetWord(CharBlock(CharPos), w)) return String();
  return w.Text();
}

void TTextElement::ReplaceWordAt(int32_t CharPos, const String& NewWord) {
  if (!Document) return;
  // The replacement goes through the document's selection and clears it afterwards, so whatever
  // the user had selected is lost.
  SelectWordAt(CharPos);
  Document->Selection->SetText(NewWord);
  Document->Selection->Clear();
}

void TTextElement::SelectPara() {
  if (!Document) return;
  auto* para = AsElement(UpTo({u"td", u"th", u"p", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"pre", u"dd", u"dt",
                               u"blockquote"}));
  if (!para) return;
  TElement* first = para->NextLineElement();
  // If the paragraph has no line elements of its own, the next one lies outside it and the
  // selection is left alone.
  if (!first || !first->HasAsParent(para)) return;
  TElement* last = first;
  for (TElement* e = first->NextLineElement(); e && e->HasAsParent(para); e = e->NextLineElement()) last = e;
  TDocSelection& sel = *Document->Selection;
  sel.StartPos = 1;
  sel.SetStartElement(first);
  // The end is a caret position, so one past the last character takes in the whole text.
  sel.EndPos = last->IsText() ? last->LastChar() + 1 : 1;
  sel.SetEndElement(last);
}

// ---- Editing -------------------------------------------------------------------------------

void TTextElement::SetAndPrepareContent(const String& S) {
  TWhiteSpace ws = WhiteSpaceMode();
  String s = S;
  // Modes that preserve blanks store the string as it is. Elsewhere, blanks at the edges and in
  // pairs would collapse, so some become no-break spaces (U+00A0).
  if (ws != wsPre && ws != wsPreWrap && !s.empty()) {
    auto blank = [](Char c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    auto blockNeighbour = [](THtLineBlock* B, bool Back) {
      for (THtLineBlock* b = B; b; b = Back ? b->PreviousBlock : b->NextBlock) {
        // Blank, hidden and marker runs do not decide what the neighbour is; running out of runs
        // counts as a block edge.
        if (b->Flags.Contains(trfBlank) || b->Flags.Contains(trfHidden) || RunIsMarker(b)) continue;
        return b->Flags.Contains(trfBlock);
      }
      return true;
    };
    THtLineBlock* f = FirstRun();
    THtLineBlock* l = LastRun();
    const bool leftBlock = !f || blockNeighbour(f->PreviousBlock, true);
    const bool rightBlock = !l || blockNeighbour(l->NextBlock, false);
    // A leading blank would vanish at a block edge and also at the start of a line; the trailing
    // one is tested against the block edge only.
    if (blank(s.front()) && (leftBlock || IsLineStart())) s.front() = 0x00A0;
    if (blank(s.back()) && rightBlock) s.back() = 0x00A0;
    // A lone no-break space between two other characters becomes an ordinary blank, so the line
    // can break there again. The first and last characters are left out, which preserves the edges
    // just set.
    for (size_t i = 1; i + 1 < s.size(); ++i)
      if (s[i] == 0x00A0 && !blank(s[i - 1]) && s[i - 1] != 0x00A0 && !blank(s[i + 1]) && s[i + 1] != 0x00A0)
        s[i] = u' ';
    // Every pair of blanks becomes a no-break space and a blank.
    for (size_t i = 0; i + 1 < s.size(); ++i)
      if (s[i] == u' ' && s[i + 1] == u' ') s[i] = 0x00A0;
  }
  SetContent(s);
  // Text is taken from the stored content, not from s, so the two agree after SetContent.
  Text = FContent;
  // The container's earlier spelling check no longer covers the new content.
  if (Container) Container->Flags.Exclude(efSpellChecked);
}

// ---- Selected text -------------------------------------------------------------------------

String TTextElement::SelectedText() {
  // The range is refreshed first, because the stored one may predate the current selection.
  if (Document && Document->EnableSelection) GetSelectionRange();
  if (!TextFlags.Contains(tfInSelection)) return String();
  TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
  return PlainSelectedText(sel && sel->FullSelected(this));
}

String TTextElement::PlainSelectedText(bool Whole) {
  String r;
  if (Whole) {
    // A whole selection yields only characters of runs that show, while a partial one is cut
    // straight from Text.
    r = VisibleText();
  } else {
    // Cutting the range to the text makes substr valid: SelStart 3 and SelEnd 6 take 4 characters
    // from offset 2.
    const int32_t s = std::max(1, SelStart), e = std::min(SelEnd, Len(Text));
    if (e >= s) r = Text.substr(size_t(s - 1), size_t(e - s + 1));
  }
  // Plain text gets ordinary blanks for no-break spaces, including those SetAndPrepareContent put
  // in. Line ends become blanks one for one, and only in normal mode, where they show as spaces.
  const bool normal = WhiteSpaceMode() == wsNormal;
  for (Char& c : r) {
    if (c == 0x00A0) c = u' ';
    else if (normal && (c == u'\r' || c == u'\n')) c = u' ';
  }
  return r;
}

String TTextElement::SelectedHTMLText() {
  if (Document && Document->EnableSelection) GetSelectionRange();
  if (!TextFlags.Contains(tfInSelection)) return String();
  TDocSelection* sel = Document ? Document->Selection.get() : nullptr;
  // A full selection returns the content unchanged, including collapsed characters and no-break
  // spaces that PlainSelectedText would drop or replace.
  if (sel && sel->FullSelected(this)) return FContent;
  const int32_t s = std::max(1, SelStart), e = std::min(SelEnd, Len(Text));
  return e >= s ? Text.substr(size_t(s - 1), size_t(e - s + 1)) : String();
}

}  // namespace qv
