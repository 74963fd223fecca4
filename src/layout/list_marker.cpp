/*
 * Computes and paints the marker of a list item: generated marker content, a small shape, or a
 * counter text followed by a period. The position comes from the first line of the item's own
 * flow, so layout has to be done before painting; without lines, fallback offsets are used. No
 * counter is stored: every paint of a numbered item works it out again from the parent and the
 * preceding siblings, then has it formatted as text.
 */
#include "layout/list_marker.h"

#include <cmath>
#include <memory>

#include "css/css_style_getters.h"
#include "foundation/geometry_colour.h"
#include "layout/element.h"
#include "layout/flow.h"
#include "rtl/length_limits.h"

namespace qv {

String ListCounterText(TListStyleType Kind, int64_t N) {
  auto decimal = [&] { return rtl::UTF8ToUTF16(std::to_string(N)); };
  switch (Kind) {
    case lstLowerAlpha: case lstUpperAlpha: case lstLowerLatin: case lstUpperLatin: {
      if (N < 1) return decimal();
      bool upper = Kind == lstUpperAlpha || Kind == lstUpperLatin;
      String r;
      // These digits have no zero, hence n - 1 in both the remainder and the division. For 28, 27
      // % 26 = 1 gives "b" and 27 / 26 = 1 leaves "a" to go in front: "ab".
      for (int64_t n = N; n > 0; n = (n - 1) / 26) r.insert(r.begin(), char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
      return r;
    }
    case lstLowerRoman: case lstUpperRoman: {
      if (N < 1 || N > 3999) return decimal();
      static const struct {
        int V;
        const char* S;
      } T[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
               {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
      std::string r;
      int64_t n = N;
      // The table must stay in descending order with the subtractive pairs in it, as each value is
      // used up before the next: 1994 becomes m, cm, xc, iv.
      for (auto& t : T)
        while (n >= t.V) r += t.S, n -= t.V;
      if (Kind == lstUpperRoman)
        for (auto& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
      return rtl::UTF8ToUTF16(r);
    }
    default: return decimal();
  }
}

void DrawListMarker(TElement* E, THtCanvas& C, float X, float Y, float Opacity) {
  TBaseElementStyle& S = *E->FStyle;
  TListStyleType kind = ListStyleType(S);
  if (kind == lstNone && !E->HasMarkerContent()) return;
  THtFont* font = E->GetFont();
  if (!font) return;
  const bool rtl = Direction(S) == cdRTL;
  const float indent = ListStylePosition(S) == lspOutside ? 10 : 0;
  const float pad = rtl ? E->GetPaddingRight() : E->GetPaddingLeft();
  rtl::TRectF in = E->InnerRect();
  rtl::TRectF R(X + in.Left - indent - pad, Y + in.Top, X + in.Right, Y + in.Bottom);
  R.Left += indent;
  uint32_t color = ApplyOpacity(TextColor(S), Opacity);
  const float fh = font->Height();
  const THtLineInfo* line0 = E->SelfFlow && !E->SelfFlow->Lines.empty() ? &E->SelfFlow->Lines[0] : nullptr;
  // Only the shapes use dy; text markers compute their own top further down.
  float dx, dy;
  if (line0) {
    dy = std::trunc(std::max(line0->Height, fh) - fh) + (font->Ascent - font->Ascent / 3);
    if (fh < 8) dy = (line0->Height - 5) * 0.5f + 1;
    dx = rtl ? std::round(R.Width()) + 20 : line0->LeftOffset - float(int32_t(indent) / 2) - std::round(fh / 2);
    // A marker inside the item goes with the start of its first line, also when a text indent
    // (a hanging one too) moves that start.
    if (!rtl && indent == 0)
      if (TMeasure ti = TextIndent(S); !ti.GetAuto()) dx += std::round(::rtl::ClampLength(ti.Px()));
  } else {
    dy = std::ceil(R.Height() / 2);
    dx = -10;
  }
  if ((kind == lstCircle || kind == lstDisk || kind == lstSquare) && !E->HasMarkerContent()) {
    float bx = R.Left + dx, by = R.Top + dy - 2.5f;
    if (kind == lstCircle) C.DrawEllipse(C.GetPen(color, 1), bx, by, 5, 5);
    else if (kind == lstDisk) C.FillEllipse(C.GetBrush(color), bx, by, 5, 5);
    else C.FillRectangle(C.GetBrush(color), bx, by, 5, 5);
    return;
  }
  // With a laid-out line this cancels the half font height taken off above, so outside text ends 5
  // pixels left of the line's start.
  if (!rtl) dx += std::round(fh / 2);
  int64_t start = 1;
  if (TElement* P = E->GetParent()) {
    std::string s = rtl::UTF16ToUTF8(P->GetAttribute(u"start"));
    char* end = nullptr;
    long long v = s.empty() ? 1 : std::strtoll(s.c_str(), &end, 10);
    // The attribute counts only if it parses to its end: "5" starts at 5, "5x" leaves 1. The clamp
    // keeps start + index far from overflow.
    if (!s.empty() && end && *end == 0) start = std::clamp<long long>(v, -(1LL << 40), 1LL << 40);
  }
  int64_t index = 0;
  // Only siblings with the same tag count: start 3 with two of them before E gives 5.
  for (TElement* p = E->Previous(); p && index < (1 << 30); p = p->Previous())
    if (p->FTag == E->FTag) ++index;
  String text = ListCounterText(kind, start + index);
  text = rtl ? u"." + text : text + u".";
  // Text that ::marker rules generated stands as it is.
  if (E->HasMarkerContent()) text = E->MarkerContent();
  THtTextStyle ts;
  ts.Color = color;
  ts.WritingMode = WritingMode(S);
  float x = R.Left + dx;
  // The right edge is fixed at x, so longer text grows to the left by its measured width.
  float w = C.MeasureString(text, font, ts, 1, 1, int32_t(text.size()));
  float top = line0 ? R.Top + 0.8f * line0->Height - font->Ascent : R.Top + 0.8f * font->LineHeight - font->Ascent;
  C.DrawString(text, rtl::TRectF(x - w, top, x, top + fh * 1.25f), font, ts, 1, int32_t(text.size()));
}

}  // namespace qv
