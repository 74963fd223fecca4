// The keyword enumerations of CSS properties. A keyword becomes a member by name: the
// enumeration's prefix followed by the keyword without its hyphens, ASCII case ignored
// ("inline-block" with "ds" is dsInlineBlock). Names and order are fixed: computed values store
// the ordinals. Each enumeration has a name table, the member's ordinal being its position.
#pragma once

#include <cstdint>

#include "rtl/enums.h"

namespace qv {

enum TDisplayStyle : uint8_t {
  dsInline, dsBlock, dsInlineBlock, dsNone, dsTable, dsTableRow, dsTableRowGroup, dsTableCell,
  dsListItem, dsFlex, dsInlineFlex, dsInlineTable,
};
extern const rtl::TEnumNames DisplayStyleNames;  // prefix "ds"

enum TFloat : uint8_t { fNone, fLeft, fRight, fFootNote };
extern const rtl::TEnumNames FloatNames;  // prefix "f"

enum TCSSPointerEvents : uint8_t { peAuto, peNone };
extern const rtl::TEnumNames CSSPointerEventsNames;  // prefix "pe"

enum TElementPosition : uint8_t { epStatic, epRelative, epAbsolute, epFixed, epRunning, epSticky };
extern const rtl::TEnumNames ElementPositionNames;  // prefix "ep"

enum TCSSAppearance : uint8_t { caNone, caButton, caCheckbox, caRadio };
extern const rtl::TEnumNames CSSAppearanceNames;  // prefix "ca"

enum TCSSTableLayout : uint8_t { tlAuto, tlFixed };
extern const rtl::TEnumNames CSSTableLayoutNames;  // prefix "tl"

enum TCSSTextOverflow : uint8_t { toClip, toEllipsis };
extern const rtl::TEnumNames CSSTextOverflowNames;  // prefix "to"

enum TCSSDraggable : uint8_t { dgFalse, dgTrue, dgAuto };
extern const rtl::TEnumNames CSSDraggableNames;  // prefix "dg"

enum TCSSTextDecorationStyle : uint8_t { tsSolid, tsDouble, tsDotted, tsDashed, tsWavy };
extern const rtl::TEnumNames CSSTextDecorationStyleNames;  // prefix "ts"

enum TCSSTextDecorationLine : uint8_t { tlNone, tlUnderline, tlOverLine, tlLineThrough };
extern const rtl::TEnumNames CSSTextDecorationLineNames;  // prefix "tl"

enum TCSSPageBreak : uint8_t { pbAuto, pbAlways, pbAvoid, pbLeft, pbRight };
extern const rtl::TEnumNames CSSPageBreakNames;  // prefix "pb"

enum TElementResize : uint8_t { erNone, erBoth, erHorizontal, erVertical };
extern const rtl::TEnumNames ElementResizeNames;  // prefix "er"

enum TLineStyle : uint8_t {
  lsNone, lsHidden, lsSolid, lsDotted, lsDashed, lsDouble, lsGroove, lsRidge, lsInset, lsOutset,
};
extern const rtl::TEnumNames LineStyleNames;  // prefix "ls"

enum TCSSFlexDirection : uint8_t { fdRow, fdRowReverse, fdColumn, fdColumnReverse };
extern const rtl::TEnumNames CSSFlexDirectionNames;  // prefix "fd"

enum TCSSJustifyContent : uint8_t {
  jcFlexStart, jcFlexEnd, jcCenter, jcSpaceBetween, jcSpaceAround,
};
extern const rtl::TEnumNames CSSJustifyContentNames;  // prefix "jc"

enum TCSSAlignItems : uint8_t {
  aiNormal, aiFlexStart, aiFlexEnd, aiCenter, aiStretch, aiBaseLine, aiInherit,
};
extern const rtl::TEnumNames CSSAlignItemsNames;  // prefix "ai"

enum TCSSFlexWrap : uint8_t { fwNowrap, fwWrap, fwReverse };
extern const rtl::TEnumNames CSSFlexWrapNames;  // prefix "fw"

enum TCSSTextTransform : uint8_t { cttNone, cttLowerCase, cttUpperCase, cttCapitalize };
extern const rtl::TEnumNames CSSTextTransformNames;  // prefix "ctt"

enum TCSSCursor : uint8_t {
  ecAuto, ecCrossHair, ecDefault, ecPointer, ecText, ecHelp, ecWResize, ecEResize, ecNResize,
  ecSResize,
};
extern const rtl::TEnumNames CSSCursorNames;  // prefix "ec"

enum TBorderCollapse : uint8_t { bcSeparate, bcCollapse };
extern const rtl::TEnumNames BorderCollapseNames;  // prefix "bc"

enum THAlign : uint8_t {
  thInherit, thStart, thEnd, thLeft, thRight, thCenter, thJustify, thXCenter,
};
extern const rtl::TEnumNames HAlignNames;  // prefix "th"

enum TCSSFontStyle : uint8_t { cfsNormal, cfsItalic, cfsOblique };
extern const rtl::TEnumNames CSSFontStyleNames;  // prefix "cfs"

enum TCSSFontWeight : uint8_t {
  fwNormal, fwBold, fwLighter, fwBolder, fw100, fw200, fw300, fw400, fw500, fw600, fw700, fw800,
  fw900,
};
extern const rtl::TEnumNames CSSFontWeightNames;  // prefix "fw"

enum TListStyleType : uint8_t {
  lstCircle, lstNone, lstDisk, lstSquare, lstDecimal, lstLowerAlpha, lstUpperAlpha,
  lstLowerLatin, lstUpperLatin, lstLowerRoman, lstUpperRoman,
};
extern const rtl::TEnumNames ListStyleTypeNames;  // prefix "lst"

enum TBoxSizing : uint8_t { bsContentbox, bsBorderbox, bsPaddingbox };
extern const rtl::TEnumNames BoxSizingNames;  // prefix "bs"

enum TVAlign : uint8_t {
  vaBaseLine, vaTop, vaBottom, vaMiddle, vaSub, vaSuper, vaTextTop, vaTextBottom,
};
extern const rtl::TEnumNames VAlignNames;  // prefix "va"

enum TElementOverflow : uint8_t { eoVisible, eoHidden, eoScroll, eoAuto };
extern const rtl::TEnumNames ElementOverflowNames;  // prefix "eo"

enum TBackgroundRepeat : uint8_t { brRepeat, brRepeatX, brRepeatY, brNoRepeat };
extern const rtl::TEnumNames BackgroundRepeatNames;  // prefix "br"

enum TBackgroundAttachment : uint8_t { baScroll, baFixed };
extern const rtl::TEnumNames BackgroundAttachmentNames;  // prefix "ba"

enum TBackgroundOrigin : uint8_t { boPaddingBox, boBorderBox, boContentBox };
extern const rtl::TEnumNames BackgroundOriginNames;  // prefix "bo"

enum TCSSWritingMode : uint8_t {
  wmHorizontalTB, wmVerticalRL, wmVerticalLR, wmSidewaysRL, wmSidewaysLR,
};
extern const rtl::TEnumNames CSSWritingModeNames;  // prefix "wm"

enum TCSSVisibility : uint8_t { cvVisible, cvHidden };
extern const rtl::TEnumNames CSSVisibilityNames;  // prefix "cv"

enum TCSSDirection : uint8_t { cdLTR, cdRTL };
extern const rtl::TEnumNames CSSDirectionNames;  // prefix "cd"

enum TCSSWordWrap : uint8_t { wwNormal, wwBreakWord };
extern const rtl::TEnumNames CSSWordWrapNames;  // prefix "ww"

enum TCSSWordBreak : uint8_t { wbNormal, wbBreakWord, wbBreakAll, wbKeepAll, wbHyphens };
extern const rtl::TEnumNames CSSWordBreakNames;  // prefix "wb"

enum TCSSBreakAfter : uint8_t {
  cbaAuto, cbaAvoid, cbaAlways, cbaAll, cbaAvoidPage, cbaPage, cbaLeft, cbaRight, cbaRecto,
  cbaVerso, cbaAvoidColumn, cbaColumn, cbaAvoidRegion, cbaRegion,
};
extern const rtl::TEnumNames CSSBreakAfterNames;  // prefix "cba"

enum TWhiteSpace : uint8_t { wsNormal, wsNowrap, wsPre, wsPreLine, wsPreWrap };
extern const rtl::TEnumNames WhiteSpaceNames;  // prefix "ws"

enum TCSSHyphens : uint8_t { chNone, chManual, chAuto };
extern const rtl::TEnumNames CSSHyphensNames;  // prefix "ch"

enum TCSSTiming : uint8_t { tmEase, tmEaseIn, tmEaseOut, tmEaseInOut, tmLinear };
extern const rtl::TEnumNames CSSTimingNames;  // prefix "tm"

enum TCSSListStylePosition : uint8_t { lspOutside, lspInside };
extern const rtl::TEnumNames CSSListStylePositionNames;  // prefix "lsp"

enum TFontKerningMode : uint8_t { kmAuto, kmNormal, kmNone };
extern const rtl::TEnumNames FontKerningModeNames;  // prefix "km"

// Keywords that CSS spells differently from the member they stand for: list-style-type "disc"
// is lstDisk (the member keeps its name; "disk" is still found through the name itself).
// The ordinal Keyword stands for in the enumeration TypeInfo (ASCII case ignored), -1 when it
// is no such keyword.
int32_t FindKeywordAlias(const rtl::TEnumNames& TypeInfo, rtl::StringView Keyword);

// The CSS spellings of the members, for writing computed values out: one table per
// enumeration, indexed by the member's ordinal ("inline-block" for dsInlineBlock, "disc" for
// lstDisk). The parser reads each spelling back as its member, except "-webkit-center": the
// engine's thXCenter (HTML's align=center) has no keyword of its own and is written as CSS
// writes that alignment.
extern const rtl::TEnumNames DisplayStyleKeywords;
extern const rtl::TEnumNames FloatKeywords;
extern const rtl::TEnumNames ElementPositionKeywords;
extern const rtl::TEnumNames CSSTextDecorationLineKeywords;
extern const rtl::TEnumNames LineStyleKeywords;
extern const rtl::TEnumNames HAlignKeywords;
extern const rtl::TEnumNames ListStyleTypeKeywords;
extern const rtl::TEnumNames VAlignKeywords;
extern const rtl::TEnumNames CSSVisibilityKeywords;
extern const rtl::TEnumNames WhiteSpaceKeywords;
// The values of the computed style's Clear field (0 none, 1 left, 2 right, 3 both), which has
// no enumeration of its own.
extern const rtl::TEnumNames ClearKeywords;

}  // namespace qv
