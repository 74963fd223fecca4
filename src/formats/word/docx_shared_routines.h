// Small routines the word-processing converters share: the tag-order error and the encoding
// switch of the DOCX part parser, VML and DrawingML length values, the colour of an RTF border
// side, and the two writers that turn names from a file into safe CSS: a font family as a CSS
// string and a style id as a class name.
#pragma once

#include <cstdint>

#include "markup/html_parser.h"
#include "markup/node_tree.h"
#include "rtl/strings.h"

namespace qv {

// Raises EHtXML "Tag order error: /%s expected, /%s found at position %d" with the open node's
// tag, the tag of the closing item the parser has just read, and 0.
[[noreturn]] void RaiseTagOrderError(const THtNode& OpenNode, const THtmlParser& Parser);
// Switches the parser to UTF-8 for the rest of its input when its current item text names
// that encoding (in any letter case).
void ApplyUTF8Declaration(THtmlParser& Parser);

// "32768f" (16.16 fixed point) gives 0.5; other text is read as a number with '.' as decimal
// separator. Text that is not a number raises rtl::EConvertError.
float ParseVMLNumber(StringView Text);
// Pixels of a length: "9pt" gives 12; a bare number stays as it is; non-numbers give 0.
float LengthToPixels(StringView Text);
// Rounded pixels: points times 96 / 72, a bare number as twips divided by 15.
int32_t LengthToPixelsRound(StringView Text);
// The colour of side Side (0 top, 1 right, 2 bottom, 3 left) of a border's four side colours;
// opaque black when that colour is 0 (not set) or Side is out of range.
uint32_t BorderSideColor(const uint32_t (&Colors)[4], int32_t Side);

// A font name from a file as a CSS string value in single quotes: quotes, the backslash, '&',
// '<', '>' and control characters are written as CSS escapes, so the name can end neither the
// value, the declaration, the style attribute nor the style element.
String CSSFontFamily(StringView Name);
// "s_" and the style id with [A-Za-z0-9_-] kept, a blank turned into "_" and any other code
// unit written as "_" and its hexadecimal value: the result is always one plain class name.
String StyleClassName(StringView StyleId);

}  // namespace qv
