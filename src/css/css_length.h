// The engine's length: a number with a unit and flags, bound to the computed style that owns it
// and to the number its percentages refer to. Conversion to pixels happens late, when layout
// asks, so that percentages, em, rem, vw/vh and calc() see the sizes of the moment.
#pragma once

#include <cstdint>

#include "css/css_small_set.h"
#include "css/css_token_sequence.h"
#include "css/css_units.h"
#include "rtl/enums.h"
#include "rtl/geometry.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

enum TMeasureFlag : uint8_t {
  mfNotAuto,  // the measure holds a value; without it the measure is auto
  mfInherit,  // the value is "inherit"
  mfInitial,  // the value is "initial", or the measure stands for an absent value
  mfLeft,     // the position keyword that produced the value
  mfRight,
  mfCenter,
  mfTop,
  mfBottom,
  mfChanged,
  mfZero,  // the number was set to 0 through SetValue
};
extern const rtl::TEnumNames MeasureFlagNames;

// Held in 16 bits: every compiled value carries two measures.
using TMeasureFlags = TCSSSmallSet<TMeasureFlag, uint16_t>;

struct TMeasure;

// What a length needs of the computed style that owns it to resolve em, rem, vw, vh and zoom.
// The computed style implements it; the defaults describe a style without an element.
class TMeasureContext {
 public:
  virtual ~TMeasureContext() = default;
  // The pixels of 1em: the style's integer font size.
  virtual float MeasureFontSize() const { return 13; }
  // The style's zoom factor.
  virtual float MeasureZoom() const { return 1; }
  // The font size of the document's root element (the nearest ancestor tagged html) as a
  // measure bound to the root's style. False when the owning element has no parent node.
  virtual bool MeasureRootFontSize(TMeasure& M) const { return false; }
  // The rectangle vw and vh are fractions of (the element's outer rectangle, or the document's
  // view for laid-out elements); null when the style has no element.
  virtual const rtl::TRectF* MeasureViewRect() const { return nullptr; }
  // The element's pixel scale (1.0 for plain nodes).
  virtual float MeasurePixelScale() const { return 1; }
};

// A length, copied by value. Style, Parent and Calc are not owned: the percent base is read at
// the moment of resolution, and the calc() tokens belong to the compiled rule, so a measure with
// a calc expression must not outlive its rule.
struct TMeasure {
  float FValue = 0;
  TMeasureUnit FMUnit = muPX;
  TMeasureFlags Flags;
  TMeasureContext* Style = nullptr;  // the owning computed style; may be null
  const float* Parent = nullptr;     // the percent base; may be null
  PCSSTokens Calc = nullptr;         // the tokens of a calc() value, from the "calc" token on

  // Number 0, unit muNone, no flags, owned by AStyle, no base, no calc.
  void Init(TMeasureContext* AStyle);
  // True when mfNotAuto is absent.
  bool GetAuto() const { return !Flags.Contains(mfNotAuto); }
  // True removes mfNotAuto and the calc expression; False adds mfNotAuto. Number and unit stay.
  void SetAuto(bool AAuto);
  // When AValue differs from the number: stores it, adds mfNotAuto, maintains mfZero, removes
  // mfInitial and the calc expression. The unit is not changed.
  void SetValue(float AValue);
  // SetValue, then mfNotAuto and the unit muPX.
  void SetPx(float AValue);
  void SetPx(int32_t AValue);
  // Reads a length from attribute text ("12px", "50%", "1.5", "auto", "inherit").
  void Parse(const String& s);
  // Reads a length from the current token of TS; the cursor does not move.
  void Decode(TCSSTokenSequence& TS);
  // Evaluates the calc() expression into FValue in pixels (unit muPX), keeping Calc.
  void DecodeCalc();
  // True for a percentage, an auto measure or a calc expression: it depends on its surroundings.
  bool Relative() const;
  // Copies number, unit, flags, calc expression and percent base; Style stays.
  void Assign(const TMeasure& AValue);
  // The measure as CSS text: "auto", "0", or the number (at most three decimals) and the unit.
  String AsString() const;

  // The length in CSS pixels (96 to the inch). A calc expression is evaluated first.
  float Px();
  // The length in whole device pixels, multiplied by the owning style's zoom, rounded halves
  // away from zero (em at zoom 1 rounds halves to even).
  int32_t ScaledPx();

 private:
  float BasedValue(float v) const;  // v times the percent base when there is one
  float RootFontSizePx(bool Scaled) const;
  float ViewFraction(float v, bool Width) const;
};

// Rounds to the nearest 32-bit integer, halves to even (or away from zero with HalfAway);
// values beyond the 32-bit range saturate and NaN gives 0.
int32_t SaturatedRound(double v, bool HalfAway = false);
// Converts a double to a float, saturating at the float range instead of overflowing.
float SaturatedSingle(double v);

}  // namespace qv
