// Declarations and their compiled form. Each declaration of a rule is a TCSSValue: the property
// name, the value as tokens, and what the compile step derived from them once (the registry
// entry, keyword ordinals, colours and lengths), so that styling an element never parses text
// again. The compile result of keyword, colour and "inherit" values is kept in the 32-bit value
// field of the first token: an ARGB colour, a keyword's ordinal, CSSInheritValue for "inherit",
// CSSBadKeywordValue for a keyword outside the property's enumeration.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_length.h"
#include "css/css_property_registry.h"
#include "css/css_tokenizer.h"
#include "foundation/object.h"
#include "rtl/enums.h"
#include "rtl/strings.h"

namespace qv {

class TCSSSection;

inline constexpr uint32_t CSSInheritValue = 888;
inline constexpr uint32_t CSSBadKeywordValue = 999;

// The apply procedure of a compiled value: which routine of the computed style applies it. The
// computed style owns the routines and dispatches on this value; vpNone means the value is
// only read on demand through the getters.
enum TCSSValueProc : uint8_t {
  vpNone,
  vpApplyGeneric,     // the style's ApplyValue
  vpApplyBackground,  // reads the background shorthand into the style's background
  vpApplyDisplay,     // sets the display value (inherit: the parent's)
  vpApplyFontWeight,  // sets or clears the bold and light text style bits
  vpApplyWhiteSpace,  // sets the white-space value
};
extern const rtl::TEnumNames CSSValueProcNames;

// The second length of a declaration (written after "/"), which few declarations have: stored
// out of line when there is one. Before the compile step it reads as a default measure; a length
// property without a second length reads as a measure flagged mfInitial (absent), as the compile
// step leaves it. Copies are independent.
class TCSSSecondMeasure {
 public:
  TCSSSecondMeasure() noexcept = default;
  TCSSSecondMeasure(const TCSSSecondMeasure& o)
      : FMeasure(o.Owned() ? new TMeasure(*o.FMeasure) : o.FMeasure) {}
  TCSSSecondMeasure(TCSSSecondMeasure&& o) noexcept : FMeasure(o.FMeasure) { o.FMeasure = nullptr; }
  TCSSSecondMeasure& operator=(const TCSSSecondMeasure& o);
  TCSSSecondMeasure& operator=(TCSSSecondMeasure&& o) noexcept;
  ~TCSSSecondMeasure() { Free(); }

  const TMeasure& get() const noexcept { return FMeasure ? *FMeasure : DefaultMeasure(); }
  operator const TMeasure&() const noexcept { return get(); }
  const TMeasure* operator->() const noexcept { return &get(); }
  // Stores M as the second length.
  void Set(const TMeasure& M);
  // No second length: the measure reads as flagged mfInitial.
  void SetAbsent() noexcept;

 private:
  // Null: the default measure; the shared absent measure (not owned); else owned.
  TMeasure* FMeasure = nullptr;

  bool Owned() const noexcept { return FMeasure && FMeasure != &AbsentMeasure(); }
  void Free() noexcept {
    if (Owned()) delete FMeasure;
    FMeasure = nullptr;
  }
  static const TMeasure& DefaultMeasure() noexcept;
  static TMeasure& AbsentMeasure() noexcept;
};

// One declaration. Copies are independent (the token array is copied); the measures may point
// at calc() tokens that the rule keeps alive (TCSSSection::FCalcValues).
struct TCSSValue {
  TCSSTokenText Name;  // the property name, ASCII lower case (set by CompileValue)
  TCSSPropRec* PropRec = nullptr;  // the registry entry; the "unknown" entry for other names
  TCSSToken NameToken;             // the property-name token as written
  TCSSTokens Tokens;  // the value without white space, comments, "!" and "important"
  bool Important = false;
  bool Vendor = false;   // the name starts with "-"
  bool Inherit = false;  // the first token's text is exactly "inherit"
  TCSSValueProc ValueProc = vpNone;
  TMeasure Measure;   // the decoded length of a length property
  TCSSSecondMeasure Measure2;  // a second length after "/"; flagged mfInitial when absent
  TCSSSection* Section = nullptr;  // the rule; none for a longhand made by shorthand expansion
};
static_assert(sizeof(TCSSValue) <= 184);
using PCSSValue = TCSSValue*;
using TCSSValues = std::vector<TCSSValue>;

// Keeps the copy of a calc() value's tokens that a compiled measure points to; owned by the
// rule (TCSSSection::FCalcValues).
class TCSSCalcValueObject : public TObject {
 public:
  TCSSTokens Tokens;
};

// The compile step: lower-cases the name, resolves the registry entry, stores colours of hash
// tokens, keyword ordinals, colours and "inherit" in the first token, decodes lengths and
// chooses the apply procedure. False when the caller should drop the value: a colour property
// whose value is no colour, or a keyword property whose keyword is outside its enumeration
// (font-weight excepted: every number is a weight). ASection receives the calc() token copies;
// it may be null only for values that hold no calc().
bool CompileValue(TCSSValue& Value, TCSSSection* ASection);

// The text-style bits that the compile step stores for text-decoration: underline and
// line-through, in the bit positions of the font style set (hfsUnderline, hfsStrikeOut).
inline constexpr uint32_t CSSTextStyleUnderline = 1u << 2;
inline constexpr uint32_t CSSTextStyleStrikeOut = 1u << 3;

// Keyword enumerations that several units share besides those of the property registry.
enum TCSSFontVariant : uint8_t { fvNormal, fwSmallCaps };
extern const rtl::TEnumNames CSSFontVariantNames;

enum TBackgroundSize : uint8_t { bsAuto, bsSize, bsCover, bsContain };
extern const rtl::TEnumNames BackgroundSizeNames;

enum TGradientDirection : uint8_t {
  gsTop, gsLeft, gsRight, gsBottom, gsTopLeft, gsTopRight, gsBottomLeft, gsBottomRight,
};
extern const rtl::TEnumNames GradientDirectionNames;

enum TCSSBoxReflect : uint8_t { brNone, brBelow, brAbove, brLeft, brRight };
extern const rtl::TEnumNames CSSBoxReflectNames;

enum TCSSOrientation : uint8_t { coPortrait, coLandscape, coDefault };
extern const rtl::TEnumNames CSSOrientationNames;

// Used as a set: none, left, right or both.
enum TElementClear : uint8_t { ecLeft, ecRight };
extern const rtl::TEnumNames ElementClearNames;

}  // namespace qv
