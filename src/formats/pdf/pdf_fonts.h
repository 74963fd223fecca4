// PDF fonts: the standard widths of fonts without a Widths array, and the naming of a font's
// family and style from its BaseFont and FontDescriptor.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_computed_style.h"  // THtFontStyles
#include "rtl/strings.h"

namespace qv {

// Fills Widths with the standard widths of BaseFont (codes 30 to 255; FirstChar 30, LastChar 255)
// when BaseFont is one of the standard Helvetica, Times or Courier names; otherwise leaves them
// unchanged and returns false.
bool SetStandardWidths(const String& BaseFont, std::vector<int32_t>& Widths, int32_t& FirstChar,
                       int32_t& LastChar);

// Every character below 32 becomes "_".
String SanitizeFontName(const String& Name);

// The style a FontDescriptor gives: any ItalicAngle other than 0, or the Italic flag (bit 7 of
// Flags), makes the face italic; a FontWeight above 400 makes it bold.
void ApplyDescriptorStyle(double ItalicAngle, int32_t Flags, int32_t FontWeight, THtFontStyles& Style);

// Turns FontName into the name the page output uses and fills FamilyName and Style: a ",Bold",
// ",Italic" or ",BoldItalic" suffix sets the style; a font with its own program is named after the
// part before its first "-" and its object number, so that each font object names a family of its
// own; a font without one is mapped to a system family.
void ResolvePDFFontName(String& FontName, String& FamilyName, THtFontStyles& Style, bool HasProgram,
                        int32_t ObjectNumber);

// A font name written as a quoted CSS string: quotes, backslashes, "<" and control characters
// are escaped, so that no name ends the string or the style block it stands in.
String CSSFontFamilyString(const String& Name);

}  // namespace qv
