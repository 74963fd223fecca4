#include "layout/layout_font.h"

#include <cmath>

namespace qv {

void TFixedTextMeasurer::GetMetrics(THtFont& F) {
  F.Ascent = F.FSize * AscentEm;
  F.Descent = F.FSize * DescentEm;
  F.LineHeight = F.FSize * LineHeightEm;
  F.SpaceWidth = F.FSize * CharWidth;
}

float TFixedTextMeasurer::MeasureString(const THtFont& F, const Char*, int32_t N) {
  return N > 0 ? F.FSize * CharWidth * float(N) : 0;
}

namespace {
TFixedTextMeasurer gFixedMeasurer;
TTextMeasurer* gMeasurer = &gFixedMeasurer;
}  // namespace

TTextMeasurer& GetTextMeasurer() { return *gMeasurer; }

TTextMeasurer* SetTextMeasurer(TTextMeasurer* M) {
  TTextMeasurer* old = gMeasurer;
  gMeasurer = M ? M : &gFixedMeasurer;
  return old;
}

THtFont* THtFontCollection::GetFont(const String& Family, float Size, THtFontStyles Style) {
  if (!std::isfinite(Size) || Size < 0) Size = 0;
  // Underline and strike-out do not change the glyphs.
  Style.Exclude(hfsUnderline);
  Style.Exclude(hfsStrikeOut);
  uint32_t bits = 0;
  for (int i = 0; i < 8; ++i)
    if (Style.Contains(THtFontStyle(i))) bits |= 1u << i;
  auto key = std::make_tuple(Family, Size, bits);
  auto it = FFonts.find(key);
  if (it != FFonts.end()) return it->second.get();
  auto f = std::make_unique<THtFont>();
  f->FFamily = Family;
  f->FSize = Size;
  f->FStyle = Style;
  GetTextMeasurer().GetMetrics(*f);
  THtFont* r = f.get();
  FFonts.emplace(key, std::move(f));
  return r;
}

}  // namespace qv
