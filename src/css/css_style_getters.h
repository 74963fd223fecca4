// The getters of computed values that the computed style record does not declare itself: the
// box values beyond margins, paddings and sizes (border colours and widths, box sizing, border
// spacing, corner radii), the text and font values, the layout modes (flexible boxes, columns,
// overflow, floats, tables, paging, interaction) and the painting values (background keywords,
// outline, shadows, transform). Each reads the style's matched declarations on demand:
// own values, values inherited from the ancestors' styles, inherit markers and running
// transitions, as the property asks.
//
// Length getters answer a TMeasure owned by the style whose percent base points at the number
// it refers to (a box size of the element or of its container), so that the caller converts it
// to pixels once the sizes are known. None of them raises; an absent property gives the
// getter's default.
#pragma once

#include <cstdint>

#include "css/css_background_values.h"
#include "css/css_computed_style.h"
#include "css/css_keyword_enums.h"
#include "css/css_length.h"
#include "css/css_transforms.h"
#include "css/css_values.h"
#include "rtl/strings.h"

namespace qv {

// ---- Box values -----------------------------------------------------------------------------

// The colour of a border side (ARGB); 0 when the element sets no border there and is no table
// cell. The side's shorthand, colour and style, border and border-color decide.
uint32_t BorderTopColor(TBaseElementStyle& S);
uint32_t BorderRightColor(TBaseElementStyle& S);
uint32_t BorderBottomColor(TBaseElementStyle& S);
uint32_t BorderLeftColor(TBaseElementStyle& S);

// The width of a border side: 0 px while the side's line style is none or hidden, 3 px when a
// style is set without a width, otherwise the width as declared (percentages have no base).
TMeasure BorderTopWidth(TBaseElementStyle& S);
TMeasure BorderRightWidth(TBaseElementStyle& S);
TMeasure BorderBottomWidth(TBaseElementStyle& S);
TMeasure BorderLeftWidth(TBaseElementStyle& S);

TBoxSizing BoxSizing(TBaseElementStyle& S);

// The horizontal and vertical table border spacing (the first and the second value).
TMeasure BorderSpacingX(TBaseElementStyle& S);
TMeasure BorderSpacingY(TBaseElementStyle& S);

// The horizontal (RX) and vertical (RY) radius of a corner. Percentages refer to the border box
// and come back converted to pixels; other lengths keep their unit.
void BorderTopLeftRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY);
void BorderTopRightRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY);
void BorderBottomLeftRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY);
void BorderBottomRightRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY);
// One radius for the whole box (outlines), from border-radius or the top-left corner;
// percentages refer to the larger side of the content box.
void BorderRadius(TBaseElementStyle& S, TMeasure& RX, TMeasure& RY);

// ---- Text and font values -------------------------------------------------------------------

// The font size; em and percentages refer to the parent's font size. Without a declaration
// the parent's size in pixels.
TMeasure FontSize(TBaseElementStyle& S);
// The line height, inherited; a plain number (unit muNone) is a factor of the font size.
// "normal" and the default are 1.2.
TMeasure LineHeight(TBaseElementStyle& S);
TMeasure TextIndent(TBaseElementStyle& S);
TMeasure LetterSpacing(TBaseElementStyle& S);
TMeasure WordSpacing(TBaseElementStyle& S);
TMeasure TabInterval(TBaseElementStyle& S);

// The horizontal alignment with start and end resolved by the direction: left, right, center,
// justify or xcenter.
THAlign TextAlign(TBaseElementStyle& S);
TCSSTextTransform TextTransform(TBaseElementStyle& S);
TCSSTextDecorationLine TextDecorationLine(TBaseElementStyle& S);
TCSSTextDecorationStyle TextDecorationStyle(TBaseElementStyle& S);
uint32_t TextDecorationColor(TBaseElementStyle& S);
uint32_t TextColor(TBaseElementStyle& S);
// Sub and super carry over from inline ancestors; no other value is inherited.
TVAlign VerticalAlign(TBaseElementStyle& S);
TCSSTextOverflow TextOverflow(TBaseElementStyle& S);
TCSSWordWrap WordWrap(TBaseElementStyle& S);
TCSSWordBreak WordBreak(TBaseElementStyle& S);
TCSSHyphens Hyphens(TBaseElementStyle& S);
TCSSDirection Direction(TBaseElementStyle& S);
TCSSWritingMode WritingMode(TBaseElementStyle& S);
TListStyleType ListStyleType(TBaseElementStyle& S);
TCSSListStylePosition ListStylePosition(TBaseElementStyle& S);
TCSSCursor Cursor(TBaseElementStyle& S);
TCSSPointerEvents PointerEvents(TBaseElementStyle& S);
// From 0 to 1; a percentage counts as a fraction of 100.
float Opacity(TBaseElementStyle& S);
// The element's own tab-stops value for the caller to read, or null.
PCSSValue TabStops(TBaseElementStyle& S);
// The text style bits without underline and strike-out, and all of them.
THtFontStyles FontStyle(TBaseElementStyle& S);
THtFontStyles TextStyle(TBaseElementStyle& S);

// ---- Layout modes ---------------------------------------------------------------------------

// A column rule: its width, colour (ARGB) and line style.
struct TCSSColumnRule {
  TMeasure Width;
  uint32_t Color = 0;
  TLineStyle Style = lsNone;
};

TCSSFlexDirection FlexDirection(TBaseElementStyle& S);
TCSSFlexWrap FlexWrap(TBaseElementStyle& S);
TCSSJustifyContent JustifyContent(TBaseElementStyle& S);
TCSSAlignItems AlignItems(TBaseElementStyle& S);
// aiInherit when the element sets no align-self: the container's align-items decides.
TCSSAlignItems AlignSelf(TBaseElementStyle& S);
TMeasure FlexBasis(TBaseElementStyle& S);
float FlexGrow(TBaseElementStyle& S);
float FlexShrink(TBaseElementStyle& S);
// The declared column count rounded to an integer (halves to even); 1 without one.
int32_t ColumnCount(TBaseElementStyle& S);
TMeasure ColumnWidth(TBaseElementStyle& S);
// 1em when not set.
TMeasure ColumnGap(TBaseElementStyle& S);
TCSSColumnRule ColumnRule(TBaseElementStyle& S);
TElementOverflow OverflowX(TBaseElementStyle& S);
TElementOverflow OverflowY(TBaseElementStyle& S);
TFloat Float(TBaseElementStyle& S);
TCSSTableLayout TableLayout(TBaseElementStyle& S);
TBorderCollapse BorderCollapse(TBaseElementStyle& S);
TCSSPageBreak PageBreakBefore(TBaseElementStyle& S);
TCSSPageBreak PageBreakAfter(TBaseElementStyle& S);
// Inherited, but an element whose node ignores page-break-inside stops the search with auto.
TCSSPageBreak PageBreakInside(TBaseElementStyle& S);
TCSSBreakAfter BreakAfter(TBaseElementStyle& S);

// The page selection numbers of the page property.
inline constexpr int32_t CSSPageFirst = 1;
inline constexpr int32_t CSSPageLast = -9991;
inline constexpr int32_t CSSPageOdd = -9992;
inline constexpr int32_t CSSPageEven = -9993;
inline constexpr int32_t CSSPageBeforeLast = -9994;
// The page the element asks for: a page number n (-n when more follows the number) or one of
// the selection numbers above; 0 when none.
int32_t Page(TBaseElementStyle& S);
// The size property's tokens joined by one space ("A4 landscape"); empty when not set.
String PageSize(TBaseElementStyle& S);
// The name inside position: running(name); empty for any other position.
String RunningBlock(TBaseElementStyle& S);
TCSSDraggable Draggable(TBaseElementStyle& S);
TElementResize Resize(TBaseElementStyle& S);
// False when the nearest element that sets contenteditable sets it to false.
bool ContentEditable(TBaseElementStyle& S);
TCSSAppearance Appearance(TBaseElementStyle& S);

// ---- Painting values ------------------------------------------------------------------------

// The background colour (ARGB); 0 when the style sets no background.
uint32_t BackgroundColor(TBaseElementStyle& S);
TBackgroundRepeat BackgroundRepeat(TBaseElementStyle& S);
TBackgroundAttachment BackgroundAttachment(TBaseElementStyle& S);
TBackgroundOrigin BackgroundOrigin(TBaseElementStyle& S);
TMeasure BackgroundPositionX(TBaseElementStyle& S);
TMeasure BackgroundPositionY(TBaseElementStyle& S);

uint32_t OutlineColor(TBaseElementStyle& S);
TLineStyle OutlineStyle(TBaseElementStyle& S);
float OutlineWidthPx(TBaseElementStyle& S);

// The first shadow of box-shadow and of the nearest text-shadow. Lengths and colours are told
// apart by their kind, in any order: two to four lengths (offsets, blur, and for box shadows a
// spread that is not kept), an optional colour (the text colour when none is given) and, for
// box shadows, inset. A value that is no shadow gives an empty record (IsEmpty).
TElementShadow BoxShadow(TBaseElementStyle& S);
TElementShadow TextShadow(TBaseElementStyle& S);
// Quick tests: True when there is certainly no box shadow (the value is read) or no text
// shadow (only whether some element sets one, without reading it).
bool NoShadow(TBaseElementStyle& S);
bool NoTextShadow(TBaseElementStyle& S);

// Fills T with the transform functions of the element and its transform origin (the centre
// when none is set); with UseTransitions the running transform transitions ("transform.x",
// "transform.y", "transform.r", "transform.sx", "transform.sy", "transform.rx") replace or add
// the components they animate. The caller sets the units and percent bases of T's origin
// beforehand; T must stay at one address while its measures are read.
void GetTransform(TBaseElementStyle& S, TTransform& T, bool UseTransitions);
bool HasTransform(TBaseElementStyle& S);
PCSSValue Filter(TBaseElementStyle& S);
PCSSValue BoxReflect(TBaseElementStyle& S);
// Milliseconds (seconds times 1000), rounded halves to even; 0 when not set.
int32_t TransitionDelay(TBaseElementStyle& S);

// ---- Lookup rules shared by the getters -------------------------------------------------------
namespace getter_lookup {

// The ordinal of a keyword property set on the element itself, Default when it is not set or
// the ordinal is not below Count. An inherit marker takes the same answer for the parent.
int32_t OwnKeyword(TBaseElementStyle& S, TCSSProperty Prop, int32_t Default, int32_t Count);
// The same from the nearest element (this one first) that sets the property.
int32_t InheritedKeyword(TBaseElementStyle& S, TCSSProperty Prop, int32_t Default,
                         int32_t Count);
// The ordinal stored in one keyword value, or -1 for an inherit marker (the parent's answer);
// Default when the value holds nothing usable or the ordinal is not below Count.
int32_t StoredOrdinal(const TCSSValue* V, int32_t Default, int32_t Count);
// The first of the element's own values (the heaviest, as the cascade lists them) that belongs
// to property A or B; null when neither is set.
PCSSValue FirstOwnValue(const TBaseElementStyle& S, TCSSProperty A, TCSSProperty B);
// An own length with running transitions: initial (auto) when not set.
TMeasure OwnLength(TBaseElementStyle& S, TCSSProperty Prop, const float* Base);
// The same looked up on the ancestors too.
TMeasure InheritedLength(TBaseElementStyle& S, TCSSProperty Prop, const float* Base);
// The percent bases: the element's own box and its container's.
const float* ElementWidth(const TBaseElementStyle& S);
const float* ElementHeight(const TBaseElementStyle& S);
const float* ContainerWidth(const TBaseElementStyle& S);
const float* ContainerHeight(const TBaseElementStyle& S);
// Number 0, unit px, the given flags, owned by S, no percent base.
TMeasure PixelMeasure(TBaseElementStyle& S, float Value, TMeasureFlags Flags);
// Whether the token is a number, a percentage or a dimension.
bool IsNumeric(const TCSSToken& T);
// Reads the identifier at the cursor as a colour name: True with its colour when the colour
// reader knows the name.
bool ReadNamedColor(TCSSTokenSequence& TS, uint32_t& Color);
// Steps from a function token to its closing parenthesis.
void SkipFunction(TCSSTokenSequence& TS);

}  // namespace getter_lookup

}  // namespace qv
