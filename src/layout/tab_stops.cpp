#include "layout/tab_stops.h"

#include <algorithm>
#include <cmath>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "layout/element.h"
#include "layout/text_element.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

// A tab aligns at most this many runs behind it: a hostile line of a million runs after a
// right tab costs no more than this.
constexpr int32_t kMaxAlignedRuns = 4096;


bool InFlow(const THtLineBlock* B) {
  return !B->Flags.Contains(trfOutofFlow) && !B->Flags.Contains(trfInlineStart) &&
         !B->Flags.Contains(trfInlineEnd);
}

// Ends the text that a tab aligns.
bool EndsAlignedText(const THtLineBlock* B) {
  return B->Flags.Contains(trfTab) || B->Flags.Contains(trfLineBreak) ||
         (B->Flags.Contains(trfBlock) && !B->Flags.Contains(trfOutofFlow));
}

// The width of the run's text up to and including its decimal separator (the later of its
// first "." and first ","); without a separator the whole run, so that whole numbers end at
// the stop.
float DecimalWidth(THtLineBlock* B) {
  auto* t = static_cast<TTextElement*>(B->E);
  if (!t->Font || B->Start < 1 || B->Count < 1 || size_t(B->Start - 1 + B->Count) > t->Text.size())
    return B->LogicalWidth;
  const String& s = t->Text;
  const size_t from = size_t(B->Start - 1), to = from + size_t(B->Count);
  size_t dot = String::npos, comma = String::npos;
  for (size_t i = from; i < to && (dot == String::npos || comma == String::npos); ++i) {
    if (s[i] == u'.' && dot == String::npos) dot = i;
    if (s[i] == u',' && comma == String::npos) comma = i;
  }
  size_t sep = String::npos;
  if (dot != String::npos) sep = dot;
  if (comma != String::npos && (sep == String::npos || comma > sep)) sep = comma;
  if (sep == String::npos) return B->LogicalWidth;
  THtTextStyle ts = t->MeasureStyle();
  return rtl::ClampLength(t->Measurer()->MeasureString(s, t->Font, ts, 1, B->Start, int32_t(sep - from + 1)));
}

}  // namespace

TTabAlign TabStopAlign(TElement* Owner, float X) {
  if (!Owner || !Owner->FStyle) return taLeft;
  TBaseElementStyle& s = *Owner->FStyle;
  PCSSValue v = TabStops(s);
  if (!v) return taLeft;
  // A keyword aligns the stop written after it.
  TTabAlign align = taLeft;
  for (const TCSSToken& t : v->Tokens) {
    if (t.CType == ctIdent) {
      const String name = rtl::AsciiLowerCase(t.Name.view());
      align = name == u"right" ? taRight : name == u"center" ? taCenter : name == u"decimal" ? taDecimal : taLeft;
      continue;
    }
    if (t.CType != ctDimension && t.CType != ctNumber) continue;
    TMeasure m;
    m.Init(&s);
    m.FValue = t.AsFloat();
    m.FMUnit = t.CType == ctDimension ? t.MUnit : muPX;
    m.Flags = TMeasureFlags{mfNotAuto};
    if (std::round(rtl::ClampLength(m.Px())) > X) return align;
    align = taLeft;
  }
  return taLeft;
}

float AlignTabStop(TElement* Owner, THtLineBlock* Tab, float X, float Stop) {
  const TTabAlign align = TabStopAlign(Owner, X);
  if (align == taLeft || !Tab) return std::max(X, Stop);
  float sum = 0;
  int32_t n = 0;
  for (THtLineBlock* b = Tab->NextBlock; b && n < kMaxAlignedRuns; b = b->NextBlock, ++n) {
    if (EndsAlignedText(b)) break;
    if (!InFlow(b)) continue;
    if (align == taDecimal) {
      // The first text run after the tab carries the separator.
      if (b->E && b->E->IsText() && !b->Flags.Contains(trfBlank)) {
        sum = DecimalWidth(b);
        break;
      }
      sum += std::max(0.0f, b->LogicalWidth);
      continue;
    }
    sum += std::max(0.0f, b->LogicalWidth);
  }
  if (align == taCenter) sum /= 2;
  return std::max(X, Stop - rtl::ClampLength(sum));
}

}  // namespace qv
