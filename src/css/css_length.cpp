/*
 * Reads CSS lengths from attribute text or parsed tokens into a number, a unit and flags, and
 * converts them to pixels later, on request. Parse and Decode only record what they read. Px and
 * ScaledPx evaluate a pending calc() first, then ask the bound style for font size, root size,
 * view rectangle and zoom. The reading methods leave Style and Parent alone, so both must be in
 * place before a conversion that depends on them. A measure without mfNotAuto converts to 0
 * whatever number it still holds.
 */
#include "css/css_length.h"

#include <cfloat>
#include <cmath>
#include <iterator>

#include "foundation/number_routines.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

const char16_t* const kMeasureFlag[] = {
    u"mfNotAuto", u"mfInherit", u"mfInitial", u"mfLeft",    u"mfRight",
    u"mfCenter",  u"mfTop",     u"mfBottom",  u"mfChanged", u"mfZero",
};
// The names must stand in the order of TMeasureFlag; this checks only that their number fits.
static_assert(std::size(kMeasureFlag) == size_t(mfZero) + 1);

// The font size that rem refers to when the element has no parent, and em without a style.
constexpr float kDefaultRootFontSize = 13;

// A rem inside the root's own font size (html { font-size: 2rem }) would ask the root again
// without end; below this depth the chain is cut and the default root size used instead.
constexpr int kMaxRootFontDepth = 4;
thread_local int tRootFontDepth = 0;

// The suffixes AsString writes, by unit.
const char16_t* const kUnitSuffix[] = {u"px", u"%",  u"in", u"mm",  u"pt", u"cm", u"em", u"ex",
                                       u"pc", u"ms", u"s",  u"rem", u"vw", u"vh", u"deg", u""};
// AsString indexes this table with the unit, so a new unit needs its suffix at the matching
// position.
static_assert(std::size(kUnitSuffix) == size_t(muNone) + 1);

// One identifier with a fixed meaning: "larger" becomes 120 percent, which is 12 pixels with a
// percent base of 10.
struct TSizeKeyword {
  const char16_t* Name;
  float Value;
  TMeasureUnit Unit;
  TMeasureFlag Flag;  // mfNotAuto for none
};

// The keywords Decode knows besides auto, inherit, initial, normal and none.
const TSizeKeyword kSizeKeywords[] = {
    {u"left", 0, muPercent, mfLeft},       {u"top", 0, muPercent, mfTop},
    {u"center", 50, muPercent, mfCenter},  {u"right", 100, muPercent, mfRight},
    {u"bottom", 100, muPercent, mfBottom}, {u"larger", 120, muPercent, mfNotAuto},
    {u"smaller", 80, muPercent, mfNotAuto}, {u"thin", 1, muPX, mfNotAuto},
    {u"medium", 2, muPX, mfNotAuto},       {u"thick", 3, muPX, mfNotAuto},
    {u"xx-small", 9, muPX, mfNotAuto},     {u"x-small", 10, muPX, mfNotAuto},
    {u"small", 14, muPX, mfNotAuto},       {u"large", 22, muPX, mfNotAuto},
    {u"x-large", 24, muPX, mfNotAuto},     {u"xx-large", 26, muPX, mfNotAuto},
};

// The letter e is left out so that "2em" stops after the 2; Parse decides itself whether an e
// begins a unit or an exponent.
bool IsNumberPrefixChar(Char c) { return c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'); }

}  // namespace

const rtl::TEnumNames MeasureFlagNames(kMeasureFlag);

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. NaN comes first, as it would pass both comparisons.
int32_t SaturatedRound(double v, bool HalfAway) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(HalfAway ? rtl::RoundHalfAway(v) : rtl::Round(v));
}

// An infinity also becomes the largest finite float of its sign, while NaN passes through.
float SaturatedSingle(double v) {
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return float(v);
}

void TMeasure::Init(TMeasureContext* AStyle) {
  FValue = 0;
  FMUnit = muNone;
  Flags.Clear();
  Style = AStyle;
  Parent = nullptr;
  Calc = nullptr;
}

// The number survives a switch to auto and counts again after switching back, but a dropped calc()
// does not return.
void TMeasure::SetAuto(bool AAuto) {
  if (AAuto) {
    Flags.Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Flags.Include(mfNotAuto);
  }
}

// An equal number changes nothing, flags included: an auto measure holding 5 stays auto after
// SetValue(5). Callers that need a definite value must therefore add mfNotAuto themselves, as
// SetPx, Parse and Decode do.
void TMeasure::SetValue(float AValue) {
  if (AValue == FValue) return;  // a NaN always differs
  Flags.Include(mfNotAuto);
  FValue = AValue;
  if (AValue == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
  Flags.Exclude(mfInitial);
  Calc = nullptr;
}

void TMeasure::SetPx(float AValue) {
  SetValue(AValue);
  Flags.Include(mfNotAuto);
  FMUnit = muPX;
}

void TMeasure::SetPx(int32_t AValue) { SetPx(float(AValue)); }

void TMeasure::Parse(const String& s) {
  // Auto is switched off before the text is known to hold a number, so the old state is kept and
  // restored when no number is found.
  bool wasAuto = GetAuto();
  if (s.empty()) return;
  if (s == u"auto") {
    SetAuto(true);
    FValue = 0;
    return;
  }
  SetAuto(false);
  if (s == u"inherit") {
    Flags.Include(mfInherit);
    return;
  }
  Flags.Exclude(mfInherit);
  size_t n = 0;
  while (n < s.size() && IsNumberPrefixChar(s[n])) ++n;
  if (n == 0) {
    SetAuto(wasAuto);
    return;
  }
  // Text without a recognised suffix keeps this unit. For "12px" the number run ends at 2, and the
  // following p and x then select muPX.
  FMUnit = muNone;
  double number = FastStrToFloat(StringView(s).substr(0, n));
  SetValue(SaturatedSingle(number));
  Char c1 = n < s.size() ? s[n] : Char(0);
  Char c2 = n + 1 < s.size() ? s[n + 1] : Char(0);
  switch (c1) {
    case u'%': FMUnit = muPercent; break;
    case u'c':
      if (c2 == u'm') FMUnit = muCM;
      break;
    case u'e':
      if (c2 == u'm') {
        FMUnit = muEM;
      } else if (c2 == u'x') {
        FMUnit = muEX;
      } else if (c2 == u'-' || (c2 >= u'0' && c2 <= u'9')) {
        // An exponent: the run of '-' and digits after the 'e', read as an integer.
        size_t i = n + 1;
        bool negative = false;
        bool digits = false;
        int64_t e = 0;
        bool valid = true;
        // For "1e-2" this yields e = 2 and negative, so the value becomes 0.01. A minus after a
        // digit or a second minus voids the exponent, which then counts as 0.
        for (; i < s.size() && (s[i] == u'-' || (s[i] >= u'0' && s[i] <= u'9')); ++i) {
          if (s[i] == u'-') {
            if (digits || negative) valid = false;
            negative = true;
          } else {
            digits = true;
            if (e < 100000) e = e * 10 + (s[i] - u'0');  // saturates far beyond any float
          }
        }
        if (!valid || !digits) e = 0;
        if (negative) e = -e;
        // Zero is handled apart because 0 times an infinite power would be NaN. A huge result such
        // as 1e99 ends at the largest float.
        SetValue(number == 0 ? 0.0f : SaturatedSingle(number * std::pow(10.0, double(e))));
      }
      break;
    case u'i':
      if (c2 == u'n') FMUnit = muIN;
      break;
    case u'm':
      if (c2 == u'm') FMUnit = muMM;
      break;
    case u'p':
      if (c2 == u'x') FMUnit = muPX;
      else if (c2 == u't') FMUnit = muPt;
      else if (c2 == u'c') FMUnit = muPC;
      break;
    case u'r': FMUnit = muREM; break;
    case u's': FMUnit = muS; break;
    case u'v':
      if (c2 == u'w') FMUnit = muVW;
      else if (c2 == u'h') FMUnit = muVH;
      break;
    default: break;
  }
}

void TMeasure::Decode(TCSSTokenSequence& TS) {
  // Flags from an earlier value must not survive. An unknown identifier ends with just this flag
  // and the previous number and unit.
  Flags = TMeasureFlags{mfNotAuto};
  Calc = nullptr;
  if (TS.Eof || !TS.T) return;
  const TCSSToken& tok = *TS.T;
  switch (tok.CType) {
    case ctNumber:
      SetValue(tok.AsFloat());
      FMUnit = muPX;
      break;
    case ctPercentage:
      SetValue(tok.AsFloat());
      FMUnit = muPercent;
      break;
    case ctDimension:
      SetValue(tok.AsFloat());
      FMUnit = tok.MUnit;
      break;
    case ctFunction:
      Flags.Clear();
      if (rtl::SameText(tok.Name, u"calc")) {
        // Only the pointer to the token list is stored; evaluation waits for Px or ScaledPx. Any
        // other function leaves the flags empty, which means auto.
        Calc = TS.FPTokens;
        Flags.Include(mfNotAuto);
      }
      break;
    case ctIdent: {
      StringView k = tok.Name;
      if (rtl::SameText(k, u"auto")) {
        FValue = 0;
        SetAuto(true);
      } else if (rtl::SameText(k, u"inherit")) {
        Flags.Include(mfInherit);
      } else if (rtl::SameText(k, u"initial")) {
        Flags = TMeasureFlags{mfInitial};
      } else if (rtl::SameText(k, u"normal")) {
        FValue = 0;
        FMUnit = muNone;
        // Unlike "initial", which leaves the measure auto, "normal" is a definite 0 that mfInitial
        // still marks as a default.
        Flags = TMeasureFlags{mfNotAuto, mfInitial};
      } else if (k == u"none") {
        Flags.Clear();
      } else {
        for (const TSizeKeyword& kw : kSizeKeywords) {
          if (rtl::SameText(k, kw.Name)) {
            SetValue(kw.Value);
            FMUnit = kw.Unit;
            Flags.Include(kw.Flag);
            break;
          }
        }
      }
      break;
    }
    default:
      break;
  }
}

// Em, rem, vw and vh do not count here, although they too are resolved through the style.
bool TMeasure::Relative() const { return FMUnit == muPercent || GetAuto() || Calc != nullptr; }

// Since Style is kept, a copied em length resolves against the font size of the receiving style.
void TMeasure::Assign(const TMeasure& AValue) {
  FValue = AValue.FValue;
  FMUnit = AValue.FMUnit;
  Flags = AValue.Flags;
  Calc = AValue.Calc;
  Parent = AValue.Parent;
}

String TMeasure::AsString() const {
  if (GetAuto()) return u"auto";
  if (Flags.Contains(mfZero)) return u"0";
  return rtl::FormatFloat(u"0.###", FValue) + kUnitSuffix[FMUnit];
}

// A plain 1.5 with a base of 16 gives 24; without a base it stays 1.5.
float TMeasure::BasedValue(float v) const { return Parent ? v * *Parent : v; }

float TMeasure::RootFontSizePx(bool Scaled) const {
  if (!Style || tRootFontDepth >= kMaxRootFontDepth) return kDefaultRootFontSize;
  TMeasure root;
  if (!Style->MeasureRootFontSize(root)) return kDefaultRootFontSize;
  // The root size may itself be in rem and come back here through Px or ScaledPx. If a root of
  // 2rem keeps asking, the fifth request gets 13, so an unscaled first one returns 13 * 2^4 = 208.
  // The counter must drop again afterwards, or later lookups on this thread would be cut short.
  ++tRootFontDepth;
  float px = Scaled ? float(root.ScaledPx()) : root.Px();
  --tRootFontDepth;
  return px;
}

float TMeasure::ViewFraction(float v, bool Width) const {
  const rtl::TRectF* r = Style ? Style->MeasureViewRect() : nullptr;
  if (!r) return 0;
  float scale = Style->MeasurePixelScale();
  // Written as a negation so that NaN is caught as well as zero and negative scales.
  if (!(scale > 0)) scale = 1;  // a broken scale must not divide by zero
  return (v * (Width ? r->Width() : r->Height()) / 100) / scale;
}

float TMeasure::Px() {
  if (!Flags.Contains(mfNotAuto)) return 0;
  // mfZero describes the stored number, which a pending calc() is about to replace, so the
  // shortcut needs Calc to be null.
  if (Flags.Contains(mfZero) && !Calc) return 0;
  if (Calc) DecodeCalc();
  float v = FValue;
  switch (FMUnit) {
    case muPX: return v;
    case muPercent: return Parent ? *Parent * v / 100 : 0;
    case muIN: return v * 96;
    case muMM: return v * 96 / 25.4f;
    case muPt: return v * 96 / 72;
    case muCM: return v * 96 / 2.54f;
    case muEM: return v * (Style ? Style->MeasureFontSize() : kDefaultRootFontSize);
    case muEX: return v * 11;
    case muPC: return v * 96 / 6;
    case muREM: return v * RootFontSizePx(false);
    case muVW: return ViewFraction(v, true);
    case muVH: return ViewFraction(v, false);
    default: return BasedValue(v);  // muMS, muS, muDeg, muNone
  }
}

int32_t TMeasure::ScaledPx() {
  if (!Flags.Contains(mfNotAuto)) return 0;
  if (Flags.Contains(mfZero) && !Calc) return 0;
  if (Calc) DecodeCalc();
  float z = Style ? Style->MeasureZoom() : 1.0f;
  float v = FValue;
  double px;
  if (z == 1.0f) {
    // With a font size of 13, 0.5em is 6.5 and gives 6 here, whereas 6.5px gives 7 below.
    if (FMUnit == muEM) return SaturatedRound(double(Px()));  // halves to even
    px = FMUnit == muREM ? double(v) * RootFontSizePx(true) : double(Px());
  } else {
    switch (FMUnit) {
      case muPX: px = double(z) * v; break;
      // Zoom is not applied to the base: 50% of 200 is 100 at any zoom.
      case muPercent: px = Parent ? double(*Parent) * v / 100 : 0; break;
      case muREM: px = double(z) * v * RootFontSizePx(true); break;
      case muVW: px = double(z) * ViewFraction(v, true); break;
      case muVH: px = double(z) * ViewFraction(v, false); break;
      case muMS:
      case muS:
      case muDeg:
      case muNone: px = v; break;
      default: px = double(z) * Px(); break;  // in, mm, pt, cm, em, ex, pc
    }
  }
  return SaturatedRound(px, true);
}

}  // namespace qv
