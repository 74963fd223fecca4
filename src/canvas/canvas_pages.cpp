/*
 * Turns page sizes from millimetres into pixels and paints a large document from a ring of
 * horizontal bands rendered ahead. Update takes each change of view: it rebuilds the bands when a
 * size changes or the view leaves their width, and otherwise turns the ring and fills the bands
 * newly exposed. PaintOnCanvas then maps the bands to the screen. StripesDocTop and StripesDocLeft
 * hold the document position of the first band and StripeScale the scale of its pixels, so they
 * must change together with the contents.
 */
#include "canvas/canvas_pages.h"

#include <algorithm>
#include <cmath>

#include "rtl/numbers.h"

namespace qv {

static constexpr THtPageClass HtPageClass = THtPageClass::Of<THtPage>(u"THtPage", nullptr);
const THtPageClass* THtPage::ClassRef() { return &HtPageClass; }

THtPage::THtPage(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI)
    : Number(ANumber), WidthMM(AWidthMM), HeightMM(AHeightMM), DPI(ADPI) {
  Orientation = AWidthMM > AHeightMM ? coLandscape : coPortrait;
  // There are 25.4 mm to the inch: 210 mm at 96 DPI gives 793.7, rounded to 794 pixels.
  WidthPx = RoundInt(double(ADPI) * AWidthMM / 25.4);
  HeightPx = RoundInt(double(ADPI) * AHeightMM / 25.4);
}

TBytes THtPage::AsMetaFileBytes() {
  // ClassType is virtual, so the message names the derived page class that lacks the override.
  throw rtl::Exception(String(SMetafileNotImplemented) + ClassType()->ClassName);
}

TObject* THtPage::AsMetaFile() { throw rtl::Exception(String(SMetafileNotImplemented) + ClassType()->ClassName); }

static constexpr THtBitmapClass HtBitmapClass = {u"THtBitmap", nullptr,
                                                 [](int32_t, int32_t, bool) -> THtBitmap* { AbstractError(); }};
const THtBitmapClass* THtBitmap::ClassRef() { return &HtBitmapClass; }

// ---------------------------------------------------------------------------------------
// Stripe cache

THtStripeCache::~THtStripeCache() {
  for (TObject* S : Stripes) delete S;
}

static int32_t CeilDiv(double a, double b) { return int32_t(std::ceil(a / b)); }

void THtStripeCache::Init(int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight, int32_t ADocWidth,
                          int32_t ADocHeight, float ADocScale) {
  // The height is a divisor below; zero or less leaves the cache as it was.
  if (AStripeHeight <= 0) return;
  int32_t OldWidth = StripeWidth, OldHeight = StripeHeight;
  ScreenWidth = AScreenWidth;
  ScreenHeight = AScreenHeight;
  StripeHeight = AStripeHeight;
  DocWidth = ADocWidth;
  DocHeight = ADocHeight;
  DocScale = StripeScale = ADocScale;
  // Enough bands to cover the screen or the scaled document, whichever is shorter, plus one
  // because the view rarely starts on a band edge. A screen of 1000 with bands of 256 needs 4, so
  // 5 are kept.
  int32_t n = std::max(0, std::min(CeilDiv(AScreenHeight, AStripeHeight),
                                   CeilDiv(double(ADocHeight) * ADocScale, AStripeHeight)));
  size_t bands = size_t(n) + 1;
  while (Stripes.size() > bands) {
    delete Stripes.back();
    Stripes.pop_back();
  }
  while (Stripes.size() < bands) Stripes.push_back(CreateStripe());
  TotalStripeHeight = int32_t(Stripes.size()) * StripeHeight;
  double m = double(DocWidth) * DocScale;
  // A document narrower than the screen is rendered in full width. A wider one gets up to half a
  // screen to spare for sideways scrolling: 1500 pixels for a screen of 1000 and a document of
  // 3000.
  if (ScreenWidth > m)
    StripeWidth = int32_t(std::ceil(m));
  else
    StripeWidth = std::min(int32_t(std::ceil(m)), RoundInt(1.5 * ScreenWidth));
  if (StripeWidth != OldWidth || StripeHeight != OldHeight)
    for (int32_t i = 0; i < int32_t(Stripes.size()); ++i) UpdateStripeSize(i);
}

void THtStripeCache::PaintOnCanvas(TObject* ACanvas, float ScreenX, float ScreenY, float DocOffsetX,
                                   float DocOffsetY) {
  if (Stripes.empty() || StripeHeight <= 0) return;
  // Band positions use StripeScale, the scale the pixels were rendered at, which can differ from
  // DocScale after a small zoom.
  int32_t x = RoundInt(ScreenX + (DocOffsetX + StripesDocLeft) * StripeScale);
  int32_t y = RoundInt(ScreenY + (DocOffsetY + StripesDocTop) * StripeScale);
  int32_t last = int32_t(Stripes.size()) - 1;
  int32_t t = y;
  for (int32_t i = 0; i <= last; ++i, t += StripeHeight) {
    if (ScreenY + ScreenHeight > t * DocScale / StripeScale && t + StripeHeight > ScreenY) {
      // Paints from the first band that meets the screen through as many as can cover its height,
      // clamped to the last one.
      PaintStripe(i, std::min(i + CeilDiv(ScreenHeight, StripeHeight), last), ACanvas, float(x), float(t));
      return;
    }
  }
}

void THtStripeCache::Rebuild(TObject* Source, int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight,
                             int32_t ADocWidth, int32_t ADocHeight, float ADocScale, float ADocOffsetX,
                             float ADocOffsetY) {
  float OldLeft = StripesDocLeft;
  Init(AScreenWidth, AScreenHeight, AStripeHeight, ADocWidth, ADocHeight, ADocScale);
  // The integer division snaps the top to a whole band: an offset of -1000 at scale 1 with bands
  // of 256 gives 3 * 256 = 768.
  StripesDocTop = float((RoundInt(-ADocOffsetY * ADocScale) / AStripeHeight) * StripeHeight) / DocScale;
  float Left = -ADocOffsetX;
  // The spare width goes to the side the view is moving towards. With bands of 1500, a screen of
  // 1000 and the view at 2000, a move to the right covers 2000 to 3500, a move to the left 1500 to
  // 3000.
  if (OldLeft >= -ADocOffsetX) Left = -ADocOffsetX - float(StripeWidth - ScreenWidth) / DocScale;
  Left = std::trunc(Left);
  // Keeps the right end of the bands within the document; the clamp to zero comes last and so wins
  // for narrow documents.
  Left = std::min(Left, std::trunc(float(DocWidth) - float(StripeWidth) / DocScale));
  StripesDocLeft = std::max(0.0f, Left);
  FillStripes(Source, 0, int32_t(Stripes.size()) - 1);
}

void THtStripeCache::Update(TObject* Source, int32_t AScreenWidth, int32_t AScreenHeight, int32_t AStripeHeight,
                            int32_t ADocWidth, int32_t ADocHeight, float ADocScale, float ADocOffsetX,
                            float ADocOffsetY) {
  if (AStripeHeight <= 0 || !(ADocScale > 0)) return;
  // Reset works through this test: it zeroes ScreenWidth, which then differs from the real width.
  bool SizeChanged = AScreenWidth != ScreenWidth || AScreenHeight != ScreenHeight || AStripeHeight != StripeHeight ||
                     ADocWidth != DocWidth || ADocHeight != DocHeight;
  // The rendered bands span StripeWidth pixels from StripesDocLeft; vertical moves are
  // served by turning the ring.
  float ViewLeft = -ADocOffsetX, ViewRight = ViewLeft + float(AScreenWidth) / ADocScale;
  bool Outside = ViewLeft < StripesDocLeft || ViewRight > StripesDocLeft + float(StripeWidth) / ADocScale + 0.5f;
  if (SizeChanged || Outside || Stripes.empty()) {
    Rebuild(Source, AScreenWidth, AScreenHeight, AStripeHeight, ADocWidth, ADocHeight, ADocScale, ADocOffsetX,
            ADocOffsetY);
    return;
  }
  bool ScaleSame = SameSingle(DocScale, ADocScale);
  DocScale = ADocScale;
  int32_t OldIndex = RoundInt(StripesDocTop * StripeScale) / StripeHeight;
  int32_t NewIndex = RoundInt(-ADocOffsetY * StripeScale) / StripeHeight;
  // A zoom that stays within the same top band keeps the old pixels and StripeScale; one that
  // changes the band renders everything anew.
  if (!ScaleSame && OldIndex != NewIndex) {
    Rebuild(Source, AScreenWidth, AScreenHeight, AStripeHeight, ADocWidth, ADocHeight, ADocScale, ADocOffsetX,
            ADocOffsetY);
    return;
  }
  int32_t n = int32_t(Stripes.size());
  int64_t k = int64_t(OldIndex) - NewIndex;
  if (k != 0) {
    std::vector<TObject*> Ring(static_cast<size_t>(n));
    // The double modulo keeps the shift non-negative. With 5 bands and a move from index 3 to 4, k
    // is -1 and km is 4: band 1 goes to slot 0, and band 0 goes to slot 4, where it is filled
    // again.
    int64_t km = ((k % n) + n) % n;
    for (int32_t i = 0; i < n; ++i) Ring[size_t((i + km) % n)] = Stripes[size_t(i)];
    Stripes.swap(Ring);
    StripesDocTop = float(NewIndex) * StripeHeight / StripeScale;
    // A jump past the whole ring refills each band once.
    int32_t moved = int32_t(std::min<int64_t>(k < 0 ? -k : k, n));
    if (k > 0)
      FillStripes(Source, 0, moved - 1);  // moved up: the first bands are new
    else
      FillStripes(Source, n - moved, n - 1);
  }
  CheckStripes(Source, 0, n - 1);
}

}  // namespace qv
