// The viewer's way to the clipboard for pictures: the platform's extended clipboard service and
// a bitmap put onto it.
#pragma once

#include "fmx/bitmap.h"
#include "fmx/windows/clipboard.h"

namespace qv {

// True and the service when the platform offers one (a display is open), else False and null.
bool GetClipboardService(fmx::IFMXExtendedClipboardService*& Service);
// Puts the bitmap on the clipboard when there is a clipboard service; nothing otherwise, and
// nothing for an empty bitmap.
void CopyBitmapToClipboard(const fmx::TBitmap& Bitmap);

}  // namespace qv
