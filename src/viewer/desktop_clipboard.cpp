#include "viewer/desktop_clipboard.h"

#include "fmx/windows/forms.h"

namespace qv {

bool GetClipboardService(fmx::IFMXExtendedClipboardService*& Service) {
  // The clipboard belongs to the display the application opened; without one there is none.
  Service = fmx::TApplication::Initialized() ? fmx::ClipboardService() : nullptr;
  return Service != nullptr;
}

void CopyBitmapToClipboard(const fmx::TBitmap& Bitmap) {
  fmx::IFMXExtendedClipboardService* s = nullptr;
  if (!GetClipboardService(s) || Bitmap.IsEmpty()) return;
  s->SetClipboard(Bitmap.Surface());
}

}  // namespace qv
