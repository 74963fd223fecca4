// The framework's clipboard services for pictures, over the GTK clipboard. A picture is taken
// from the clipboard's "image/png" content; its size is checked against the picture pixel budget
// before it is decoded, so another program's clipboard cannot make us allocate without bound.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace fmx {

class IFMXClipboardService {
 public:
  virtual ~IFMXClipboardService() = default;
  // Whether the clipboard holds a picture.
  virtual bool HasImage() = 0;
};

class IFMXExtendedClipboardService : public IFMXClipboardService {
 public:
  // The clipboard's picture as a 32-bit image surface (the caller destroys it); null when there
  // is none or it cannot be decoded.
  virtual cairo_surface_t* GetImage() = 0;
  // Puts the picture (a 32-bit image surface, not taken over) on the clipboard; the clipboard
  // offers it as PNG and the other picture types of the platform.
  virtual void SetClipboard(cairo_surface_t* Image) = 0;
};

// The clipboard service of the platform; null when no display can be opened.
IFMXExtendedClipboardService* ClipboardService();

// Pictures on the clipboard above this many pixels are not decoded.
inline constexpr int64_t MaxClipboardImagePixels = int64_t(1) << 28;

}  // namespace fmx
