#include "layout/text_element.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/layout_font.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TTextElement, TElement)

TTextElement::TTextElement() { Flags.Include(efText); }

void TTextElement::SetContent(const String& Value) {
  TElement::SetContent(Value);
  FTextDirty = true;
}

bool TTextElement::CalcStyle(TCSSStyleSheet*) {
  TElement* parent = GetParent();
  Depth = parent ? parent->Depth + 1 : 0;
  if (!FStyle) CreateStyle();
  TBaseElementStyle& s = *FStyle;
  ResetStyle(false);
  // Text takes its parent's values; it has no sheet of its own.
  if (parent && parent->FStyle) {
    s.Inherit(*parent->FStyle);
    s.IntFontSize = parent->FStyle->IntFontSize;
  }
  s.FDisplay = (Depth > MaxElementDepth || TagType == htComment || TagType == htDirective) ? dsNone
                                                                                          : dsInline;
  if (rtl::SameText(FTag, u"br")) Flags.Include(efLineBreak);
  Flags.Include(efStyleCalculated);
  Flags.Include(efVisible);
  return true;
}

TWhiteSpace TTextElement::WhiteSpaceMode() {
  TElement* p = GetParent();
  return p && p->FStyle ? p->FStyle->WhiteSpace : (FStyle ? FStyle->WhiteSpace : wsNormal);
}

namespace {
bool IsCollapsibleSpace(Char c) { return c == u' ' || c == u'\r' || c == u'\f' || c == u'\v'; }
// Letters for the hyphen rule: ASCII letters and everything above Latin-1's symbols.
bool IsLetterChar(Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
}  // namespace

void TTextElement::SplitText() {
  Runs.clear();
  if (Flags.Contains(efLineBreak)) {
    Text = u"\n";
    THtTextRun r;
    r.Start = 1;
    r.Count = 1;
    r.Flags = {trfLineBreak, trfBreakAfter};
    Runs.push_back(r);
    return;
  }
  Text = FContent;
  const int32_t n = int32_t(Text.size());
  int32_t i = 0;
  while (i < n) {
    THtTextRun r;
    r.Start = i + 1;
    Char c = Text[size_t(i)];
    if (c == u'\n') {
      r.Count = 1;
      r.Flags = {trfSpace, trfBlank, trfLineBreak, trfBreakAfter};
      ++i;
    } else if (c == u'\t') {
      int32_t j = i;
      while (j < n && Text[size_t(j)] == u'\t') ++j;
      r.Count = j - i;
      r.Flags = {trfSpace, trfBlank, trfTab, trfBreakAfter};
      i = j;
    } else if (IsCollapsibleSpace(c)) {
      int32_t j = i;
      while (j < n && IsCollapsibleSpace(Text[size_t(j)])) ++j;
      r.Count = j - i;
      r.Flags = {trfSpace, trfBlank, trfBreakAfter};
      i = j;
    } else {
      int32_t j = i;
      while (j < n) {
        Char d = Text[size_t(j)];
        if (d == u'\n' || d == u'\t' || IsCollapsibleSpace(d)) break;
        ++j;
        // A hyphen between letters is a break opportunity behind it.
        if (d == u'-' && j < n && j - i > 1 && IsLetterChar(Text[size_t(j)]) &&
            IsLetterChar(Text[size_t(j - 2)]))
          break;
      }
      r.Count = j - i;
      r.Flags = {trfText};
      if (j < n && Text[size_t(j - 1)] == u'-') r.Flags.Include(trfBreakAfter);
      i = j;
    }
    Runs.push_back(r);
  }
  FTextDirty = false;
}

void TTextElement::MeasureRuns() {
  if (!Font) return;
  TTextMeasurer& m = GetTextMeasurer();
  float ls = 0;
  if (TElement* p = GetParent(); p && p->FStyle) {
    TMeasure l = LetterSpacing(*p->FStyle);
    if (!l.GetAuto() && std::isfinite(l.Px())) ls = l.Px();
  }
  for (THtTextRun& r : Runs) {
    if (r.Flags.Contains(trfSpace)) continue;
    if (Font->FSize <= 0 || r.Flags.Contains(trfLineBreak)) {
      r.LogicalWidth = 0;
      continue;
    }
    r.LogicalWidth = m.MeasureString(*Font, Text.data() + (r.Start - 1), r.Count) + ls * float(r.Count);
  }
}

void TTextElement::SizeWhiteSpaceRuns() {
  FirstRunIndex = 0;
  LastRunIndex = int32_t(Runs.size()) - 1;
  if (LastRunIndex < 0) return;
  TWhiteSpace ws = WhiteSpaceMode();
  const bool collapse = ws == wsNormal || ws == wsNowrap || ws == wsPreLine;
  float w = 0;
  if (Font && Font->FSize > 0) {
    w = Font->SpaceWidth;
    if (TElement* p = GetParent(); p && p->FStyle) {
      TMeasure l = LetterSpacing(*p->FStyle), ws2 = WordSpacing(*p->FStyle);
      if (!l.GetAuto() && std::isfinite(l.Px())) w += l.Px();
      if (!ws2.GetAuto() && std::isfinite(ws2.Px())) w += ws2.Px();
    }
  }
  for (int32_t i = FirstRunIndex; i <= LastRunIndex; ++i) {
    THtTextRun& r = Runs[size_t(i)];
    if (!r.Flags.Contains(trfSpace)) continue;
    r.Flags.Exclude(trfHidden);
    if (!Font || Font->FSize <= 0) {
      r.LogicalWidth = 0;
    } else if (r.Flags.Contains(trfLineBreak) && !collapse) {
      r.LogicalWidth = 0;
    } else if (!r.Flags.Contains(trfBlank) || !collapse) {
      r.LogicalWidth = float(r.Count) * w;
    } else if (ws == wsPreLine && r.Flags.Contains(trfLineBreak)) {
      r.LogicalWidth = 0;
    } else {
      r.LogicalWidth = w;
      // The blank runs right behind it collapse into it.
      while (i + 1 <= LastRunIndex && Runs[size_t(i + 1)].Flags.Contains(trfBlank) &&
             !(ws == wsPreLine && Runs[size_t(i + 1)].Flags.Contains(trfLineBreak))) {
        ++i;
        Runs[size_t(i)].LogicalWidth = 0;
        Runs[size_t(i)].Flags.Include(trfHidden);
      }
    }
  }
}

void TTextElement::BuildLineBlocks(TFlow* Flow) {
  int32_t used = 0;
  if (LastRunIndex >= FirstRunIndex && Flow) {
    TWhiteSpace ws = WhiteSpaceMode();
    const bool L = Flags.Contains(efLineBreak);
    for (int32_t i = FirstRunIndex; i <= LastRunIndex; ++i) {
      const THtTextRun& r = Runs[size_t(i)];
      if (r.Flags.Contains(trfHidden) &&
          !(r.Flags.Contains(trfLineBreak) && (ws == wsPre || ws == wsPreWrap)))
        continue;
      THtLineBlock* b = used < LineBlocks.Count() ? LineBlocks.GetBlock(used) : LineBlocks.CreateBlock(this);
      ++used;
      b->Start = r.Start;
      b->Count = r.Count;
      b->LogicalWidth = r.LogicalWidth;
      b->Bidi = r.Bidi;
      b->LogicalHeight = Font ? Font->LineHeight : 0;
      b->Ascent = Font ? Font->Ascent : 0;
      b->VAlign = vaBaseLine;
      b->Left = b->Top = 0;
      b->Line = 0;
      b->NextBlock = b->PreviousBlock = nullptr;
      THtTextRunFlags f = r.Flags;
      switch (ws) {
        case wsNowrap:
          if (L) {
            f = {trfLineBreak, trfText};
            b->LogicalWidth = 1;
          } else {
            f.Exclude(trfBreakBefore);
            f.Exclude(trfBreakAfter);
            f.Exclude(trfLineBreak);
            f.Include(trfText);
          }
          if (f.Contains(trfBlank)) {
            b->Count = 1;
            f.Include(trfCollapsible);
          }
          break;
        case wsPre:
          f.Exclude(trfBreakBefore);
          f.Exclude(trfBreakAfter);
          f.Include(trfText);
          if (f.Contains(trfLineBreak)) b->LogicalWidth = 0;
          break;
        default:
          if (L) {
            f.Include(trfLineBreak);
            f.Include(trfText);
            b->LogicalWidth = 1;
          } else {
            if (ws == wsNormal) f.Exclude(trfLineBreak);
            f.Include(trfText);
          }
          if (f.Contains(trfBlank) && ws != wsPreWrap && !f.Contains(trfLineBreak)) {
            b->Count = 1;
            f.Exclude(trfTab);
            if (!L) f.Include(trfCollapsible);
          }
          if (ws == wsPreWrap && f.Contains(trfLineBreak)) b->LogicalWidth = 1;
          break;
      }
      b->Flags = f;
      Flow->AddBlock(b);
    }
  }
  LineBlocks.Truncate(used);
}

void TTextElement::BeforeCalcLayout() {
  if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
}

void TTextElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  ContentWidth = ContentHeight = 0;
  if (Hidden()) {
    LineBlocks.Clear();
    return;
  }
  if (FTextDirty || Runs.empty() || Flags.Contains(efLineBreak)) SplitText();
  TElement* p = GetParent();
  THtFont* f = p ? p->GetFont() : GetFont();
  Font = f;
  MeasureRuns();
  SizeWhiteSpaceRuns();
  BuildLineBlocks(Flow);
}

String TTextElement::RunText(const THtLineBlock& Run) const {
  if (Run.Flags.Contains(trfLineBreak) || Run.Start < 1) return String();
  size_t s = size_t(Run.Start - 1);
  if (s >= Text.size()) return String();
  String t = Text.substr(s, size_t(std::max(0, Run.Count)));
  if (Run.Flags.Contains(trfCollapsible)) return u" ";
  return t;
}

THtLineBlock* TTextElement::SplitRun(THtLineBlock* Run, float Width) {
  if (!Run || Run->Count < 2 || !Font) return nullptr;
  TTextMeasurer& m = GetTextMeasurer();
  const Char* s = Text.data() + (Run->Start - 1);
  // The longest prefix that fits, found by bisection (widths grow with the prefix).
  int32_t lo = 0, hi = Run->Count - 1;
  while (lo < hi) {
    int32_t mid = (lo + hi + 1) / 2;
    if (m.MeasureString(*Font, s, mid) <= Width + 0.5f)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lo < 1) return nullptr;
  THtLineBlock* nb = LineBlocks.InsertAfter(Run, this);
  nb->Start = Run->Start + lo;
  nb->Count = Run->Count - lo;
  nb->Flags = Run->Flags;
  nb->LogicalHeight = Run->LogicalHeight;
  nb->Ascent = Run->Ascent;
  nb->VAlign = Run->VAlign;
  nb->Bidi = Run->Bidi;
  nb->LogicalWidth = m.MeasureString(*Font, s + lo, nb->Count);
  Run->Count = lo;
  Run->LogicalWidth = m.MeasureString(*Font, s, lo);
  Run->Flags.Include(trfBreakAfter);
  // Chain the new block behind Run.
  nb->NextBlock = Run->NextBlock;
  nb->PreviousBlock = Run;
  if (Run->NextBlock) Run->NextBlock->PreviousBlock = nb;
  Run->NextBlock = nb;
  return nb;
}

float TTextElement::MinContentWidth() {
  float w = 0;
  for (const THtTextRun& r : Runs)
    if (!r.Flags.Contains(trfSpace)) w = std::max(w, r.LogicalWidth);
  return w;
}

float TTextElement::MaxContentWidth() {
  float w = 0;
  for (const THtTextRun& r : Runs)
    if (!r.Flags.Contains(trfHidden)) w += r.LogicalWidth;
  return w;
}

}  // namespace qv
