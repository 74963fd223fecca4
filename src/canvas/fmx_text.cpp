// Text of the screen canvas: fonts over pango layouts with the system's metric rules, text
// measuring with a per-font width cache, drawing one run with writing modes.
#include <atomic>
#include <cmath>

#include "canvas/canvas_fmx.h"
#include "canvas/text_measure.h"

namespace qv {

namespace {

fmx::TFontStyles PlatformStyle(THtFontStyles S) {
  fmx::TFontStyles R = 0;
  if (S.Contains(hfsBold)) R |= fmx::FontStyleBit(fmx::fsBold);
  if (S.Contains(hfsItalic)) R |= fmx::FontStyleBit(fmx::fsItalic);
  if (S.Contains(hfsUnderline)) R |= fmx::FontStyleBit(fmx::fsUnderline);
  if (S.Contains(hfsStrikeOut)) R |= fmx::FontStyleBit(fmx::fsStrikeOut);
  return R;
}

fmx::TFontMap* MapOf(THtFontCollection* Owner) {
  if (auto* C = dynamic_cast<THtFMXFontCollection*>(Owner)) return C->FontMap();
  return fmx::TFontMap::System();
}

bool IsBlankChar(Char c) { return c == u' '; }

}  // namespace

static constexpr THtFontClass HtFontFMXClass = THtFontClass::Of<THtFontFMX>(u"THtFontFMX", nullptr);
const THtFontClass* THtFontFMX::ClassRef() { return &HtFontFMXClass; }

THtFontFMX::THtFontFMX(THtFontCollection* AOwner, const String& AFamily, float AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle), FFontMap(MapOf(AOwner)) {
  Font.Family = RealName;
  Font.Size = FHeight;
  Font.Style = PlatformStyle(AStyle);
  RecreateLayout();
  UpdateMetrics();
}

THtFontFMX::~THtFontFMX() {
  DropDrawLayouts();
  FLayout.reset();
}

void THtFontFMX::RecreateLayout() {
  FLayout = std::make_unique<fmx::TTextLayout>(FFontMap);
  FLayout->BeginUpdate();
  FLayout->SetMaxSize(TPointF(10000, 100));
  FLayout->SetWordWrap(false);
  FLayout->SetTrimming(fmx::TTextTrimming::None);
  FLayout->SetHorizontalAlign(fmx::TTextAlign::Leading);
  FLayout->SetVerticalAlign(fmx::TTextAlign::Leading);
  FLayout->SetFont(Font);
  FLayout->EndUpdate();
}

void THtFontFMX::Remap() {
  FFontMap = MapOf(FOwner);
  DropDrawLayouts();
  FPlacedLayout.reset();
  RecreateLayout();
  UpdateMetrics();
  DropAdvances();
  delete FWidths;
  FWidths = NewWidthCache();
}

void THtFontFMX::SetStyle(THtFontStyles AStyle) {
  if (AStyle == FStyle) return;
  THtFont::SetStyle(AStyle);
  Font.Style = PlatformStyle(AStyle);
  FLayout->SetFont(Font);
}

void THtFontFMX::UpdateMetrics() {
  LineHeight = Font.Size * 1.25f;
  if (!(FLayout->Font() == Font)) {
    FLayout->BeginUpdate();
    FLayout->SetFont(Font);
    FLayout->EndUpdate();
  }
  FLayout->SetText(u"i");
  MinCharWidth = FLayout->TextWidth();
  // DrawString renders the layout from the top of its rectangle, so the font's baseline lies where
  // the layout puts it, not at a fixed share of the line: everything that sits text on a baseline
  // (SVG text, replaced boxes and other fonts on a line, the SVG export) must use that distance.
  // The line keeps its height; the descent takes the rest of it.
  float B = FLayout->Baseline();
  Ascent = std::isfinite(B) && B > 0 && B < LineHeight ? B : LineHeight * 0.8f;
  Descent = LineHeight - Ascent;
  FLayout->SetText(u"H  H");
  float b = FLayout->TextWidth();
  FLayout->SetText(u"HH");
  float c = FLayout->TextWidth();
  SpaceWidth = (b - c) / 2;
  FLayout->SetText(u"W");
  FixedCharWidth = FLayout->TextWidth();
}

namespace {
// Bounds of the kept layouts: of one font, of all fonts together (a few KB each), how long a
// text, how many texts met once.
constexpr size_t MaxDrawLayouts = 2048;
constexpr size_t MaxAllDrawLayouts = 16384;
constexpr size_t MaxDrawLayoutText = 1024;
constexpr size_t MaxDrawnOnce = size_t(1) << 16;
std::atomic<size_t> AllDrawLayouts{0};
}  // namespace

void THtFontFMX::DropDrawLayouts() {
  for (auto& M : FDrawLayouts) {
    AllDrawLayouts -= M.size();
    M.clear();
  }
  FDrawnOnce.clear();
}

fmx::TTextLayout* THtFontFMX::DrawLayout(const String& Text, bool RTL) {
  if (!(FDrawFont == Font)) {
    DropDrawLayouts();
    FDrawFont = Font;
  }
  auto& Kept = FDrawLayouts[RTL ? 1 : 0];
  if (auto It = Kept.find(Text); It != Kept.end()) return It->second.get();
  if (Text.size() > MaxDrawLayoutText || Kept.size() >= MaxDrawLayouts || AllDrawLayouts >= MaxAllDrawLayouts)
    return nullptr;
  // A text is kept from its second drawing on: one drawn once costs no layout of its own.
  const size_t H = std::hash<String>()(Text) * 2 + (RTL ? 1 : 0);
  if (FDrawnOnce.size() >= MaxDrawnOnce) FDrawnOnce.clear();
  if (FDrawnOnce.insert(H).second) return nullptr;
  auto L = std::make_unique<fmx::TTextLayout>(FFontMap);
  L->BeginUpdate();
  L->SetWordWrap(false);
  L->SetTrimming(fmx::TTextTrimming::None);
  L->SetHorizontalAlign(fmx::TTextAlign::Leading);
  L->SetVerticalAlign(fmx::TTextAlign::Leading);
  L->SetFont(Font);
  L->SetRightToLeft(RTL);
  L->SetText(Text);
  L->EndUpdate();
  ++AllDrawLayouts;
  return Kept.emplace(Text, std::move(L)).first->second.get();
}

fmx::TTextLayout* THtFontFMX::PlacedLayout() {
  if (!FPlacedLayout) {
    FPlacedLayout = std::make_unique<fmx::TTextLayout>(FFontMap);
    FPlacedLayout->BeginUpdate();
    FPlacedLayout->SetWordWrap(false);
    FPlacedLayout->SetTrimming(fmx::TTextTrimming::None);
    FPlacedLayout->SetHorizontalAlign(fmx::TTextAlign::Leading);
    FPlacedLayout->SetVerticalAlign(fmx::TTextAlign::Leading);
    FPlacedLayout->SetMaxSize(TPointF(10000, 500));
    FPlacedLayout->SetPlainGlyphs(true);
    FPlacedLayout->EndUpdate();
  }
  return FPlacedLayout.get();
}

namespace {

// The layout places glyphs in 1/1024 of a pixel.
constexpr int32_t LayoutUnit = 1024;
// How many pairs of characters other than two ASCII ones a font keeps.
constexpr size_t MaxKeptPairs = size_t(1) << 16;

// The regions of the whole of t (no blanks at its ends) laid out on F's measuring layout.
std::vector<TRectF> PieceRegion(THtFontFMX* F, const String& t) {
  fmx::TTextLayout* L = F->Layout();
  if (L->Text() != t) {
    L->BeginUpdate();
    L->SetRightToLeft(false);
    L->SetMaxSize(TPointF(10000, 10000));
    L->SetText(t);
    L->SetFont(F->Font);
    L->EndUpdate();
  }
  return L->RegionForRange(0, int32_t(t.size()));
}

// Characters that shape to one glyph of their own from the font itself or a fallback, left to
// right: printable ASCII and Latin letters and signs up to Latin Extended-B, without the soft
// hyphen, which a layout may draw or not.
bool ShapesAlone(Char c) { return (c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c < 0x250 && c != 0xAD); }

// The measuring of MeasureStringFMX; ByAdvances takes the sum of advances where the font can
// give it, which is the number the layout gives.
float MeasurePiece(const String& s, THtFont* AFont, const THtTextStyle& TextStyle, int32_t AFirstChar,
                   int32_t ALength, bool ByAdvances) {
  if (ALength < 0) ALength = int32_t(s.size()) - AFirstChar + 1;
  if (ALength <= 0 || !AFont) return 0;
  // The piece must lie inside s.
  if (AFirstChar < 1 || int64_t(AFirstChar) - 1 + ALength > int64_t(s.size())) {
    if (AFirstChar < 1 || size_t(AFirstChar) > s.size()) return 0;
    ALength = int32_t(s.size()) - AFirstChar + 1;
  }
  float W;
  if (AFont->GetWidth(s, AFirstChar, ALength, W)) return W + float(ALength) * TextStyle.LetterSpacing;
  auto* F = dynamic_cast<THtFontFMX*>(AFont);
  if (!F) return 0;

  // Positions are 1-based, as the run's. Only the piece is laid out (blanks at its ends counted
  // by the space width): laying out the whole text for every piece made long texts quadratic.
  auto blank = [&](int32_t i) {
    Char c = s[size_t(i - 1)];
    if (c == 10 || c == 13 || c == 160) c = u' ';
    return IsBlankChar(c);
  };
  int32_t last = AFirstChar + ALength - 1;
  int32_t first = AFirstChar, n = 0;
  while (first < AFirstChar + ALength && blank(first)) {
    ++first;
    ++n;
  }
  while (AFirstChar < last && first < last && blank(last)) {
    --last;
    ++n;
  }
  if (last > 0 && size_t(last) < s.size() && s[size_t(last - 1)] >= 0xD800 && s[size_t(last - 1)] <= 0xDBFF) ++last;

  W = 0;
  if (last - first + 1 > 0 && first >= 1) {
    String t = s.substr(size_t(first - 1), size_t(last - first + 1));
    for (Char& c : t)
      if (c == 10 || c == 13 || c == 160) c = u' ';
    if (!(ByAdvances && F->SumsNextWholeText() && F->AdvanceSum(t, W))) {
      std::vector<TRectF> Region = PieceRegion(F, t);
      W = Region.empty() ? 0 : Region.back().Right - Region.back().Left;
    }
  }
  W += float(n) * F->SpaceWidth;
  F->AddWidth(s.substr(size_t(AFirstChar - 1), size_t(ALength)), W);
  return W + float(ALength) * TextStyle.LetterSpacing;
}

}  // namespace

void THtFontFMX::DropAdvances() {
  FAdvances.clear();
  FAsciiPairs.clear();
  FPairs.clear();
}

int32_t THtFontFMX::LayoutUnits(const String& t) {
  const std::vector<TRectF> R = PieceRegion(this, t);
  if (R.empty()) return 0;  // nothing with a width: the layout's number is 0 too
  if (R.size() != 1 || R[0].Left != 0) return -1;
  const double u = double(R[0].Right) * LayoutUnit;
  if (!(u >= 0 && u < double(1 << 24)) || u != std::floor(u)) return -1;
  return int32_t(u);
}

bool THtFontFMX::AdvanceSum(const String& t, float& W) {
  if (t.empty()) return false;
  if (FAdvances.empty() || !(FAdvanceFont == Font)) {
    DropAdvances();
    FAdvanceFont = Font;
    FAdvances.assign(0x250, -1);
    FAsciiPairs.assign(128 * 128, 0);
  }
  int64_t sum = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const Char c = t[i];
    if (!ShapesAlone(c)) return false;
    int32_t& a = FAdvances[c];
    if (a == -1) {
      a = LayoutUnits(String(1, c));
      if (a < 0) a = -2;
    }
    if (a < 0) return false;
    if (i > 0) {
      const Char p = t[i - 1];
      uint8_t* state;
      if (p < 128 && c < 128) {
        state = &FAsciiPairs[size_t(p) * 128 + c];
      } else {
        const uint32_t key = uint32_t(p) << 16 | c;
        auto it = FPairs.find(key);
        if (it == FPairs.end()) {
          if (FPairs.size() >= MaxKeptPairs) return false;
          it = FPairs.emplace(key, 0).first;
        }
        state = &it->second;
      }
      if (*state == 0) {
        const int32_t both = LayoutUnits(String{p, c});
        *state = both >= 0 && int64_t(both) == int64_t(FAdvances[p]) + a ? 1 : 2;
      }
      if (*state != 1) return false;
    }
    sum += a;
  }
  if (sum >= (int64_t(1) << 24)) return false;
  W = float(sum) / LayoutUnit;
  return true;
}

float MeasureStringFMX(const String& s, THtFont* AFont, const THtTextStyle& TextStyle, int32_t AFirstChar,
                       int32_t ALength) {
  return MeasurePiece(s, AFont, TextStyle, AFirstChar, ALength, false);
}

float MeasureWholeString(const THtCanvasClass* Class, const String& s, THtFont* Font) {
  if (!Class) return 0;
  if (Class == THtCanvasFMX::ClassRef() && dynamic_cast<THtFontFMX*>(Font))
    return MeasurePiece(s, Font, THtTextStyle(), 1, int32_t(s.size()), true);
  return Class->MeasureString(s, Font, THtTextStyle(), 1, 1, int32_t(s.size()));
}

bool THtCanvasFMX::TextToDraw(const String& s, THtFontFMX* F, const THtTextStyle& TextStyle, int32_t AFirstChar,
                              int32_t ALength, String& T) const {
  if (ALength < 0) ALength = int32_t(s.size()) - AFirstChar + 1;
  if (ALength <= 0 || TextStyle.Opacity == 0 || !F || !Canvas) return false;
  if (AFirstChar < 1 || size_t(AFirstChar) > s.size()) return false;
  T = AFirstChar == 1 && size_t(ALength) == s.size() ? s : s.substr(size_t(AFirstChar - 1), size_t(ALength));
  for (Char& c : T)
    if (c == 10) c = u' ';
  if (F->Style().Contains(hfsUnderline) || F->Style().Contains(hfsStrikeOut)) return true;
  for (Char c : T)
    if (c >= 33) return true;
  return false;
}

void THtCanvasFMX::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              int32_t AFirstChar, int32_t ALength) {
  auto* F = dynamic_cast<THtFontFMX*>(Font);
  String t;
  if (!TextToDraw(s, F, TextStyle, AFirstChar, ALength, t)) return;
  fmx::TTextLayout* L = F->DrawLayout(t, TextStyle.RTL);
  if (!L) L = F->Layout();
  L->BeginUpdate();
  L->SetText(t);
  L->SetFont(F->Font);
  L->SetTopLeft(TPointF(R.Left, R.Top));
  L->SetRightToLeft(TextStyle.RTL);
  L->SetMaxSize(TextStyle.RTL ? TPointF(R.Width(), R.Height()) : TPointF(10000, 500));
  L->SetColor(TextStyle.Color);
  L->SetOpacity(TextStyle.Opacity);
  L->EndUpdate();
  bool Turned = TextStyle.WritingMode != wmHorizontalTB;
  if (Turned) {
    SaveState();
    auto Rot = [&](float Deg) {
      float a = Deg * float(M_PI) / 180, c = std::cos(a), sn = std::sin(a);
      fmx::TMatrix M;
      M.m11 = c;
      M.m12 = sn;
      M.m21 = -sn;
      M.m22 = c;
      M.m31 = R.Left - R.Left * c + R.Top * sn;
      M.m32 = R.Top - R.Left * sn - R.Top * c;
      return M;
    };
    fmx::TMatrix P;
    // sideways-lr: glyph tops face left and the text runs up from the bottom of R.
    if (TextStyle.WritingMode == wmSidewaysLR)
      P = fmx::TMatrix::CreateTranslation(R.Top - R.Bottom, 0) * Rot(-90);
    else
      P = fmx::TMatrix::CreateTranslation(0, -F->Height()) * Rot(90);
    Canvas->MultiplyMatrix(P);
  }
  L->RenderLayout(Canvas);
  if (Turned) RestoreState();
}

void THtCanvasFMX::DrawPlacedChars(const String& s, const std::vector<TRectF>& Boxes, THtFont* Font,
                                   const THtTextStyle& TextStyle) {
  auto* F = dynamic_cast<THtFontFMX*>(Font);
  const size_t n = std::min(s.size(), Boxes.size());
  // One shaping of the whole text places each glyph where its own layout would; texts that shape
  // otherwise go character by character.
  if (F && Canvas && n == s.size() && TextStyle.Opacity != 0 && !TextStyle.RTL &&
      TextStyle.WritingMode == wmHorizontalTB && n <= MaxDrawLayoutText) {
    fmx::TTextLayout* L = F->PlacedLayout();
    std::vector<float> X(n);
    for (size_t k = 0; k < n; ++k) X[k] = Boxes[k].Left;
    L->BeginUpdate();
    L->SetText(s);
    L->SetFont(F->Font);
    L->SetTopLeft(TPointF(n ? Boxes[0].Left : 0, n ? Boxes[0].Top : 0));
    L->SetColor(TextStyle.Color);
    L->SetOpacity(TextStyle.Opacity);
    L->EndUpdate();
    bool same = true;
    for (size_t k = 1; k < n && same; ++k) same = Boxes[k].Top == Boxes[0].Top;
    if (same && L->RenderPlacedChars(Canvas, X.data(), n)) return;
  }
  THtCanvas::DrawPlacedChars(s, Boxes, Font, TextStyle);
}

}  // namespace qv
