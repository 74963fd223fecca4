// The built-in style sheets: the user-agent sheet that gives every document its default
// presentation, and the sheet for paragraphs in table cells that the layout engine merges into
// a document's sheet when the document asks for it. Both are parsed on first use, with forced
// weight 0 (specificity plays no part inside them and every normal document rule beats them)
// and low order numbers, and live until the process ends. They are never changed after
// parsing; the first call must come from the thread that styles documents.
#pragma once

#include "css/css_style_sheet.h"
#include "rtl/strings.h"

namespace qv {

// The text of the user-agent sheet.
extern const Char* const UserAgentStyleSheetText;
// The text of the table-cell paragraph sheet.
extern const Char* const TableCellStyleSheetText;

// The user-agent sheet: selectors ordered 1, 2, 3, ... in text order.
TCSSStyleSheet& DefaultStyleSheet();
// The table-cell paragraph sheet: selectors ordered from 101.
TCSSStyleSheet& TableCellStyleSheet();

}  // namespace qv
