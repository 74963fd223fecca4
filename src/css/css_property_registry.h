// The registry of the CSS properties the engine understands: one entry per property, telling how
// its values are parsed (value type and keyword enumeration), what a percentage refers to,
// whether it is inherited, whether a change of it needs a new layout, and for a shorthand which
// longhands it stands for. The parser and the cascade look entries up by name when they compile
// declarations; compiled values keep a pointer to their entry.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_keyword_enums.h"
#include "css/css_keyword_index.h"
#include "css/css_token_text.h"
#include "foundation/object.h"
#include "rtl/enums.h"
#include "rtl/set.h"
#include "rtl/strings.h"

namespace qv {

class THtObjectDictionary;

// The property ids. Computed styles index their values by these ordinals, so the order is fixed.
// The sixteen SVG presentation properties (cspClipPath ... cspTextAnchor, cspBreakAfter excepted)
// are registered by the SVG elements, not here.
enum TCSSProperty : uint8_t {
  cspUnknown, cspDisplay, cspFloat, cspPage, cspPointerEvents, cspSize, cspPosition,
  cspColumnRule, cspColumnGap, cspColumnWidth, cspColumnCount, cspTransition,
  cspTransitionDelay, cspContentEditable, cspAppearance, cspMinWidth, cspMaxWidth, cspMinHeight,
  cspMaxHeight, cspLineHeight, cspFont, cspFontFamily, cspTextIndent, cspLetterSpacing,
  cspBorderSpacing, cspLeft, cspTop, cspRight, cspBottom, cspMarginLeft, cspMarginTop,
  cspMarginRight, cspMarginBottom, cspMargin, cspPaddingLeft, cspPaddingTop, cspPaddingRight,
  cspPaddingBottom, cspPadding, cspWidth, cspHeight, cspTableLayout, cspTextOverflow,
  cspDraggable, cspColor, cspTextDecorationColor, cspTextDecorationStyle, cspTextDecorationLine,
  cspTextDecoration, cspPageBreakBefore, cspPageBreakAfter, cspPageBreakInside, cspResize,
  cspBoxReflect, cspBorder, cspBorderRadius, cspBorderTopLeftradius, cspBorderTopRightRadius,
  cspBorderBottomLeftRadius, cspBorderBottomRightRadius, cspBorderColor, cspBorderTopColor,
  cspBorderRightColor, cspBorderBottomColor, cspBorderLeftColor, cspBorderWidth,
  cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth,
  cspBorderStyle, cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle,
  cspBorderLeftStyle, cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft,
  cspBoxShadow, cspTextShadow, cspFlexDirection, cspJustifyContent, cspAlignItems, cspAlignSelf,
  cspFlexBasis, cspFlexGrow, cspFlexShrink, cspFlexWrap, cspFlex, cspTextTransform, cspCursor,
  cspBorderCollapse, cspTextAlign, cspFontSize, cspFontStyle, cspFontWeight, cspOpacity,
  cspListStyleType, cspListStyle, cspBoxSizing, cspVerticalAlign, cspOverflowX, cspOverflowY,
  cspOverflow, cspBackground, cspBackgroundColor, cspBackgroundImage, cspBackgroundPositionX,
  cspbackgroundPositionY, cspBackgroundPosition, cspBackgroundRepeat, cspBackgroundAttachment,
  cspBackgroundOrigin, cspBackgroundSize, cspWritingMode, cspContent, cspTransform,
  cspTransformOrigin, cspVisibility, cspZIndex, cspDirection, cspWordWrap, cspWordBreak,
  cspClipPath, cspDominantBaseline, cspFill, cspFillOpacity, cspFillRule, cspStroke,
  cspStrokeWidth, cspStrokeOpacity, cspStopColor, cspBreakAfter, cspStopOpacity,
  cspStrokeDasharray, cspStrokeDashoffset, cspStrokeLinejoin, cspStrokeLinecap,
  cspShapeRendering, cspTextAnchor, cspWhiteSpace, cspZoom, cspFilter, cspHyphens, cspTabStops,
  cspTabInterval, cspAnimation, cspAnimationName, cspAnimationDuration,
  cspAnimationTimingFunction, cspClear, cspCounterReset, cspCounterIncrement,
  cspTransitionDuration, cspWordSpacing, cspListStylePosition, cspMaskImage, cspOutline,
  cspOutlineColor, cspOutlineStyle, cspOutlineWidth, cspOutlineOffset, cspFontFeatureSettings,
  cspFontKerning,
};

extern const rtl::TEnumNames CSSPropertyNames;

inline constexpr int32_t CSSPropertyCount = int32_t(cspFontKerning) + 1;

// One bit per property id.
using TCSSproperties = rtl::Set<TCSSProperty, size_t(CSSPropertyCount)>;

// How a value is parsed; cptComplex values need their own parser (shadows, transforms,
// shorthands).
enum TCSSPropertyType : uint8_t { cptLength, cptNumber, cptColor, cptString, cptEnum, cptComplex };
extern const rtl::TEnumNames CSSPropertyTypeNames;

// What a percentage refers to.
enum TCSSPropertyParentType : uint8_t {
  cpptWidth,  // the element's own width (the default)
  cpptHeight,
  cpptFontSize,
  cpptContainerWidth,
  cpptContainerHeight,
};
extern const rtl::TEnumNames CSSPropertyParentTypeNames;

class TCSSPropertyRegistry;

// One registry entry, owned by the registry. Entries are never freed or moved while the registry
// lives, so pointers to them stay valid.
class TCSSPropRec : public TObject {
 public:
  TCSSPropRec(TCSSPropertyRegistry& ARegistry, StringView AName, TCSSProperty AId,
              TCSSPropertyType APropType, TCSSPropertyParentType AParentType, bool AInherited,
              bool AAffectsLayout);
  TCSSPropRec(const TCSSPropRec&) = delete;  // NameText points into this entry's Name
  TCSSPropRec& operator=(const TCSSPropRec&) = delete;

  String Name;  // lower case; the registry key
  // The name as a token text that compiled values take instead of a copy. It borrows the
  // characters of Name without a reference count: a value already relies on its entry living
  // as long as it does (PropRec), and so it may rely on the entry's name.
  TCSSTokenText NameText;
  // True when Name holds no ASCII capital (so a name found with it needs no lower-casing).
  bool LowerCaseName() const { return FLowerCaseName; }
  TCSSProperty Id;
  TCSSPropertyType PropType;
  TCSSPropertyParentType ParentType;
  // Reading the property also searches the ancestors when the element has no value of its own.
  bool Inherited;
  // A changed value needs a new layout; other changes only need a repaint.
  bool AffectsLayout;
  // The longhands of a shorthand, in expansion order; empty for a longhand.
  std::vector<TCSSPropRec*> SubProps;
  // The keyword enumeration (its member names in ordinal order) and its prefix; none for a
  // property without keywords.
  const rtl::TEnumNames* EnumType = nullptr;
  String EnumPrefix;
  float DefaultNumber = 0;

  // Stores the keyword enumeration; returns the entry so that calls chain.
  TCSSPropRec& SetEnumType(StringView Prefix, const rtl::TEnumNames& TypeInfo);
  // Appends the registered entry Name to SubProps; an unregistered name adds nothing.
  TCSSPropRec& AddSubProp(StringView AName);
  // The ordinal of a keyword in the entry's enumeration: every "-" removed, the prefix put in
  // front, ASCII case ignored ("inline-block" on display gives dsInlineBlock). False when the
  // entry has no enumeration or the keyword is none of its members.
  bool TryKeyword(StringView Keyword, int32_t& Ordinal) const;

 private:
  TCSSPropertyRegistry& FRegistry;
  bool FLowerCaseName;
  // The lookup of EnumType with EnumPrefix, made by SetEnumType.
  std::unique_ptr<const TCSSKeywordIndex> FKeywords;
};

// Property entries by name. Lookups compare names exactly (case-sensitive), so callers pass
// lower-case names. Lookups answer null rather than raising.
class TCSSPropertyRegistry {
 public:
  explicit TCSSPropertyRegistry(int32_t ACapacity = 511);
  ~TCSSPropertyRegistry();
  TCSSPropertyRegistry(const TCSSPropertyRegistry&) = delete;
  TCSSPropertyRegistry& operator=(const TCSSPropertyRegistry&) = delete;

  // The entry of Name, or null.
  TCSSPropRec* Find(StringView Name) const;
  // Adds an entry (DefaultNumber 0, no longhands, no enumeration) and returns it for chaining.
  // Registering a name again resets that entry in place, so pointers to it stay valid.
  TCSSPropRec& Register(StringView Name, TCSSProperty Id, TCSSPropertyType PropType,
                        TCSSPropertyParentType ParentType, bool Inherited, bool AffectsLayout);
  int32_t Count() const;
  // Iteration in slot order: start Pos at 0; null at the end.
  TCSSPropRec* GetNext(int32_t& Pos) const;

 private:
  std::unique_ptr<THtObjectDictionary> FItems;
  // The entries found last, by a cheap hash of the name: every declaration of a style sheet asks
  // for its property, and a few dozen names make up most of them. Entries are never freed while
  // the registry lives, so a slot may hold any entry; the name is compared before it is taken.
  static constexpr size_t kRecentSlots = 256;
  // Whether a registered name starts with "-". Style sheets are full of names that do (custom
  // properties, vendor prefixes) and that are no entry: without such an entry they are
  // answered at once.
  std::atomic<bool> FDashNames{false};
  mutable std::array<std::atomic<TCSSPropRec*>, kRecentSlots> FRecent{};
  static size_t RecentSlot(StringView Name) {
    return (Name.size() * 131 + size_t(Name.front()) * 31 + size_t(Name.back()) * 7 +
            size_t(Name[Name.size() / 2])) % kRecentSlots;
  }
};

// Registers the 149 properties of the CSS engine ("unknown" included) in Registry.
void RegisterCSSProperties(TCSSPropertyRegistry& Registry);

// The process's registry, built with the engine's properties on first use and freed at exit.
// Read-only after start-up except for the registrations added below.
TCSSPropertyRegistry& CSSPropertyRegistry();

// Adds properties of a higher layer (the SVG elements' presentation properties) to the
// process's registry: at once when it is built already, else when it is built, right after the
// engine's own, so a program that never styles a document never builds it. Register works
// on the registry it is given and must not call CSSPropertyRegistry().
void AddCSSPropertyRegistration(void (*Register)(TCSSPropertyRegistry&));

}  // namespace qv
