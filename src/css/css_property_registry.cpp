/*
 * Keeps one record per CSS property name, telling the rest of the engine how the property's value
 * is typed, what its percentages refer to, whether it is inherited and whether a change of it
 * needs a new layout. The first call of CSSPropertyRegistry builds the registry from static
 * tables: the properties first, then their keyword enumerations, then the links from shorthands to
 * longhands, since the later steps look up records made by the first. Registrations added from
 * outside wait in a list until that build, and run directly once it is done. Registering a name
 * again resets its record in place, so pointers to it stay valid.
 */
#include "css/css_property_registry.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "foundation/robin_hood_dictionary.h"

namespace qv {

namespace {

// One name per TCSSProperty id, each at the position of its ordinal, so a new id needs its name at
// the matching place. The spellings follow the enumerators, including cspBorderTopLeftradius and
// cspbackgroundPositionY. An id can be named here without having a row in kProperties, as cspFill
// is; Find knows such a property only if an added registration supplies it.
const char16_t* const kCSSProperty[] = {
    u"cspUnknown", u"cspDisplay", u"cspFloat", u"cspPage", u"cspPointerEvents", u"cspSize",
    u"cspPosition", u"cspColumnRule", u"cspColumnGap", u"cspColumnWidth", u"cspColumnCount",
    u"cspTransition", u"cspTransitionDelay", u"cspContentEditable", u"cspAppearance",
    u"cspMinWidth", u"cspMaxWidth", u"cspMinHeight", u"cspMaxHeight", u"cspLineHeight",
    u"cspFont", u"cspFontFamily", u"cspTextIndent", u"cspLetterSpacing", u"cspBorderSpacing",
    u"cspLeft", u"cspTop", u"cspRight", u"cspBottom", u"cspMarginLeft", u"cspMarginTop",
    u"cspMarginRight", u"cspMarginBottom", u"cspMargin", u"cspPaddingLeft", u"cspPaddingTop",
    u"cspPaddingRight", u"cspPaddingBottom", u"cspPadding", u"cspWidth", u"cspHeight",
    u"cspTableLayout", u"cspTextOverflow", u"cspDraggable", u"cspColor",
    u"cspTextDecorationColor", u"cspTextDecorationStyle", u"cspTextDecorationLine",
    u"cspTextDecoration", u"cspPageBreakBefore", u"cspPageBreakAfter", u"cspPageBreakInside",
    u"cspResize", u"cspBoxReflect", u"cspBorder", u"cspBorderRadius", u"cspBorderTopLeftradius",
    u"cspBorderTopRightRadius", u"cspBorderBottomLeftRadius", u"cspBorderBottomRightRadius",
    u"cspBorderColor", u"cspBorderTopColor", u"cspBorderRightColor", u"cspBorderBottomColor",
    u"cspBorderLeftColor", u"cspBorderWidth", u"cspBorderTopWidth", u"cspBorderRightWidth",
    u"cspBorderBottomWidth", u"cspBorderLeftWidth", u"cspBorderStyle", u"cspBorderTopStyle",
    u"cspBorderRightStyle", u"cspBorderBottomStyle", u"cspBorderLeftStyle", u"cspBorderTop",
    u"cspBorderRight", u"cspBorderBottom", u"cspBorderLeft", u"cspBoxShadow", u"cspTextShadow",
    u"cspFlexDirection", u"cspJustifyContent", u"cspAlignItems", u"cspAlignSelf",
    u"cspFlexBasis", u"cspFlexGrow", u"cspFlexShrink", u"cspFlexWrap", u"cspFlex",
    u"cspTextTransform", u"cspCursor", u"cspBorderCollapse", u"cspTextAlign", u"cspFontSize",
    u"cspFontStyle", u"cspFontWeight", u"cspOpacity", u"cspListStyleType", u"cspListStyle",
    u"cspBoxSizing", u"cspVerticalAlign", u"cspOverflowX", u"cspOverflowY", u"cspOverflow",
    u"cspBackground", u"cspBackgroundColor", u"cspBackgroundImage", u"cspBackgroundPositionX",
    u"cspbackgroundPositionY", u"cspBackgroundPosition", u"cspBackgroundRepeat",
    u"cspBackgroundAttachment", u"cspBackgroundOrigin", u"cspBackgroundSize", u"cspWritingMode",
    u"cspContent", u"cspTransform", u"cspTransformOrigin", u"cspVisibility", u"cspZIndex",
    u"cspDirection", u"cspWordWrap", u"cspWordBreak", u"cspClipPath", u"cspDominantBaseline",
    u"cspFill", u"cspFillOpacity", u"cspFillRule", u"cspStroke", u"cspStrokeWidth",
    u"cspStrokeOpacity", u"cspStopColor", u"cspBreakAfter", u"cspStopOpacity",
    u"cspStrokeDasharray", u"cspStrokeDashoffset", u"cspStrokeLinejoin", u"cspStrokeLinecap",
    u"cspShapeRendering", u"cspTextAnchor", u"cspWhiteSpace", u"cspZoom", u"cspFilter",
    u"cspHyphens", u"cspTabStops", u"cspTabInterval", u"cspAnimation", u"cspAnimationName",
    u"cspAnimationDuration", u"cspAnimationTimingFunction", u"cspClear", u"cspCounterReset",
    u"cspCounterIncrement", u"cspTransitionDuration", u"cspWordSpacing",
    u"cspListStylePosition", u"cspMaskImage", u"cspOutline", u"cspOutlineColor",
    u"cspOutlineStyle", u"cspOutlineWidth", u"cspOutlineOffset", u"cspFontFeatureSettings",
    u"cspFontKerning",
};
// Catches a name that is missing or one too many, but not two names in the wrong order.
static_assert(std::size(kCSSProperty) == size_t(CSSPropertyCount));

// The assertion below measures the table against cptComplex, which therefore has to stay the last
// enumerator; a type added after it would go unnoticed.
const char16_t* const kCSSPropertyType[] = {u"cptLength", u"cptNumber", u"cptColor",
                                            u"cptString", u"cptEnum",   u"cptComplex"};
static_assert(std::size(kCSSPropertyType) == size_t(cptComplex) + 1);

// The same holds here for cpptContainerHeight as the last enumerator.
const char16_t* const kCSSPropertyParentType[] = {u"cpptWidth", u"cpptHeight", u"cpptFontSize",
                                                  u"cpptContainerWidth",
                                                  u"cpptContainerHeight"};
static_assert(std::size(kCSSPropertyParentType) == size_t(cpptContainerHeight) + 1);

// One row becomes one Register call. Keyword enumerations and longhands are not part of the row;
// they come from kEnumTypes and kShorthands, which refer to the property by its name.
struct TPropertyRow {
  // The key of the registry. The spelling must be the same in the other two tables, because a row
  // there whose name is not found is passed over without a message.
  const char16_t* Name;
  TCSSProperty Id;
  // Decides how StyleChanged compares an old and a new value and how SetLastPropValue stores one:
  // as a float for lengths and numbers, as an integer for colours and enumerations.
  TCSSPropertyType PropType;
  // Selects the size that TBaseElementStyle::GetPropParent hands out as the base of percentages.
  // The margin and padding rows name the container's width for all four sides, top and bottom
  // included. Enumeration, colour and string rows carry cpptWidth.
  TCSSPropertyParentType ParentType;
  // Whether the value passes from parent to child, as for color but not for width.
  bool Inherited;
  // Separates a new layout from mere repainting when a value changes: StyleChanged asks for a
  // repaint only when color changes, but for a recalculation as well when width does. A property
  // that moves or resizes boxes needs true here, or the old layout is kept after a restyle.
  bool AffectsLayout;
};

// The engine's properties in id order. Every side shorthand (border-top, -right, -bottom,
// -left) changes border widths and so needs a new layout, like border itself.
const TPropertyRow kProperties[] = {
    {u"unknown", cspUnknown, cptNumber, cpptWidth, false, false},
    {u"display", cspDisplay, cptEnum, cpptWidth, false, true},
    {u"float", cspFloat, cptEnum, cpptWidth, false, false},
    {u"page", cspPage, cptNumber, cpptWidth, false, false},
    {u"pointer-events", cspPointerEvents, cptEnum, cpptWidth, true, false},
    {u"size", cspSize, cptComplex, cpptWidth, false, false},
    {u"position", cspPosition, cptEnum, cpptWidth, false, true},
    {u"column-rule", cspColumnRule, cptComplex, cpptWidth, false, true},
    {u"column-gap", cspColumnGap, cptLength, cpptWidth, false, true},
    {u"column-width", cspColumnWidth, cptLength, cpptWidth, false, true},
    {u"column-count", cspColumnCount, cptNumber, cpptWidth, false, true},
    {u"transition", cspTransition, cptComplex, cpptWidth, false, false},
    {u"transition-delay", cspTransitionDelay, cptNumber, cpptWidth, false, false},
    {u"contenteditable", cspContentEditable, cptEnum, cpptWidth, true, false},
    {u"appearance", cspAppearance, cptEnum, cpptWidth, false, true},
    {u"min-width", cspMinWidth, cptLength, cpptContainerWidth, false, true},
    {u"max-width", cspMaxWidth, cptLength, cpptContainerWidth, false, true},
    {u"min-height", cspMinHeight, cptLength, cpptContainerHeight, false, true},
    {u"max-height", cspMaxHeight, cptLength, cpptContainerHeight, false, true},
    {u"line-height", cspLineHeight, cptLength, cpptFontSize, true, true},
    {u"font", cspFont, cptComplex, cpptFontSize, false, true},
    {u"font-family", cspFontFamily, cptString, cpptWidth, true, true},
    {u"text-indent", cspTextIndent, cptLength, cpptWidth, true, true},
    {u"letter-spacing", cspLetterSpacing, cptLength, cpptWidth, false, true},
    {u"border-spacing", cspBorderSpacing, cptLength, cpptWidth, false, true},
    {u"left", cspLeft, cptLength, cpptContainerWidth, false, true},
    {u"top", cspTop, cptLength, cpptContainerHeight, false, true},
    {u"right", cspRight, cptLength, cpptContainerWidth, false, true},
    {u"bottom", cspBottom, cptLength, cpptContainerHeight, false, true},
    {u"margin-left", cspMarginLeft, cptLength, cpptContainerWidth, false, true},
    {u"margin-top", cspMarginTop, cptLength, cpptContainerWidth, false, true},
    {u"margin-right", cspMarginRight, cptLength, cpptContainerWidth, false, true},
    {u"margin-bottom", cspMarginBottom, cptLength, cpptContainerWidth, false, true},
    {u"margin", cspMargin, cptLength, cpptContainerWidth, false, true},
    {u"padding-left", cspPaddingLeft, cptLength, cpptContainerWidth, false, true},
    {u"padding-top", cspPaddingTop, cptLength, cpptContainerWidth, false, true},
    {u"padding-right", cspPaddingRight, cptLength, cpptContainerWidth, false, true},
    {u"padding-bottom", cspPaddingBottom, cptLength, cpptContainerWidth, false, true},
    {u"padding", cspPadding, cptLength, cpptContainerWidth, false, true},
    {u"width", cspWidth, cptLength, cpptContainerWidth, false, true},
    {u"height", cspHeight, cptLength, cpptContainerHeight, false, true},
    {u"table-layout", cspTableLayout, cptEnum, cpptWidth, false, true},
    {u"text-overflow", cspTextOverflow, cptEnum, cpptWidth, false, false},
    {u"draggable", cspDraggable, cptEnum, cpptWidth, false, false},
    {u"color", cspColor, cptColor, cpptWidth, true, false},
    {u"text-decoration-color", cspTextDecorationColor, cptColor, cpptWidth, false, false},
    {u"text-decoration-style", cspTextDecorationStyle, cptEnum, cpptWidth, false, false},
    {u"text-decoration-line", cspTextDecorationLine, cptEnum, cpptWidth, false, false},
    {u"text-decoration", cspTextDecoration, cptComplex, cpptWidth, false, false},
    {u"page-break-before", cspPageBreakBefore, cptEnum, cpptWidth, false, false},
    {u"page-break-after", cspPageBreakAfter, cptEnum, cpptWidth, false, false},
    {u"page-break-inside", cspPageBreakInside, cptEnum, cpptWidth, true, false},
    {u"resize", cspResize, cptEnum, cpptWidth, false, false},
    {u"box-reflect", cspBoxReflect, cptComplex, cpptWidth, false, false},
    {u"border", cspBorder, cptComplex, cpptWidth, false, true},
    {u"border-radius", cspBorderRadius, cptLength, cpptWidth, false, false},
    {u"border-top-left-radius", cspBorderTopLeftradius, cptLength, cpptWidth, false, false},
    {u"border-top-right-radius", cspBorderTopRightRadius, cptLength, cpptWidth, false, false},
    {u"border-bottom-left-radius", cspBorderBottomLeftRadius, cptLength, cpptWidth, false, false},
    {u"border-bottom-right-radius", cspBorderBottomRightRadius, cptLength, cpptWidth, false, false},
    {u"border-color", cspBorderColor, cptColor, cpptWidth, false, false},
    {u"border-top-color", cspBorderTopColor, cptColor, cpptWidth, false, false},
    {u"border-right-color", cspBorderRightColor, cptColor, cpptWidth, false, false},
    {u"border-bottom-color", cspBorderBottomColor, cptColor, cpptWidth, false, false},
    {u"border-left-color", cspBorderLeftColor, cptColor, cpptWidth, false, false},
    {u"border-width", cspBorderWidth, cptLength, cpptWidth, false, true},
    {u"border-top-width", cspBorderTopWidth, cptLength, cpptWidth, false, true},
    {u"border-right-width", cspBorderRightWidth, cptLength, cpptWidth, false, true},
    {u"border-bottom-width", cspBorderBottomWidth, cptLength, cpptWidth, false, true},
    {u"border-left-width", cspBorderLeftWidth, cptLength, cpptWidth, false, true},
    {u"border-style", cspBorderStyle, cptEnum, cpptWidth, false, true},
    {u"border-top-style", cspBorderTopStyle, cptEnum, cpptWidth, false, true},
    {u"border-right-style", cspBorderRightStyle, cptEnum, cpptWidth, false, true},
    {u"border-bottom-style", cspBorderBottomStyle, cptEnum, cpptWidth, false, true},
    {u"border-left-style", cspBorderLeftStyle, cptEnum, cpptWidth, false, true},
    {u"border-top", cspBorderTop, cptComplex, cpptWidth, false, true},
    {u"border-right", cspBorderRight, cptComplex, cpptWidth, false, true},
    {u"border-bottom", cspBorderBottom, cptComplex, cpptWidth, false, true},
    {u"border-left", cspBorderLeft, cptComplex, cpptWidth, false, true},
    {u"box-shadow", cspBoxShadow, cptComplex, cpptWidth, false, false},
    {u"text-shadow", cspTextShadow, cptComplex, cpptWidth, true, false},
    {u"flex-direction", cspFlexDirection, cptEnum, cpptWidth, false, true},
    {u"justify-content", cspJustifyContent, cptEnum, cpptWidth, false, true},
    {u"align-items", cspAlignItems, cptEnum, cpptWidth, false, true},
    {u"align-self", cspAlignSelf, cptEnum, cpptWidth, false, true},
    {u"flex-basis", cspFlexBasis, cptLength, cpptWidth, false, true},
    {u"flex-grow", cspFlexGrow, cptNumber, cpptWidth, false, true},
    {u"flex-shrink", cspFlexShrink, cptNumber, cpptWidth, false, true},
    {u"flex-wrap", cspFlexWrap, cptEnum, cpptWidth, false, true},
    {u"flex", cspFlex, cptComplex, cpptWidth, false, true},
    {u"text-transform", cspTextTransform, cptEnum, cpptWidth, true, true},
    {u"cursor", cspCursor, cptEnum, cpptWidth, true, false},
    {u"border-collapse", cspBorderCollapse, cptEnum, cpptWidth, true, false},
    {u"text-align", cspTextAlign, cptEnum, cpptWidth, true, true},
    {u"font-size", cspFontSize, cptLength, cpptFontSize, true, true},
    {u"font-style", cspFontStyle, cptEnum, cpptWidth, true, true},
    {u"font-weight", cspFontWeight, cptEnum, cpptWidth, true, true},
    {u"opacity", cspOpacity, cptNumber, cpptWidth, false, false},
    {u"list-style-type", cspListStyleType, cptEnum, cpptWidth, true, true},
    {u"list-style", cspListStyle, cptComplex, cpptWidth, true, true},
    {u"box-sizing", cspBoxSizing, cptEnum, cpptWidth, false, false},
    {u"vertical-align", cspVerticalAlign, cptEnum, cpptWidth, false, true},
    {u"overflow-x", cspOverflowX, cptEnum, cpptWidth, false, true},
    {u"overflow-y", cspOverflowY, cptEnum, cpptWidth, false, true},
    {u"overflow", cspOverflow, cptEnum, cpptWidth, false, true},
    {u"background", cspBackground, cptComplex, cpptWidth, false, false},
    {u"background-color", cspBackgroundColor, cptColor, cpptWidth, false, false},
    {u"background-image", cspBackgroundImage, cptComplex, cpptWidth, false, false},
    {u"background-position-x", cspBackgroundPositionX, cptLength, cpptWidth, false, false},
    {u"background-position-y", cspbackgroundPositionY, cptLength, cpptHeight, false, false},
    {u"background-position", cspBackgroundPosition, cptLength, cpptWidth, false, false},
    {u"background-repeat", cspBackgroundRepeat, cptEnum, cpptWidth, false, false},
    {u"background-attachment", cspBackgroundAttachment, cptEnum, cpptWidth, false, false},
    {u"background-origin", cspBackgroundOrigin, cptEnum, cpptWidth, false, false},
    {u"background-size", cspBackgroundSize, cptComplex, cpptWidth, false, false},
    {u"writing-mode", cspWritingMode, cptEnum, cpptWidth, true, false},
    {u"content", cspContent, cptString, cpptWidth, false, false},
    {u"transform", cspTransform, cptComplex, cpptWidth, false, false},
    {u"transform-origin", cspTransformOrigin, cptLength, cpptWidth, false, false},
    {u"visibility", cspVisibility, cptEnum, cpptWidth, false, false},
    {u"z-index", cspZIndex, cptNumber, cpptWidth, false, false},
    {u"direction", cspDirection, cptEnum, cpptWidth, true, true},
    {u"word-wrap", cspWordWrap, cptEnum, cpptWidth, true, true},
    {u"word-break", cspWordBreak, cptEnum, cpptWidth, true, true},
    {u"break-after", cspBreakAfter, cptEnum, cpptWidth, false, false},
    {u"white-space", cspWhiteSpace, cptEnum, cpptWidth, true, true},
    {u"zoom", cspZoom, cptNumber, cpptWidth, false, true},
    {u"filter", cspFilter, cptComplex, cpptWidth, false, false},
    {u"hyphens", cspHyphens, cptEnum, cpptWidth, true, false},
    {u"tab-stops", cspTabStops, cptComplex, cpptWidth, false, false},
    {u"tab-interval", cspTabInterval, cptLength, cpptWidth, false, false},
    {u"animation", cspAnimation, cptComplex, cpptWidth, false, false},
    {u"animation-name", cspAnimationName, cptString, cpptWidth, false, false},
    {u"animation-duration", cspAnimationDuration, cptNumber, cpptWidth, false, false},
    {u"animation-timing-function", cspAnimationTimingFunction, cptEnum, cpptWidth, false, false},
    {u"clear", cspClear, cptString, cpptWidth, false, false},
    {u"counter-reset", cspCounterReset, cptComplex, cpptWidth, false, false},
    {u"counter-increment", cspCounterIncrement, cptString, cpptWidth, false, false},
    {u"transition-duration", cspTransitionDuration, cptNumber, cpptWidth, false, false},
    {u"word-spacing", cspWordSpacing, cptLength, cpptFontSize, false, true},
    {u"list-style-position", cspListStylePosition, cptEnum, cpptWidth, true, true},
    {u"mask-image", cspMaskImage, cptComplex, cpptWidth, false, false},
    {u"outline", cspOutline, cptComplex, cpptWidth, false, false},
    {u"outline-color", cspOutlineColor, cptColor, cpptWidth, false, false},
    {u"outline-style", cspOutlineStyle, cptEnum, cpptWidth, false, false},
    {u"outline-width", cspOutlineWidth, cptLength, cpptWidth, false, false},
    {u"outline-offset", cspOutlineOffset, cptLength, cpptWidth, false, false},
    {u"font-feature-settings", cspFontFeatureSettings, cptComplex, cpptWidth, true, false},
    {u"font-kerning", cspFontKerning, cptEnum, cpptWidth, false, false},
};

// Connects an enumeration property with the type its keywords are read into.
struct TEnumRow {
  const char16_t* Name;
  // The prefix of the enumerator names, which a keyword in CSS does not have: with "ls", the
  // keyword "none" of border-style stands for lsNone.
  const char16_t* Prefix;
  // Kept by address in the record, so the names object must live as long as the registry.
  const rtl::TEnumNames* TypeInfo;
};

// Several properties can share one type, as the border sides do with LineStyleNames. A prefix
// means something only together with its type: "tl" serves both table-layout and
// text-decoration-line, "fw" both flex-wrap and font-weight. A cptEnum property without a row here
// has no EnumType, and TryKeyword then fails for it.
const TEnumRow kEnumTypes[] = {
    {u"display", u"ds", &DisplayStyleNames},
    {u"float", u"f", &FloatNames},
    {u"pointer-events", u"pe", &CSSPointerEventsNames},
    {u"position", u"ep", &ElementPositionNames},
    {u"appearance", u"ca", &CSSAppearanceNames},
    {u"table-layout", u"tl", &CSSTableLayoutNames},
    {u"text-overflow", u"to", &CSSTextOverflowNames},
    {u"draggable", u"dg", &CSSDraggableNames},
    {u"text-decoration-style", u"ts", &CSSTextDecorationStyleNames},
    {u"text-decoration-line", u"tl", &CSSTextDecorationLineNames},
    {u"page-break-before", u"pb", &CSSPageBreakNames},
    {u"page-break-after", u"pb", &CSSPageBreakNames},
    {u"page-break-inside", u"pb", &CSSPageBreakNames},
    {u"resize", u"er", &ElementResizeNames},
    {u"border-style", u"ls", &LineStyleNames},
    {u"border-top-style", u"ls", &LineStyleNames},
    {u"border-right-style", u"ls", &LineStyleNames},
    {u"border-bottom-style", u"ls", &LineStyleNames},
    {u"border-left-style", u"ls", &LineStyleNames},
    {u"outline-style", u"ls", &LineStyleNames},
    {u"flex-direction", u"fd", &CSSFlexDirectionNames},
    {u"justify-content", u"jc", &CSSJustifyContentNames},
    {u"align-items", u"ai", &CSSAlignItemsNames},
    {u"align-self", u"ai", &CSSAlignItemsNames},
    {u"flex-wrap", u"fw", &CSSFlexWrapNames},
    {u"text-transform", u"ctt", &CSSTextTransformNames},
    {u"cursor", u"ec", &CSSCursorNames},
    {u"border-collapse", u"bc", &BorderCollapseNames},
    {u"text-align", u"th", &HAlignNames},
    {u"font-style", u"cfs", &CSSFontStyleNames},
    {u"font-weight", u"fw", &CSSFontWeightNames},
    {u"list-style-type", u"lst", &ListStyleTypeNames},
    {u"box-sizing", u"bs", &BoxSizingNames},
    {u"vertical-align", u"va", &VAlignNames},
    {u"overflow-x", u"eo", &ElementOverflowNames},
    {u"overflow-y", u"eo", &ElementOverflowNames},
    {u"background-repeat", u"br", &BackgroundRepeatNames},
    {u"background-attachment", u"ba", &BackgroundAttachmentNames},
    {u"background-origin", u"bo", &BackgroundOriginNames},
    {u"writing-mode", u"wm", &CSSWritingModeNames},
    {u"visibility", u"cv", &CSSVisibilityNames},
    {u"direction", u"cd", &CSSDirectionNames},
    {u"word-wrap", u"ww", &CSSWordWrapNames},
    {u"word-break", u"wb", &CSSWordBreakNames},
    {u"break-after", u"cba", &CSSBreakAfterNames},
    {u"white-space", u"ws", &WhiteSpaceNames},
    {u"hyphens", u"ch", &CSSHyphensNames},
    {u"animation-timing-function", u"tm", &CSSTimingNames},
    {u"list-style-position", u"lsp", &CSSListStylePositionNames},
    {u"font-kerning", u"km", &FontKerningModeNames},
};

// The four-sided rows run top, right, bottom, left, the order in which CSS lists the values, and
// the corners of border-radius run clockwise from the top left. A longhand may be a shorthand
// itself: border leads to border-color, border-style and border-width, and through them on a
// second level to twelve side properties.
struct TShorthandRow {
  const char16_t* Name;
  // Four places are enough for the longest row. A row with fewer names has the rest filled with
  // null by the language, and RegisterCSSProperties skips those.
  const char16_t* Longhands[4];  // unused places are null
};

// Shorthands and their longhands, in expansion order.
const TShorthandRow kShorthands[] = {
    {u"font", {u"font-style", u"font-weight", u"font-size", u"font-family"}},
    {u"margin", {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}},
    {u"padding", {u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}},
    {u"border-radius", {u"border-top-left-radius", u"border-top-right-radius", u"border-bottom-right-radius", u"border-bottom-left-radius"}},
    {u"border-color", {u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color"}},
    {u"border-width", {u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width"}},
    {u"border-style", {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"}},
    {u"border", {u"border-color", u"border-style", u"border-width"}},
    {u"flex", {u"flex-grow", u"flex-shrink", u"flex-basis"}},
    {u"list-style", {u"list-style-type"}},
    {u"text-decoration", {u"text-decoration-line", u"text-decoration-color", u"text-decoration-style"}},
    {u"overflow", {u"overflow-x", u"overflow-y"}},
    {u"background-position", {u"background-position-x", u"background-position-y"}},
    {u"outline", {u"outline-style", u"outline-color", u"outline-width"}},
};

}  // namespace

const rtl::TEnumNames CSSPropertyNames(kCSSProperty);
const rtl::TEnumNames CSSPropertyTypeNames(kCSSPropertyType);
const rtl::TEnumNames CSSPropertyParentTypeNames(kCSSPropertyParentType);

// NameText is built from the member Name and not from the parameter, so Name must be declared, and
// thereby initialised, before it. FLowerCaseName records whether lower-casing leaves the name
// unchanged: true for "margin-top", false for "--Gap".
TCSSPropRec::TCSSPropRec(TCSSPropertyRegistry& ARegistry, StringView AName, TCSSProperty AId,
                         TCSSPropertyType APropType, TCSSPropertyParentType AParentType,
                         bool AInherited, bool AAffectsLayout)
    : Name(AName), NameText(Name.data(), Name.size(), nullptr), Id(AId), PropType(APropType),
      ParentType(AParentType), Inherited(AInherited), AffectsLayout(AAffectsLayout),
      FRegistry(ARegistry), FLowerCaseName(rtl::AsciiLowerCase(AName) == AName) {}

// Sets the prefix, the type and the index built from both in one step, so that the three agree.
// The index is what makes TryKeyword quick; calling this again replaces it. TypeInfo is kept as a
// pointer and must not be a temporary.
TCSSPropRec& TCSSPropRec::SetEnumType(StringView Prefix, const rtl::TEnumNames& TypeInfo) {
  EnumPrefix = String(Prefix);
  EnumType = &TypeInfo;
  FKeywords = std::make_unique<TCSSKeywordIndex>(TypeInfo, Prefix);
  return *this;
}

// The longhand has to be registered already; an unknown name is dropped silently. The order of
// calls becomes the order in SubProps. Duplicates are not checked, so adding the same name twice
// enters it twice.
TCSSPropRec& TCSSPropRec::AddSubProp(StringView AName) {
  if (TCSSPropRec* sub = FRegistry.Find(AName)) SubProps.push_back(sub);
  return *this;
}

// Turns a keyword into the ordinal of its enumerator, first through the index or the slower direct
// search, then through the aliases. Ordinal is written only on success, so the caller's value
// survives an unknown keyword.
bool TCSSPropRec::TryKeyword(StringView Keyword, int32_t& Ordinal) const {
  // Covers properties that are not enumerations and records that Register has reset and
  // SetEnumType has not filled again.
  if (!EnumType) return false;
  // The index answers as FindKeyword does; it is taken while it was made for these fields.
  int32_t i = FKeywords && FKeywords->MadeFor(EnumType, EnumPrefix)
                  ? FKeywords->Find(Keyword)
                  : EnumType->FindKeyword(EnumPrefix, Keyword);
  // CSS spellings that differ from the member's name ("disc" for lstDisk).
  if (i < 0) i = FindKeywordAlias(*EnumType, Keyword);
  // Neither the enumerator names nor the aliases know the keyword.
  if (i < 0) return false;
  Ordinal = i;
  return true;
}

// The dictionary reads its key from inside each record, at the offset of Name. Name must therefore
// stay unchanged as long as the record is in the dictionary; Register keeps to this when it resets
// a record.
TCSSPropertyRegistry::TCSSPropertyRegistry(int32_t ACapacity)
    : FItems(std::make_unique<THtObjectDictionary>(ACapacity, true,
                                                   FieldOffset(&TCSSPropRec::Name))) {}

TCSSPropertyRegistry::~TCSSPropertyRegistry() = default;

// Looks first in a small table of recent hits and only then in the dictionary. The result is null
// for an unknown name, and such a miss is not remembered, so it costs the full search each time.
TCSSPropRec* TCSSPropertyRegistry::Find(StringView Name) const {
  // Must come before the next test, which reads the first character.
  if (Name.empty()) return nullptr;
  // As long as no name with a leading dash has been registered, names such as "--gap" or "-x-y"
  // are turned away by this one flag, without a search.
  if (Name[0] == u'-' && !FDashNames.load(std::memory_order_acquire)) return nullptr;
  // Each slot holds one record, and different names can share a slot; a later hit simply replaces
  // the earlier one.
  std::atomic<TCSSPropRec*>& recent = FRecent[RecentSlot(Name)];
  TCSSPropRec* rec = recent.load(std::memory_order_acquire);
  // The slot may belong to another name, so the record counts only if its name is exactly the one
  // asked for.
  if (rec && StringView(rec->Name) == Name) return rec;
  int32_t slot = FItems->IndexOf(Name);
  if (slot < 0) return nullptr;
  rec = static_cast<TCSSPropRec*>(FItems->Objects(slot));
  // The release store pairs with the acquire load above: a thread that picks up the pointer from
  // the slot also sees the record's content as this thread saw it.
  recent.store(rec, std::memory_order_release);
  return rec;
}

// Creates the record of a new name or resets that of a known one, and returns it so that the
// caller can go on with SetEnumType and AddSubProp. After a reset those two calls are needed
// again, since the enumeration and the longhands are cleared.
TCSSPropRec& TCSSPropertyRegistry::Register(StringView Name, TCSSProperty Id,
                                            TCSSPropertyType PropType,
                                            TCSSPropertyParentType ParentType, bool Inherited,
                                            bool AffectsLayout) {
  if (TCSSPropRec* existing = Find(Name)) {
    // Compiled values may point at the entry already: reset it in place.
    existing->Id = Id;
    existing->PropType = PropType;
    existing->ParentType = ParentType;
    existing->Inherited = Inherited;
    existing->AffectsLayout = AffectsLayout;
    // Without this, registering a shorthand a second time would append its longhands to the old
    // ones; margin would then have eight instead of four.
    existing->SubProps.clear();
    // The keyword index stays in the record, but TryKeyword gives up while EnumType is null, and
    // later uses the index only if MadeFor confirms that it belongs to the current type and
    // prefix.
    existing->EnumType = nullptr;
    existing->EnumPrefix.clear();
    existing->DefaultNumber = 0;
    return *existing;
  }
  // Held by a unique_ptr until the dictionary has taken the record, so that an exception from
  // AddObject does not leak it.
  auto rec = std::make_unique<TCSSPropRec>(*this, Name, Id, PropType, ParentType, Inherited,
                                           AffectsLayout);
  FItems->AddObject(rec.get());
  // Set only after the record is in the dictionary. In the other order a Find could pass the dash
  // test and still miss the name. The flag is never cleared.
  if (!Name.empty() && Name[0] == u'-') FDashNames.store(true, std::memory_order_release);
  // Gives up ownership to the dictionary; the reference handed out is the record itself, not a
  // copy.
  return *rec.release();
}

int32_t TCSSPropertyRegistry::Count() const { return FItems->Count(); }

// Pos is the dictionary's cursor and carries the walk from one call to the next, so the caller
// must not change it in between. The cast holds because Register puts nothing but TCSSPropRec into
// FItems.
TCSSPropRec* TCSSPropertyRegistry::GetNext(int32_t& Pos) const {
  return static_cast<TCSSPropRec*>(FItems->GetNext(Pos));
}

// Runs in three passes whose order matters. Since Register resets a known record before the later
// passes fill it, a second run over the same registry ends with the same enumerations and
// longhands, not with doubled ones.
void RegisterCSSProperties(TCSSPropertyRegistry& Registry) {
  for (const TPropertyRow& r : kProperties)
    Registry.Register(r.Name, r.Id, r.PropType, r.ParentType, r.Inherited, r.AffectsLayout);
  // Has to follow the first pass: Register clears EnumType, and Find needs the records to exist.
  for (const TEnumRow& e : kEnumTypes) {
    if (TCSSPropRec* rec = Registry.Find(e.Name)) rec->SetEnumType(e.Prefix, *e.TypeInfo);
  }
  // Links are made only after all properties exist, because a shorthand may stand before its
  // longhands in kProperties: font comes before font-size and font-weight, and AddSubProp would
  // drop both if they were linked row by row.
  for (const TShorthandRow& s : kShorthands) {
    TCSSPropRec* rec = Registry.Find(s.Name);
    if (!rec) continue;
    for (const char16_t* longhand : s.Longhands)
      if (longhand) rec->AddSubProp(longhand);
  }
}

namespace {

// The registrations of higher layers, and the registry once it is built, under one lock: a
// registration added while the registry is being built runs either in the build or after it.
struct TAddedRegistrations {
  // Guards both fields below; neither may be read or written without it.
  std::mutex Lock;
  // Functions still to be run, in the order in which they were added. Plain function pointers
  // carry no state, so a registration has to bring along everything it needs itself.
  std::vector<void (*)(TCSSPropertyRegistry&)> Pending;
  // Null until the build has finished. It decides whether AddCSSPropertyRegistration puts a
  // function in the list or calls it.
  TCSSPropertyRegistry* Built = nullptr;
};

// Created on first use, so it exists for a static initialiser in any source file, whatever order
// those run in.
TAddedRegistrations& AddedRegistrations() {
  // Never destroyed: a registration may come from a static initialiser or at exit.
  static TAddedRegistrations* added = new TAddedRegistrations;
  return *added;
}

}  // namespace

// The language runs the initialiser once; other threads that call in meanwhile wait for it. Later
// calls only return the pointer.
TCSSPropertyRegistry& CSSPropertyRegistry() {
  static TCSSPropertyRegistry* registry = [] {
    static TCSSPropertyRegistry instance(511);
    // The engine's own properties come first, so that a pending registration can find them, link
    // to them or reset them.
    RegisterCSSProperties(instance);
    TAddedRegistrations& added = AddedRegistrations();
    // Held while the pending functions run. Such a function must work on the registry it is given:
    // calling CSSPropertyRegistry would re-enter this initialiser, and calling
    // AddCSSPropertyRegistration would wait for a lock its own thread holds.
    std::lock_guard<std::mutex> lock(added.Lock);
    for (auto* reg : added.Pending) reg(instance);
    added.Pending.clear();
    // Set under the same lock that covered the pending list, so no registration can fall between
    // the two: it was either in the list just run or will find Built set.
    added.Built = &instance;
    return &instance;
  }();
  return *registry;
}

// Can be called before or after the registry is built, and does not trigger the build itself. Each
// call makes the function run once: during the build, or at once if that is over. Adding the same
// function twice runs it twice.
void AddCSSPropertyRegistration(void (*Register)(TCSSPropertyRegistry&)) {
  TAddedRegistrations& added = AddedRegistrations();
  TCSSPropertyRegistry* built;
  {
    std::lock_guard<std::mutex> lock(added.Lock);
    // Copied out under the lock, so that the decision and the call below rest on the same state.
    built = added.Built;
    if (!built) {
      added.Pending.push_back(Register);
      return;
    }
  }
  // Called after the lock is released, so that here, unlike during the build, the function may add
  // further registrations or ask for the registry.
  Register(*built);
}

}  // namespace qv
