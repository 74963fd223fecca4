/*
 * Turns the content of a text node or a "br" into line blocks for the flow of its container.
 * CalcBoxes runs the steps in a fixed order: SplitText cuts Text into Runs, MeasureRuns gives
 * widths to the pieces that are not space, SizeWhiteSpaceRuns sizes or hides the spaces, and
 * BuildLineBlocks copies the pieces into LineBlocks and adds them to the flow. Pieces and blocks
 * point into Text by a 1-based start and a count, so both depend on the Text they were cut from.
 * SplitRun and SplitRunAt cut finished blocks and leave Runs as they were.
 */
#include "layout/text_element.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_style.h"
#include "layout/flow.h"
#include "layout/inline_alignment.h"
#include "layout/layout_font.h"

namespace qv {

QV_DEFINE_NODE_CLASS(TTextElement, TElement)

TTextElement::TTextElement() : TElement(TNoOwnStyle{}) { Flags.Include(efText); }

void TTextElement::ShareParentStyle() {
  TElement* parent = GetParent();
  FStyle.Share(parent ? parent->FStyle.get() : nullptr);
}

void TTextElement::SetContent(const String& Value) {
  TElement::SetContent(Value);
  // Runs is not rebuilt here: the flag makes the next CalcBoxes split again.
  FTextDirty = true;
  TakeTemplate(Value);
}

bool TTextElement::CalcStyle(TCSSStyleSheet*) {
  TElement* parent = GetParent();
  Depth = parent ? parent->Depth + 1 : 0;
  // Text reads its parent's computed values; it has no sheet of its own.
  ShareParentStyle();
  // SplitText and BuildLineBlocks know a "br" by this flag alone, so the style pass has to come
  // before CalcBoxes.
  if (rtl::SameText(FTag, u"br")) Flags.Include(efLineBreak);
  Flags.Include(efStyleCalculated);
  Flags.Include(efVisible);
  return true;
}

TWhiteSpace TTextElement::WhiteSpaceMode() {
  TElement* p = GetParent();
  return p && p->FStyle ? p->FStyle->WhiteSpace : (FStyle ? FStyle->WhiteSpace : wsNormal);
}

const THtCanvasClass* TTextElement::Measurer() const {
  return Document && Document->CanvasClass ? Document->CanvasClass : DefaultLayoutCanvasClass();
}

// Auto or non-finite spacing leaves the default of the text style in place; other values are held
// within a million pixels either way.
THtTextStyle TTextElement::MeasureStyle() {
  THtTextStyle ts;
  if (TElement* p = GetParent(); p && p->FStyle) {
    TMeasure l = LetterSpacing(*p->FStyle), w = WordSpacing(*p->FStyle);
    if (!l.GetAuto() && std::isfinite(l.Px())) ts.LetterSpacing = std::clamp(l.Px(), -1e6f, 1e6f);
    if (!w.GetAuto() && std::isfinite(w.Px())) ts.WordSpacing = std::clamp(w.Px(), -1e6f, 1e6f);
  }
  return ts;
}

namespace {
// A case mapping that changed the length (ß to SS) is not taken: runs index the content.
String SameLength(String Mapped, const String& Original) {
  return Mapped.size() == Original.size() ? Mapped : Original;
}
}  // namespace

void TTextElement::SplitText() {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<TPiece>().swap(Runs);
  FPieceStarts.reset();
  if (Flags.Contains(efLineBreak)) {
    Text.Edit().assign(1, u'\n');
    TPiece& r = Runs.emplace_back();
    r.Count = 1;
    r.Flags = {trfLineBreak, trfBreakAfter};
  } else {
    Text = FContent;
    // text-transform of the element the text sits in; the length stays, so character
    // positions still index the content.
    TElement* p = GetParent();
    switch (p && p->FStyle ? TextTransform(*p->FStyle) : cttNone) {
      case cttUpperCase: Text = SameLength(rtl::UpperCase(Text), Text); break;
      case cttLowerCase: Text = SameLength(rtl::LowerCase(Text), Text); break;
      case cttCapitalize: {
        bool start = true;
        for (Char& c : Text.Edit()) {
          // A character counts as a letter when its two case forms differ. Digits and apostrophes
          // carry a word on, so "don't" becomes "Don't" and "3rd" stays as it is.
          bool letter = rtl::UpperCase(StringView(&c, 1)) != rtl::LowerCase(StringView(&c, 1));
          if (start && letter) {
            String u = rtl::UpperCase(StringView(&c, 1));
            if (u.size() == 1) c = u[0];
          }
          start = !(letter || (c >= u'0' && c <= u'9') || c == u'\'' || c == 0x2019);
        }
        break;
      }
      default: break;
    }
    THtTextRuns split;
    Measurer()->SplitString(Text, split, THtTextRun::ClassRef());
    Runs.resize(size_t(split.Count()));
    int32_t next = 1;
    for (int32_t i = 0; i < split.Count(); ++i) {
      const THtTextRun& r = *split.GetRun(i);
      Runs[size_t(i)] = {r.Count, r.LogicalWidth, r.Flags, r.Bidi};
      if (r.Start != next && !FPieceStarts) {
        // Not one after the other: every piece keeps its start.
        FPieceStarts = std::make_unique<std::vector<int32_t>>(size_t(split.Count()));
        // Pieces before i followed each other, so their starts were not kept and are filled in
        // now. With a first piece at 1 of 3 characters and a second at 5, next is 4, and the list
        // becomes 1, 5.
        for (int32_t k = 0; k < i; ++k) (*FPieceStarts)[size_t(k)] = split.GetRun(k)->Start;
      }
      if (FPieceStarts) (*FPieceStarts)[size_t(i)] = r.Start;
      next = r.Start + r.Count;
    }
  }
  FTextDirty = false;
}

void TTextElement::MeasureRuns() {
  if (!Font) return;
  const THtCanvasClass* m = Measurer();
  THtTextStyle ts = MeasureStyle();
  int32_t next = 1;
  for (int32_t i = 0; i < int32_t(Runs.size()); ++i) {
    TPiece& r = Runs[size_t(i)];
    const int32_t start = PieceStart(size_t(i), next);
    // This comes before the skips below, since a skipped piece still takes up characters: counts
    // 3, 1, 4 give the starts 1, 4, 5.
    next = start + r.Count;
    if (r.Flags.Contains(trfSpace)) continue;
    if (Font->Height() <= 0 || r.Flags.Contains(trfLineBreak)) {
      r.LogicalWidth = 0;
      continue;
    }
    r.LogicalWidth = m->MeasureString(Text, Font, ts, 1, start, r.Count);
    if (!std::isfinite(r.LogicalWidth)) r.LogicalWidth = 0;
  }
}

// Works on the pieces of this text only. With a space of 4 px, letter spacing 1 and word spacing
// 2, w is 7: a blank piece of three characters is 21 px wide under wsPre and 7 px under wsNormal.
void TTextElement::SizeWhiteSpaceRuns() {
  FirstRunIndex = 0;
  LastRunIndex = int32_t(Runs.size()) - 1;
  if (LastRunIndex < 0) return;
  TWhiteSpace ws = WhiteSpaceMode();
  const bool collapse = ws == wsNormal || ws == wsNowrap || ws == wsPreLine;
  float w = 0;
  if (Font && Font->Height() > 0) {
    THtTextStyle ts = MeasureStyle();
    w = Font->SpaceWidth + ts.LetterSpacing + ts.WordSpacing;
  }
  for (int32_t i = FirstRunIndex; i <= LastRunIndex; ++i) {
    TPiece& r = Runs[size_t(i)];
    if (!r.Flags.Contains(trfSpace)) continue;
    // The same pieces come through here at every layout without a new split, so a mark left under
    // another white-space value has to go first.
    r.Flags.Exclude(trfHidden);
    if (!Font || Font->Height() <= 0) {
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
        // Moving i along keeps the outer loop away from the hidden pieces, where it would take
        // trfHidden off again.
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
    // Text takes the vertical alignment of the inline element it sits in.
    TElement* p = GetParent();
    const TVAlign valign =
        p && p->FStyle && p->DisplayOf() == dsInline ? InlineVerticalAlign(p) : vaBaseLine;
    // The runs this text is about to add, in one allocation.
    int32_t shown = 0;
    // Counts with the same test that the loop below uses to skip pieces; the two have to change
    // together.
    for (int32_t i = FirstRunIndex; i <= LastRunIndex; ++i) {
      const THtTextRunFlags& f = Runs[size_t(i)].Flags;
      if (!f.Contains(trfHidden) || (f.Contains(trfLineBreak) && (ws == wsPre || ws == wsPreWrap))) ++shown;
    }
    LineBlocks.Reserve(shown - LineBlocks.Count());
    int32_t next = 1;
    for (int32_t i = 0; i < FirstRunIndex; ++i) next = PieceStart(size_t(i), next) + Runs[size_t(i)].Count;
    for (int32_t i = FirstRunIndex; i <= LastRunIndex; ++i) {
      const TPiece& r = Runs[size_t(i)];
      const int32_t start = PieceStart(size_t(i), next);
      // Uses the piece's own count, not the block's, which may be cut to 1 below; the following
      // starts stay right.
      next = start + r.Count;
      if (r.Flags.Contains(trfHidden) &&
          !(r.Flags.Contains(trfLineBreak) && (ws == wsPre || ws == wsPreWrap)))
        continue;
      // Blocks of the last layout are used again from the front, so each field that line building
      // reads must be set anew, positions and links included.
      THtLineBlock* b = used < LineBlocks.Count() ? LineBlocks.GetBlock(used) : LineBlocks.CreateBlock(this);
      ++used;
      b->Start = start;
      b->Count = r.Count;
      b->LogicalWidth = r.LogicalWidth;
      b->Bidi = r.Bidi;
      b->LogicalHeight = Font ? Font->LineHeight : 0;
      b->Ascent = Font ? Font->Ascent : 0;
      b->VAlign = valign;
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
          // A blank piece shrinks to one character here, matching the single space width it was
          // given. A piece of three blanks at 2 makes a block at 2 with count 1, and the next
          // block starts at 5.
          if (f.Contains(trfBlank)) {
            b->Count = 1;
            f.Include(trfCollapsible);
          }
          break;
        case wsPre:
          // No break is offered before or after a piece; only trfLineBreak, which stays, ends a
          // line.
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
            // A newline in the text is an ordinary blank under wsNormal, while wsPreLine and
            // wsPreWrap keep it as a break.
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
      b->TextWhiteSpace = int8_t(ws);
      // -1 marks a block whose width is not that of a collapsible blank.
      b->BlankWidth = f.Contains(trfCollapsible) ? b->LogicalWidth : -1;
      Flow->AddBlock(b);
    }
  }
  // Drops the blocks left over from a longer text; without a flow or pieces, used is 0 and all of
  // them go.
  LineBlocks.Truncate(used);
}

void TTextElement::BeforeCalcLayout() {
  if (THtLineBlock* b = FirstRun()) b->Flags.Exclude(trfProcessed);
}

void TTextElement::CalcBoxes(TFlow* Flow) {
  if (Flags.Contains(efDestroying)) return;
  // Comes before the test of FTextDirty, since it can replace the content that has to be split.
  ApplyTemplate();
  ContentWidth = ContentHeight = 0;
  if (Hidden()) {
    // Runs and FTextDirty stay as they are, so text that is shown again is split only if it needs
    // it.
    LineBlocks.Clear();
    return;
  }
  if (FTextDirty || int32_t(Runs.size()) == 0 || Flags.Contains(efLineBreak)) SplitText();
  TElement* p = GetParent();
  THtFont* f = p ? p->GetFont() : GetFont();
  Font = f;
  // Runs at each layout, even without a new split, because the font or the spacing may have
  // changed.
  MeasureRuns();
  SizeWhiteSpaceRuns();
  BuildLineBlocks(Flow);
}

String TTextElement::RunText(const THtLineBlock& Run) const {
  if (Run.Flags.Contains(trfLineBreak) || Run.Start < 1) return String();
  size_t s = size_t(Run.Start - 1);
  if (s >= Text.size()) return String();
  String t = Text.substr(s, size_t(std::max(0, Run.Count)));
  // One space stands for the whole run, whichever white-space character the text has there.
  if (Run.Flags.Contains(trfCollapsible)) return u" ";
  if (Run.Flags.Contains(trfHyphen)) t += u'-';
  return t;
}

THtLineBlock* TTextElement::SplitRun(THtLineBlock* Run, float Width) {
  if (!Run || Run->Count < 2 || !Font) return nullptr;
  const THtCanvasClass* m = Measurer();
  THtTextStyle ts = MeasureStyle();
  // The longest prefix that fits, found by bisection (widths grow with the prefix).
  int32_t lo = 0, hi = Run->Count - 1;
  // Rounding mid up makes lo = mid a step forward; rounded down, lo 3 and hi 4 would repeat for
  // ever. For five characters of 10 px and a Width of 25, mid 2 fits (20), mid 3 does not (30),
  // and the run is split behind 2. Since hi starts at Count - 1, the rest keeps at least one
  // character.
  while (lo < hi) {
    int32_t mid = (lo + hi + 1) / 2;
    if (m->MeasureString(Text, Font, ts, 1, Run->Start, mid) <= Width + 0.5f)
      lo = mid;
    else
      hi = mid - 1;
  }
  if (lo < 1) return nullptr;
  return SplitRunAt(Run, lo);
}

THtLineBlock* TTextElement::SplitRunAt(THtLineBlock* Run, int32_t lo) {
  // Both parts must hold a character. Splitting a run at 11 with 5 characters behind 2 leaves 11
  // with 2 and makes a block at 13 with 3.
  if (!Run || lo < 1 || lo >= Run->Count || !Font) return nullptr;
  const THtCanvasClass* m = Measurer();
  THtTextStyle ts = MeasureStyle();
  THtLineBlock* nb = LineBlocks.InsertAfter(Run, this);
  nb->Start = Run->Start + lo;
  nb->Count = Run->Count - lo;
  // Copied before Run gets trfBreakAfter below, so the rest breaks after itself only if the whole
  // run did.
  nb->Flags = Run->Flags;
  nb->LogicalHeight = Run->LogicalHeight;
  nb->Ascent = Run->Ascent;
  nb->VAlign = Run->VAlign;
  nb->Bidi = Run->Bidi;
  nb->LogicalWidth = m->MeasureString(Text, Font, ts, 1, nb->Start, nb->Count);
  Run->Count = lo;
  Run->LogicalWidth = m->MeasureString(Text, Font, ts, 1, Run->Start, lo);
  Run->Flags.Include(trfBreakAfter);
  // Chain the new block behind Run.
  nb->NextBlock = Run->NextBlock;
  nb->PreviousBlock = Run;
  // The old neighbour is linked back to nb while Run->NextBlock still points to it.
  if (Run->NextBlock) Run->NextBlock->PreviousBlock = nb;
  Run->NextBlock = nb;
  return nb;
}

// The widest piece that is not space. It reads the widths stored by the last measuring, as
// MaxContentWidth does: pieces of 30, 5 (a blank) and 20 px give 30 here and 55 there.
float TTextElement::MinContentWidth() {
  float w = 0;
  for (int32_t i = 0; i < int32_t(Runs.size()); ++i)
    if (const TPiece& r = Runs[size_t(i)]; !r.Flags.Contains(trfSpace)) w = std::max(w, r.LogicalWidth);
  return w;
}

// The width of the text with no line broken; blanks collapsed into the one before them add
// nothing.
float TTextElement::MaxContentWidth() {
  float w = 0;
  for (int32_t i = 0; i < int32_t(Runs.size()); ++i)
    if (const TPiece& r = Runs[size_t(i)]; !r.Flags.Contains(trfHidden)) w += r.LogicalWidth;
  return w;
}

}  // namespace qv
