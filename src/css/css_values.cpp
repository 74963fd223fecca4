/*
 * Compiles a declared value into the form the computed style reads: the property entry, the
 * procedure that applies it and, depending on the property's type, a 32-bit result in the first
 * token or a measure. CompileValue works in a fixed order: name, hash colours, procedure, inherit,
 * then the switch on the type, and later steps rely on earlier ones. TCSSSecondMeasure holds the
 * optional length after a slash, either its own or shared.
 */
#include "css/css_values.h"

#include <iterator>

#include "css/css_rules.h"
#include "css/css_token_sequence.h"
#include "markup/colour_values.h"

namespace qv {

using namespace std::string_view_literals;

namespace {

const char16_t* const kValueProc[] = {
    u"vpNone",          u"vpApplyGeneric",    u"vpApplyBackground",
    u"vpApplyDisplay",  u"vpApplyFontWeight", u"vpApplyWhiteSpace",
};
// Only the count is checked here and in the asserts below; the order of the names has to be kept
// in step with the enumeration by hand.
static_assert(std::size(kValueProc) == size_t(vpApplyWhiteSpace) + 1);

const char16_t* const kFontVariant[] = {u"fvNormal", u"fwSmallCaps"};
static_assert(std::size(kFontVariant) == size_t(fwSmallCaps) + 1);

const char16_t* const kBackgroundSize[] = {u"bsAuto", u"bsSize", u"bsCover", u"bsContain"};
static_assert(std::size(kBackgroundSize) == size_t(bsContain) + 1);

const char16_t* const kGradientDirection[] = {
    u"gsTop",      u"gsLeft",       u"gsRight",       u"gsBottom",
    u"gsTopLeft",  u"gsTopRight",   u"gsBottomLeft",  u"gsBottomRight",
};
static_assert(std::size(kGradientDirection) == size_t(gsBottomRight) + 1);

const char16_t* const kBoxReflect[] = {u"brNone", u"brBelow", u"brAbove", u"brLeft", u"brRight"};
static_assert(std::size(kBoxReflect) == size_t(brRight) + 1);

const char16_t* const kOrientation[] = {u"coPortrait", u"coLandscape", u"coDefault"};
static_assert(std::size(kOrientation) == size_t(coDefault) + 1);

const char16_t* const kElementClear[] = {u"ecLeft", u"ecRight"};
static_assert(std::size(kElementClear) == size_t(ecRight) + 1);

// The properties whose values the computed style applies through its general ApplyValue.
const TCSSproperties& AppliedProperties() {
  // Built once, on the first call. CompileValue asks it only for vpApplyGeneric, so background,
  // display, font-weight and white-space need no entry.
  static const TCSSproperties set{
      cspPosition,          cspTransition,           cspTextDecorationLine,
      cspTextDecoration,    cspFontStyle,            cspBackgroundColor,
      cspBackgroundImage,   cspBackgroundPositionX,  cspbackgroundPositionY,
      cspBackgroundPosition, cspBackgroundAttachment, cspBackgroundSize,
      cspVisibility,        cspZIndex,               cspDirection,
      cspWordWrap,          cspWordBreak,            cspClipPath,
      cspDominantBaseline,  cspFill,                 cspFillRule,
      cspStroke,            cspStrokeWidth,          cspStopColor,
      cspStopOpacity,       cspStrokeDasharray,      cspStrokeDashoffset,
      cspStrokeLinejoin,    cspStrokeLinecap,        cspShapeRendering,
      cspTextAnchor,        cspZoom,                 cspHyphens,
      cspAnimation,         cspAnimationName,        cspAnimationDuration,
      cspAnimationTimingFunction, cspClear,          cspCounterReset,
      cspCounterIncrement,  cspTransitionDuration,
  };
  return set;
}

// Falls back to the entry named unknown for empty or unregistered names. CompileValue dereferences
// the result, so that entry must be registered before values are compiled.
TCSSPropRec* FindPropRec(StringView Name) {
  TCSSPropertyRegistry& reg = CSSPropertyRegistry();
  TCSSPropRec* rec = Name.empty() ? nullptr : reg.Find(Name);
  if (rec) return rec;
  // The entry is registered once and reset in place when registered again, so it is found once.
  static TCSSPropRec* const unknown = reg.Find(u"unknown");
  return unknown ? unknown : reg.Find(u"unknown");
}

uint32_t TextDecorationBits(StringView Text) {
  if (Text == u"underline"sv) return CSSTextStyleUnderline;
  if (Text == u"line-through"sv) return CSSTextStyleStrikeOut;
  if (Text == u"underline line-through"sv || Text == u"line-through underline "sv)
    return CSSTextStyleUnderline | CSSTextStyleStrikeOut;
  return 0;
}

}  // namespace

const rtl::TEnumNames CSSValueProcNames(kValueProc);
const rtl::TEnumNames CSSFontVariantNames(kFontVariant);
const rtl::TEnumNames BackgroundSizeNames(kBackgroundSize);
const rtl::TEnumNames GradientDirectionNames(kGradientDirection);
const rtl::TEnumNames CSSBoxReflectNames(kBoxReflect);
const rtl::TEnumNames CSSOrientationNames(kOrientation);
const rtl::TEnumNames ElementClearNames(kElementClear);

TCSSSecondMeasure& TCSSSecondMeasure::operator=(const TCSSSecondMeasure& o) {
  if (this != &o) {
    // An owned measure is copied by value, so two objects never own the same one; a null or the
    // common absent measure is shared by pointer.
    if (o.Owned())
      Set(*o.FMeasure);
    else {
      Free();
      FMeasure = o.FMeasure;
    }
  }
  return *this;
}

TCSSSecondMeasure& TCSSSecondMeasure::operator=(TCSSSecondMeasure&& o) noexcept {
  if (this != &o) {
    // Free comes first, or the old measure would leak; the source then gives up its pointer so
    // that only one side deletes it.
    Free();
    FMeasure = o.FMeasure;
    o.FMeasure = nullptr;
  }
  return *this;
}

void TCSSSecondMeasure::Set(const TMeasure& M) {
  // An owned measure is overwritten in place, which saves an allocation; a shared one must not be
  // written and is replaced by a new copy.
  if (Owned())
    *FMeasure = M;
  else
    FMeasure = new TMeasure(M);
}

void TCSSSecondMeasure::SetAbsent() noexcept {
  Free();
  FMeasure = &AbsentMeasure();
}

const TMeasure& TCSSSecondMeasure::DefaultMeasure() noexcept {
  static const TMeasure m;
  return m;
}

TMeasure& TCSSSecondMeasure::AbsentMeasure() noexcept {
  // Never written: handed out as const only.
  static TMeasure m = [] {
    TMeasure r;
    r.Init(nullptr);
    r.Flags = TMeasureFlags{mfInitial};
    return r;
  }();
  return m;
}

// Returns false for a colour that ReadColor rejects and for a keyword outside the enumeration,
// except with var() and font-weight. Tokens are changed in place.
bool CompileValue(TCSSValue& Value, TCSSSection* ASection) {
  // Names are nearly always written in lower case: the registry is asked with the name as
  // written, and when an entry with a lower-case name has it, that is the lower-cased name.
  // The entry may have been found by whoever made the value (the shorthand expansion does so).
  const TCSSTokenText& written = Value.NameToken.Name;
  TCSSPropRec* known = Value.PropRec && Value.PropRec->NameText == written
                           ? Value.PropRec
                           : CSSPropertyRegistry().Find(written);
  if (known && known->LowerCaseName()) {
    Value.Name = known->NameText;
  } else {
    known = nullptr;
    bool lower = true;
    // Unsigned wrap-around makes this a single test for A to Z: C gives 2 and fails, a gives 32
    // and passes, and the hyphen gives 45 - 65, which wraps to 65516 and passes.
    for (Char c : written.view()) lower = lower && Char(c - u'A') >= 26;
    if (lower)
      Value.Name = written;
    else
      Value.Name = rtl::AsciiLowerCase(written);
  }
  Value.ValueProc = vpNone;
  if (Value.Name.empty() || Value.Tokens.empty()) {
    // Nothing to compile, but readers of the value may still look at its entry.
    if (!Value.PropRec) Value.PropRec = FindPropRec(Value.Name);
    return true;
  }
  Value.ValueProc = vpApplyGeneric;

  for (TCSSToken& t : Value.Tokens) {
    // A nonzero field already holds a colour. The token's text lacks the "#", so fff is parsed as
    // #fff; an invalid colour leaves the field 0. Later tokens count too, as in "1px solid #f00".
    if (t.CType != ctHash || t.Color() != 0) continue;
    uint32_t c = ParseColor(u"#" + t.Name);
    if (c != clInvalidColor) t.SetColor(c);
  }

  TCSSToken& F = Value.Tokens[0];
  const TCSSTokenText& name = Value.Name;
  if (name == u"background"sv) {
    Value.ValueProc = vpApplyBackground;
  } else if (name == u"display"sv) {
    Value.ValueProc = vpApplyDisplay;
  } else if (name == u"font-weight"sv) {
    Value.ValueProc = vpApplyFontWeight;
  } else if (name == u"white-space"sv) {
    Value.ValueProc = vpApplyWhiteSpace;
  } else if (name == u"text-decoration"sv || name == u"text-decoration-line"sv) {
    F.SetColor(TextDecorationBits(F.Name));
  }

  Value.Vendor = name[0] == u'-';
  Value.Inherit = F.Name == u"inherit"sv;
  Value.PropRec = known ? known : FindPropRec(name);
  TCSSPropRec& rec = *Value.PropRec;
  if (Value.ValueProc == vpApplyGeneric && !AppliedProperties().Contains(rec.Id))
    Value.ValueProc = vpNone;

  // Must come before the switch, which would look up inherit as a keyword or colour of the
  // property and could reject the value.
  if (Value.Inherit) {
    F.SetColor(CSSInheritValue);
    return true;
  }

  switch (rec.PropType) {
    case cptColor: {
      TCSSTokenSequence ts;
      ts.Init(&Value.Tokens);
      uint32_t color = F.Color();
      bool ok = ts.ReadColor(color);
      Value.Tokens[0].SetColor(color);
      return ok;
    }
    case cptEnum: {
      if (!rec.EnumType) {
        F.SetColor(0);
        return true;
      }
      int32_t ordinal = 0;
      if (rec.TryKeyword(F.Name, ordinal)) {
        F.SetColor(uint32_t(ordinal));
        return true;
      }
      F.SetColor(CSSBadKeywordValue);
      // A custom property's keyword is known only when the style replaces the reference: the
      // value stays, read as no keyword until then.
      if (F.CType == ctFunction && F.Name == u"var"sv) return true;
      // A weight such as 700 need not be a keyword, so font-weight is never rejected here.
      return rec.Id == cspFontWeight;
    }
    case cptLength: {
      TCSSTokenSequence ts;
      bool isCalc = F.CType == ctFunction && rtl::SameText(F.Name, u"calc"sv);
      // Decodes from the tokens the section hands back, which live with the rule and not with this
      // value.
      if (isCalc && ASection) {
        ts.Init(ASection->AddCalcValue(Value.Tokens));
      } else {
        ts.Init(&Value.Tokens);
      }
      Value.Measure.Init(nullptr);
      Value.Measure.Decode(ts);
      // Without a rule there is nothing to keep the calc() tokens alive with.
      if (isCalc && !ASection) Value.Measure.SetAuto(true);
      // For "10px/20px" the tokens are 10px, / and 20px; Next(2) goes from index 0 to the 20px,
      // which needs Decode to leave the cursor on the first value.
      if (Value.Tokens.size() > 1 && Value.Tokens[1].Name == u"/"sv) {
        TMeasure second;
        second.Init(nullptr);
        ts.Next(2);
        second.Decode(ts);
        if (second.Calc) second.Calc = nullptr;
        Value.Measure2.Set(second);
      } else {
        Value.Measure2.SetAbsent();
      }
      const TCSSToken& first = Value.Tokens[0];
      // A bare 1.5 is a factor and gets muNone, while 150% and 20px keep their units; keywords
      // such as normal also end up here.
      if (rec.Id == cspLineHeight && first.CType != ctPercentage && first.CType != ctDimension)
        Value.Measure.FMUnit = muNone;
      if (rec.Id == cspFontSize && first.Name == u"medium"sv) {
        Value.Measure.FMUnit = muPX;
        Value.Measure.SetValue(18);
      }
      return true;
    }
    // Values of other types stay as tokens and are accepted without a check.
    default:
      return true;
  }
}

}  // namespace qv
