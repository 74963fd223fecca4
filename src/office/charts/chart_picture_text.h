// The svg text of a chart picture as a document gives it back after reading it: a report writes
// a chart by replacing the chart element with its picture, and the picture comes out as the HTML
// reader and writer make it (tag names in lower case, attributes in name order and escaped,
// elements without content closed by their end tag). Reading the picture into nodes only to
// write it again costs as much as drawing it; for the plain shape of text the chart types write
// (elements of the svg vocabulary below, quoted attribute values, no character references) the
// same text is written straight from the picture.
#pragma once

#include "rtl/strings.h"

namespace qv {

// Appends to Out what the HTML reader and writer make of Picture, an svg element, and answers
// true; answers false, leaving Out as it was, for a picture of any other shape (another
// element, a character reference, an attribute named twice, anything after the svg element, a
// malformed tag), which the caller then reads and writes as any markup.
bool AppendPictureAsWritten(StringView Picture, String& Out);

}  // namespace qv
