/*
 * Holds the text side of the CSS keyword enumerations: arrays that turn a member's ordinal into
 * its name, and for some enumerations a second array that turns it into its CSS spelling. The raw
 * arrays are private to this unit, and other code sees them only through the rtl::TEnumNames
 * objects built over them near the end. Position is the whole link between text and member, so
 * arrays and enumerations must change together, and the static_asserts check the lengths.
 * FindKeywordAlias covers the keyword that the prefix-plus-keyword naming rule cannot reach, and
 * it recognises an enumeration by the address of its name table.
 */
#include "css/css_keyword_enums.h"

#include <iterator>

namespace qv {

namespace {

// Entry i must be the exact name of the member with ordinal i, prefix included, because a keyword
// is matched as prefix plus keyword without hyphens. "table-row-group" with "ds" becomes
// "dstablerowgroup", which equals entry 6 when case is ignored. Note that ordinal 0 is inline
// here, while none is 3.
const char16_t* const kDisplayStyle[] = {
    u"dsInline", u"dsBlock", u"dsInlineBlock", u"dsNone", u"dsTable", u"dsTableRow",
    u"dsTableRowGroup", u"dsTableCell", u"dsListItem", u"dsFlex", u"dsInlineFlex",
    u"dsInlineTable",
};
// The last member's ordinal plus one is the member count: dsInlineTable is 11, so 12 entries are
// required. This stops a forgotten or surplus entry, but not two swapped or misspelled ones. A
// member appended to the enumeration after dsInlineTable also goes unnoticed until this line names
// the new last member, and the same holds for the asserts below.
static_assert(std::size(kDisplayStyle) == size_t(dsInlineTable) + 1);

// The inner capital of fFootNote does no harm, since "footnote" is compared without regard to
// ASCII case.
const char16_t* const kFloat[] = {u"fNone", u"fLeft", u"fRight", u"fFootNote"};
static_assert(std::size(kFloat) == size_t(fFootNote) + 1);

const char16_t* const kCSSPointerEvents[] = {u"peAuto", u"peNone"};
static_assert(std::size(kCSSPointerEvents) == size_t(peNone) + 1);

const char16_t* const kElementPosition[] = {
    u"epStatic", u"epRelative", u"epAbsolute", u"epFixed", u"epRunning", u"epSticky",
};
static_assert(std::size(kElementPosition) == size_t(epSticky) + 1);

const char16_t* const kCSSAppearance[] = {u"caNone", u"caButton", u"caCheckbox", u"caRadio"};
static_assert(std::size(kCSSAppearance) == size_t(caRadio) + 1);

// The prefix "tl" is also used by the text decoration lines below. Lookups stay apart because each
// one searches a single table, but the enumerators share one namespace, so no member name may
// occur in both enumerations.
const char16_t* const kCSSTableLayout[] = {u"tlAuto", u"tlFixed"};
static_assert(std::size(kCSSTableLayout) == size_t(tlFixed) + 1);

const char16_t* const kCSSTextOverflow[] = {u"toClip", u"toEllipsis"};
static_assert(std::size(kCSSTextOverflow) == size_t(toEllipsis) + 1);

// The first two ordinals match the boolean values 0 and 1; auto is 2, so a zeroed field means
// false and not auto.
const char16_t* const kCSSDraggable[] = {u"dgFalse", u"dgTrue", u"dgAuto"};
static_assert(std::size(kCSSDraggable) == size_t(dgAuto) + 1);

const char16_t* const kCSSTextDecorationStyle[] = {
    u"tsSolid", u"tsDouble", u"tsDotted", u"tsDashed", u"tsWavy",
};
static_assert(std::size(kCSSTextDecorationStyle) == size_t(tsWavy) + 1);

const char16_t* const kCSSTextDecorationLine[] = {
    u"tlNone", u"tlUnderline", u"tlOverLine", u"tlLineThrough",
};
static_assert(std::size(kCSSTextDecorationLine) == size_t(tlLineThrough) + 1);

const char16_t* const kCSSPageBreak[] = {u"pbAuto", u"pbAlways", u"pbAvoid", u"pbLeft", u"pbRight"};
static_assert(std::size(kCSSPageBreak) == size_t(pbRight) + 1);

const char16_t* const kElementResize[] = {u"erNone", u"erBoth", u"erHorizontal", u"erVertical"};
static_assert(std::size(kElementResize) == size_t(erVertical) + 1);

// None and hidden are separate members (0 and 1), so code that tests for a missing line by
// comparing with 0 does not catch hidden.
const char16_t* const kLineStyle[] = {
    u"lsNone", u"lsHidden", u"lsSolid", u"lsDotted", u"lsDashed", u"lsDouble", u"lsGroove",
    u"lsRidge", u"lsInset", u"lsOutset",
};
static_assert(std::size(kLineStyle) == size_t(lsOutset) + 1);

const char16_t* const kCSSFlexDirection[] = {
    u"fdRow", u"fdRowReverse", u"fdColumn", u"fdColumnReverse",
};
static_assert(std::size(kCSSFlexDirection) == size_t(fdColumnReverse) + 1);

const char16_t* const kCSSJustifyContent[] = {
    u"jcFlexStart", u"jcFlexEnd", u"jcCenter", u"jcSpaceBetween", u"jcSpaceAround",
};
static_assert(std::size(kCSSJustifyContent) == size_t(jcSpaceAround) + 1);

// Inherit is an ordinary member here with ordinal 6, and a zeroed value means normal. In kHAlign
// below it is the other way round: thInherit is 0.
const char16_t* const kCSSAlignItems[] = {
    u"aiNormal", u"aiFlexStart", u"aiFlexEnd", u"aiCenter", u"aiStretch", u"aiBaseLine",
    u"aiInherit",
};
static_assert(std::size(kCSSAlignItems) == size_t(aiInherit) + 1);

// Shares the prefix "fw" with the font weights below, so a new member must not repeat a name from
// that enumeration.
const char16_t* const kCSSFlexWrap[] = {u"fwNowrap", u"fwWrap", u"fwReverse"};
static_assert(std::size(kCSSFlexWrap) == size_t(fwReverse) + 1);

const char16_t* const kCSSTextTransform[] = {
    u"cttNone", u"cttLowerCase", u"cttUpperCase", u"cttCapitalize",
};
static_assert(std::size(kCSSTextTransform) == size_t(cttCapitalize) + 1);

const char16_t* const kCSSCursor[] = {
    u"ecAuto", u"ecCrossHair", u"ecDefault", u"ecPointer", u"ecText", u"ecHelp", u"ecWResize",
    u"ecEResize", u"ecNResize", u"ecSResize",
};
static_assert(std::size(kCSSCursor) == size_t(ecSResize) + 1);

const char16_t* const kBorderCollapse[] = {u"bcSeparate", u"bcCollapse"};
static_assert(std::size(kBorderCollapse) == size_t(bcCollapse) + 1);

const char16_t* const kHAlign[] = {
    u"thInherit", u"thStart", u"thEnd", u"thLeft", u"thRight", u"thCenter", u"thJustify",
    u"thXCenter",
};
static_assert(std::size(kHAlign) == size_t(thXCenter) + 1);

const char16_t* const kCSSFontStyle[] = {u"cfsNormal", u"cfsItalic", u"cfsOblique"};
static_assert(std::size(kCSSFontStyle) == size_t(cfsOblique) + 1);

// The prefix is what lets a numeric keyword be a C++ identifier: "700" is found as fw700. The
// ordinal is not the weight: fw100 is 4 and fw900 is 12, so a numeric member's weight is (ordinal
// - 3) * 100, which holds only while the four word members stay in front.
const char16_t* const kCSSFontWeight[] = {
    u"fwNormal", u"fwBold", u"fwLighter", u"fwBolder", u"fw100", u"fw200", u"fw300", u"fw400",
    u"fw500", u"fw600", u"fw700", u"fw800", u"fw900",
};
static_assert(std::size(kCSSFontWeight) == size_t(fw900) + 1);

// The name rule turns "disc" into "lstdisc", which is not in this table; FindKeywordAlias supplies
// that spelling. Ordinal 0 is circle, and none is 1.
const char16_t* const kListStyleType[] = {
    u"lstCircle", u"lstNone", u"lstDisk", u"lstSquare", u"lstDecimal", u"lstLowerAlpha",
    u"lstUpperAlpha", u"lstLowerLatin", u"lstUpperLatin", u"lstLowerRoman", u"lstUpperRoman",
};
static_assert(std::size(kListStyleType) == size_t(lstUpperRoman) + 1);

const char16_t* const kBoxSizing[] = {u"bsContentbox", u"bsBorderbox", u"bsPaddingbox"};
static_assert(std::size(kBoxSizing) == size_t(bsPaddingbox) + 1);

const char16_t* const kVAlign[] = {
    u"vaBaseLine", u"vaTop", u"vaBottom", u"vaMiddle", u"vaSub", u"vaSuper", u"vaTextTop",
    u"vaTextBottom",
};
static_assert(std::size(kVAlign) == size_t(vaTextBottom) + 1);

const char16_t* const kElementOverflow[] = {u"eoVisible", u"eoHidden", u"eoScroll", u"eoAuto"};
static_assert(std::size(kElementOverflow) == size_t(eoAuto) + 1);

const char16_t* const kBackgroundRepeat[] = {
    u"brRepeat", u"brRepeatX", u"brRepeatY", u"brNoRepeat",
};
static_assert(std::size(kBackgroundRepeat) == size_t(brNoRepeat) + 1);

const char16_t* const kBackgroundAttachment[] = {u"baScroll", u"baFixed"};
static_assert(std::size(kBackgroundAttachment) == size_t(baFixed) + 1);

// The same three boxes as in kBoxSizing, but in another order: the content box is 2 here and 0
// there. Ordinals must not be carried from one enumeration to the other.
const char16_t* const kBackgroundOrigin[] = {u"boPaddingBox", u"boBorderBox", u"boContentBox"};
static_assert(std::size(kBackgroundOrigin) == size_t(boContentBox) + 1);

const char16_t* const kCSSWritingMode[] = {
    u"wmHorizontalTB", u"wmVerticalRL", u"wmVerticalLR", u"wmSidewaysRL", u"wmSidewaysLR",
};
static_assert(std::size(kCSSWritingMode) == size_t(wmSidewaysLR) + 1);

const char16_t* const kCSSVisibility[] = {u"cvVisible", u"cvHidden"};
static_assert(std::size(kCSSVisibility) == size_t(cvHidden) + 1);

const char16_t* const kCSSDirection[] = {u"cdLTR", u"cdRTL"};
static_assert(std::size(kCSSDirection) == size_t(cdRTL) + 1);

const char16_t* const kCSSWordWrap[] = {u"wwNormal", u"wwBreakWord"};
static_assert(std::size(kCSSWordWrap) == size_t(wwBreakWord) + 1);

const char16_t* const kCSSWordBreak[] = {
    u"wbNormal", u"wbBreakWord", u"wbBreakAll", u"wbKeepAll", u"wbHyphens",
};
static_assert(std::size(kCSSWordBreak) == size_t(wbHyphens) + 1);

// Several keywords also occur in kCSSPageBreak under different ordinals: avoid is 1 and always is
// 2 here, while there always is 1 and avoid is 2. A conversion between the two has to go member by
// member.
const char16_t* const kCSSBreakAfter[] = {
    u"cbaAuto", u"cbaAvoid", u"cbaAlways", u"cbaAll", u"cbaAvoidPage", u"cbaPage", u"cbaLeft",
    u"cbaRight", u"cbaRecto", u"cbaVerso", u"cbaAvoidColumn", u"cbaColumn", u"cbaAvoidRegion",
    u"cbaRegion",
};
static_assert(std::size(kCSSBreakAfter) == size_t(cbaRegion) + 1);

const char16_t* const kWhiteSpace[] = {
    u"wsNormal", u"wsNowrap", u"wsPre", u"wsPreLine", u"wsPreWrap",
};
static_assert(std::size(kWhiteSpace) == size_t(wsPreWrap) + 1);

const char16_t* const kCSSHyphens[] = {u"chNone", u"chManual", u"chAuto"};
static_assert(std::size(kCSSHyphens) == size_t(chAuto) + 1);

// Ease comes first, so a zeroed value agrees with the initial Timing of TCSSAnimation.
const char16_t* const kCSSTiming[] = {
    u"tmEase", u"tmEaseIn", u"tmEaseOut", u"tmEaseInOut", u"tmLinear",
};
static_assert(std::size(kCSSTiming) == size_t(tmLinear) + 1);

const char16_t* const kCSSListStylePosition[] = {u"lspOutside", u"lspInside"};
static_assert(std::size(kCSSListStylePosition) == size_t(lspInside) + 1);

const char16_t* const kFontKerningMode[] = {u"kmAuto", u"kmNormal", u"kmNone"};
static_assert(std::size(kFontKerningMode) == size_t(kmNone) + 1);

// ---- CSS spellings --------------------------------------------------------------------------

const char16_t* const kDisplayStyleKeywords[] = {
    u"inline", u"block", u"inline-block", u"none", u"table", u"table-row", u"table-row-group",
    u"table-cell", u"list-item", u"flex", u"inline-flex", u"inline-table",
};
// Measures against the name table, whose own assert ties it to the enumeration, so the spellings
// follow the member count indirectly. Order is again unchecked: a swapped pair would write out the
// wrong keyword for both members.
static_assert(std::size(kDisplayStyleKeywords) == std::size(kDisplayStyle));

const char16_t* const kFloatKeywords[] = {u"none", u"left", u"right", u"footnote"};
static_assert(std::size(kFloatKeywords) == std::size(kFloat));

const char16_t* const kElementPositionKeywords[] = {
    u"static", u"relative", u"absolute", u"fixed", u"running", u"sticky",
};
static_assert(std::size(kElementPositionKeywords) == std::size(kElementPosition));

const char16_t* const kCSSTextDecorationLineKeywords[] = {
    u"none", u"underline", u"overline", u"line-through",
};
static_assert(std::size(kCSSTextDecorationLineKeywords) == std::size(kCSSTextDecorationLine));

const char16_t* const kLineStyleKeywords[] = {
    u"none", u"hidden", u"solid", u"dotted", u"dashed", u"double", u"groove", u"ridge", u"inset",
    u"outset",
};
static_assert(std::size(kLineStyleKeywords) == std::size(kLineStyle));

// The last entry cannot be rebuilt into its member by the name rule: "-webkit-center" would give
// "thwebkitcenter", not thXCenter.
const char16_t* const kHAlignKeywords[] = {
    u"inherit", u"start", u"end", u"left", u"right", u"center", u"justify", u"-webkit-center",
};
static_assert(std::size(kHAlignKeywords) == std::size(kHAlign));

// Entry 2 is the CSS form "disc" where the name table has lstDisk. Reading it back depends on the
// row in FindKeywordAlias, so the two must stay in step.
const char16_t* const kListStyleTypeKeywords[] = {
    u"circle", u"none", u"disc", u"square", u"decimal", u"lower-alpha", u"upper-alpha",
    u"lower-latin", u"upper-latin", u"lower-roman", u"upper-roman",
};
static_assert(std::size(kListStyleTypeKeywords) == std::size(kListStyleType));

const char16_t* const kVAlignKeywords[] = {
    u"baseline", u"top", u"bottom", u"middle", u"sub", u"super", u"text-top", u"text-bottom",
};
static_assert(std::size(kVAlignKeywords) == std::size(kVAlign));

const char16_t* const kCSSVisibilityKeywords[] = {u"visible", u"hidden"};
static_assert(std::size(kCSSVisibilityKeywords) == std::size(kCSSVisibility));

const char16_t* const kWhiteSpaceKeywords[] = {u"normal", u"nowrap", u"pre", u"pre-line",
                                               u"pre-wrap"};
static_assert(std::size(kWhiteSpaceKeywords) == std::size(kWhiteSpace));

// No enumeration exists to assert against, so the order alone carries the meaning: the index is
// the number stored in the Clear field, and 3 gives "both".
const char16_t* const kClearKeywords[] = {u"none", u"left", u"right", u"both"};

}  // namespace

// A const object at namespace scope would normally be local to its unit. The extern declarations
// in the included header give these tables external linkage, so a new table needs its declaration
// there as well.
const rtl::TEnumNames DisplayStyleNames(kDisplayStyle);
const rtl::TEnumNames FloatNames(kFloat);
const rtl::TEnumNames CSSPointerEventsNames(kCSSPointerEvents);
const rtl::TEnumNames ElementPositionNames(kElementPosition);
const rtl::TEnumNames CSSAppearanceNames(kCSSAppearance);
const rtl::TEnumNames CSSTableLayoutNames(kCSSTableLayout);
const rtl::TEnumNames CSSTextOverflowNames(kCSSTextOverflow);
const rtl::TEnumNames CSSDraggableNames(kCSSDraggable);
const rtl::TEnumNames CSSTextDecorationStyleNames(kCSSTextDecorationStyle);
const rtl::TEnumNames CSSTextDecorationLineNames(kCSSTextDecorationLine);
const rtl::TEnumNames CSSPageBreakNames(kCSSPageBreak);
const rtl::TEnumNames ElementResizeNames(kElementResize);
const rtl::TEnumNames LineStyleNames(kLineStyle);
const rtl::TEnumNames CSSFlexDirectionNames(kCSSFlexDirection);
const rtl::TEnumNames CSSJustifyContentNames(kCSSJustifyContent);
const rtl::TEnumNames CSSAlignItemsNames(kCSSAlignItems);
const rtl::TEnumNames CSSFlexWrapNames(kCSSFlexWrap);
const rtl::TEnumNames CSSTextTransformNames(kCSSTextTransform);
const rtl::TEnumNames CSSCursorNames(kCSSCursor);
const rtl::TEnumNames BorderCollapseNames(kBorderCollapse);
const rtl::TEnumNames HAlignNames(kHAlign);
const rtl::TEnumNames CSSFontStyleNames(kCSSFontStyle);
const rtl::TEnumNames CSSFontWeightNames(kCSSFontWeight);
const rtl::TEnumNames ListStyleTypeNames(kListStyleType);
const rtl::TEnumNames BoxSizingNames(kBoxSizing);
const rtl::TEnumNames VAlignNames(kVAlign);
const rtl::TEnumNames ElementOverflowNames(kElementOverflow);
const rtl::TEnumNames BackgroundRepeatNames(kBackgroundRepeat);
const rtl::TEnumNames BackgroundAttachmentNames(kBackgroundAttachment);
const rtl::TEnumNames BackgroundOriginNames(kBackgroundOrigin);
const rtl::TEnumNames CSSWritingModeNames(kCSSWritingMode);
const rtl::TEnumNames CSSVisibilityNames(kCSSVisibility);
const rtl::TEnumNames CSSDirectionNames(kCSSDirection);
const rtl::TEnumNames CSSWordWrapNames(kCSSWordWrap);
const rtl::TEnumNames CSSWordBreakNames(kCSSWordBreak);
const rtl::TEnumNames CSSBreakAfterNames(kCSSBreakAfter);
const rtl::TEnumNames WhiteSpaceNames(kWhiteSpace);
const rtl::TEnumNames CSSHyphensNames(kCSSHyphens);
const rtl::TEnumNames CSSTimingNames(kCSSTiming);
const rtl::TEnumNames CSSListStylePositionNames(kCSSListStylePosition);
const rtl::TEnumNames FontKerningModeNames(kFontKerningMode);

// These are indexed by the same ordinals as the name tables but are separate objects.
// FindKeywordAlias compares addresses, so it expects ListStyleTypeNames and finds nothing when
// handed ListStyleTypeKeywords.
const rtl::TEnumNames DisplayStyleKeywords(kDisplayStyleKeywords);
const rtl::TEnumNames FloatKeywords(kFloatKeywords);
const rtl::TEnumNames ElementPositionKeywords(kElementPositionKeywords);
const rtl::TEnumNames CSSTextDecorationLineKeywords(kCSSTextDecorationLineKeywords);
const rtl::TEnumNames LineStyleKeywords(kLineStyleKeywords);
const rtl::TEnumNames HAlignKeywords(kHAlignKeywords);
const rtl::TEnumNames ListStyleTypeKeywords(kListStyleTypeKeywords);
const rtl::TEnumNames VAlignKeywords(kVAlignKeywords);
const rtl::TEnumNames CSSVisibilityKeywords(kCSSVisibilityKeywords);
const rtl::TEnumNames WhiteSpaceKeywords(kWhiteSpaceKeywords);
const rtl::TEnumNames ClearKeywords(kClearKeywords);

// Scans a small fixed list for a row that has both this very table object and this spelling.
// ListStyleTypeNames with "DISC" gives 2, the ordinal of lstDisk; "disk", or "disc" with another
// table, gives -1. Pass the global table itself, because a copy has another address and never
// matches.
int32_t FindKeywordAlias(const rtl::TEnumNames& TypeInfo, rtl::StringView Keyword) {
  struct TKeywordAlias {
    const rtl::TEnumNames* TypeInfo;
    const char16_t* Keyword;
    int32_t Ordinal;
  };
  // A new irregular spelling needs only a row here. Rows store the address of a table and not its
  // contents, so the list does not depend on the table having been constructed already.
  static const TKeywordAlias kAliases[] = {
      {&ListStyleTypeNames, u"disc", lstDisk},
  };
  // The address is tested first, so the text comparison runs only for rows of the requested
  // enumeration. If two rows had the same table and spelling, the earlier one would win.
  for (const TKeywordAlias& a : kAliases)
    if (a.TypeInfo == &TypeInfo && rtl::SameText(Keyword, a.Keyword)) return a.Ordinal;
  // Ordinals start at 0, so -1 cannot be mistaken for a member. Callers must test for it before
  // converting: the enumerations are stored in uint8_t, where -1 would turn into 255.
  return -1;
}

}  // namespace qv
