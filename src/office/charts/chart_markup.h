// The chart markup: the tag-and-attribute text through which a chart travels from the office
// chart converters to the SVG the layout engine paints. One "chart" element carries the palettes
// ("colors", "colors2" with colour children), the series ("series" with one "s" a series), the
// legend ("legend"), and the data rows ("rowdata" with one "r" a row, each attribute a field), or
// an "sql" element whose "rows" attribute holds them. Element names are read in lower case,
// whatever case the writer used; every attribute is text, and an empty text counts as not given.
//
// This header holds the vocabulary's defaults and the small routines every reader and writer of
// the markup shares.
#pragma once

#include <cstdint>

#include "markup/xml_node.h"
#include "rtl/strings.h"

namespace qv {

// Defaults of the chart's attributes.
inline constexpr const char16_t* ChartDefaultValueFormat = u"#,0.##;-#,0.##";
inline constexpr uint32_t ChartDefaultGridColor = 0xFFE0E0EA;
inline constexpr uint32_t ChartDefaultStartColor = 0xFFE07070;
inline constexpr int32_t ChartDefaultStepWidth = 30;
inline constexpr int32_t ChartDefaultMinSize = 100;
inline constexpr int32_t ChartDefaultFontSize = 13;
inline constexpr int32_t ChartDefaultSaturationStep = 15;
// Percent of depth of the 3-D effect when "percent3d" is absent: pies and the other types.
inline constexpr int32_t ChartDefaultPie3DPercent = 30;
inline constexpr int32_t ChartDefaultBar3DPercent = 15;
// The separator of the stack values in "stackfilter".
inline constexpr const char16_t* ChartStackFilterSeparator = u"~#~";
// The longest label text measured, in characters.
inline constexpr int32_t ChartLabelMeasureLength = 50;
// Automatic drawing sizes (rows x series x step width) never exceed this many pixels.
inline constexpr int32_t ChartMaxAutoSize = 32768;

// The wrapper of the embedded markup of an interactive chart, placed before the picture's end.
inline constexpr const char16_t* ChartEmbedStart = u"<xchart><!--";
inline constexpr const char16_t* ChartEmbedEnd = u"--></xchart></svg>";

// Every element tag of the tree in lower case (ASCII letters), so that "S" and "s", "ROWDATA"
// and "rowdata" are one element. Attributes keep their names. Iterative.
void LowerChartTags(THtXMLNode* Root);

// The first integer of a text as the size attributes read it: leading blanks and a sign are
// skipped, decimal digits read up to the first other character ("300px" gives 300; hexadecimal
// after "$" or "0x"), no digits give 0. Values beyond the 32-bit range are held at its ends.
int32_t LeadingInteger(StringView S);

// The markup of an active chart as it is embedded in an HTML comment: "&" becomes "&amp;", "-"
// "&#45;" and ">" "&gt;", so the text can neither end the comment nor hold "--". Decode
// restores the markup exactly.
String EncodeEmbeddedChartMarkup(StringView Markup);
String DecodeEmbeddedChartMarkup(StringView Text);

}  // namespace qv
