// How the e-invoice grid draws a cell: white, or sky blue in the selected row; headings (column
// 0) black and bold, keys (column 1) dim grey, both shown by their German label where there is
// one; values (column 2) dodger blue and bold as they stand.
#pragma once

#include <cstdint>

#include "fmx/canvas.h"
#include "fmx/text.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

inline constexpr uint32_t EInvoiceCellBackground = 0xFFFFFFFFu;
inline constexpr uint32_t EInvoiceCellSelected = 0xFF87CEEBu;
inline constexpr uint32_t EInvoiceHeadingColor = 0xFF000000u;
inline constexpr uint32_t EInvoiceKeyColor = 0xFF696969u;
inline constexpr uint32_t EInvoiceValueColor = 0xFF1E90FFu;

// The text a cell of Column shows for its stored text.
rtl::String EInvoiceCellText(int32_t Column, rtl::StringView Stored);
// Clears Bounds grown by 3 pixels and draws the cell's text; the fill colour is white after.
void DrawEInvoiceGridCell(fmx::TCanvas& Canvas, const rtl::TRectF& Bounds, int32_t Column, rtl::StringView Stored,
                          bool Selected, const fmx::TFont& Font);

}  // namespace qv
