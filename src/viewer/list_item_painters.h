// The owner-drawn look of the viewer's file lists: a small file-type icon chosen by the extension
// of the file name in an item's text, and painters that draw an item's background and text. The
// texts and choices are plain functions, the painters draw on any canvas, so both work without a
// window; the list controls call them item by item.
#pragma once

#include <cstdint>
#include <vector>

#include "fmx/canvas.h"
#include "fmx/text.h"
#include "rtl/strings.h"
#include "rtl/geometry.h"

namespace qv {

// The extension groups of the file icons, in index order ("default" first, ".xml" last).
const std::vector<rtl::String>& FileExtIconNames();
// The icon of a file item: the first group whose lower-cased name contains the lower-cased
// extension of Text (from its last "."); CurrentIndex when nothing matches and it is set
// (not -1), else 0.
int32_t FileIconIndex(rtl::StringView Text, int32_t CurrentIndex = -1);
// The part of an item's text its icon is chosen by: up to the first U+0001, else up to the first
// U+0003 (list boxes; combo boxes cut only at U+0001).
rtl::String FileIconText(rtl::StringView Text, bool ComboBox);

// The texts the painters draw.
rtl::String FileItemDisplayText(rtl::StringView Text);
rtl::String ItemItemDisplayText(rtl::StringView Text);
rtl::String FileWithPathDisplayText(rtl::StringView Text);
// The mail-message columns: the date as day.month.year, then one or two file-name columns.
std::vector<rtl::String> MailMsgColumns(rtl::StringView Text);

// The background of an item.
uint32_t FileItemBackground(bool Selected, bool Dark);

struct TListItemPaint {
  rtl::String Text;
  bool Selected = false;
  bool ShowCheckboxes = false;
  bool Dark = false;
  fmx::TFont Font;
};

// The file painter: background cleared to the light or dark colour right of the icon (and check
// box), the file name drawn shortened, left-aligned, vertically centred. The canvas's fill colour
// is the same afterwards.
void ListBoxItemFilePainting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, const TListItemPaint& Item);
// What the file, item and file-with-path painters share: the background right of the icon (and
// check box) and Shown drawn there.
void DrawListItem(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, rtl::StringView Shown, const TListItemPaint& Item);
// The mail-message painter: no icon room, white or orange (selected), the date and one or two
// file-name columns.
void ListBoxItemMailMsgPainting(fmx::TCanvas& Canvas, const rtl::TRectF& ARect, const TListItemPaint& Item);

// Draws Text in R left-aligned, vertically centred, one line, shortened with an ellipsis to
// MaxWidth.
void DrawShortenedText(fmx::TCanvas& Canvas, const rtl::TRectF& R, rtl::StringView Text, const fmx::TFont& Font,
                       uint32_t Color, double MaxWidth);

}  // namespace qv
