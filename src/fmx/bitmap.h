// The framework bitmap: 32-bit pixels with alpha in a cairo image surface (ARGB32 in native
// byte order, so blue, green, red, alpha in memory on little-endian machines, premultiplied by
// alpha as cairo keeps them). Pixels are reached by mapping; PNG (libpng) and JPEG (libjpeg)
// pictures load into it and it saves itself as either, JPEG with a quality.
#pragma once

#include <cstdint>
#include <mutex>

#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

typedef struct _cairo_surface cairo_surface_t;

namespace fmx {

// A picture that does not decode or encode.
RTL_DECLARE_EXCEPTION(EBitmapCodecError, rtl::Exception)

enum class TPixelFormat : uint8_t { None, RGB, RGBA, BGR, BGRA };
enum class TMapAccess : uint8_t { Read, Write, ReadWrite };

// Mapped pixels: Height rows of Pitch bytes, Width pixels of 4 bytes each.
struct TBitmapData {
  uint8_t* Data = nullptr;
  int32_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelFormat PixelFormat = TPixelFormat::None;
  TMapAccess Access = TMapAccess::Read;
  uint8_t* GetScanline(int32_t Row) const { return Data + int64_t(Row) * Pitch; }
  int32_t BytesPerPixel() const { return PixelFormat == TPixelFormat::None ? 0 : 4; }
};

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // A new size clears the pixels to transparent black.
  void SetSize(int32_t AWidth, int32_t AHeight);
  void SetWidth(int32_t Value) { SetSize(Value, FHeight); }
  void SetHeight(int32_t Value) { SetSize(FWidth, Value); }
  bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }
  TPixelFormat PixelFormat() const;

  // False for an empty bitmap. Pixels written through a write mapping are seen after Unmap.
  bool Map(TMapAccess Access, TBitmapData& Data);
  void Unmap(TBitmapData& Data);
  // A copy of the source's size and pixels (nullptr empties this bitmap).
  void Assign(const TBitmap* Source);

  // The picture's own size: a picture over the pixel budget loads reduced to fit it (fewer
  // pixels), and this stays the size the file gives. Otherwise the bitmap's size.
  int32_t NaturalWidth() const { return FNaturalWidth; }
  int32_t NaturalHeight() const { return FNaturalHeight; }

  // PNG or JPEG, told apart by their first bytes; EBitmapCodecError for anything else and for
  // damaged data. A picture over the pixel budget loads reduced by a whole factor to fit it; one
  // that cannot be (an interlaced PNG, a JPEG still over it at 1/8) is refused.
  void LoadFromStream(rtl::TStream& Stream);
  void LoadFromFile(const rtl::String& FileName);
  // Ext ".jpg" or ".jpeg" (any case) writes JPEG at Quality (1 to 100), anything else PNG.
  void SaveToStream(rtl::TStream& Stream, const rtl::String& Ext = u".png", int32_t Quality = 90) const;
  void SaveToFile(const rtl::String& FileName, int32_t Quality = 90) const;

  // The surface, for drawing code of this layer; nullptr while empty. Whoever takes it may draw
  // on it, so the reduced copy below is dropped.
  cairo_surface_t* Surface() const;
  // The picture reduced by whole factors FX across and FY down: each pixel the average of its
  // block of FX x FY pixels (the blocks of the right and bottom edge are short where the size is
  // not a multiple). One copy is kept while the same factors are asked for again, and dropped
  // when the pixels may change. A new reference the caller releases; nullptr while empty, for
  // factors below 1 or when memory runs out.
  cairo_surface_t* ReducedSurface(int32_t FX, int32_t FY) const;
  // Whether every pixel is still transparent black as the last new size left it: nothing was
  // mapped for writing, loaded, assigned or handed out for drawing since.
  bool Untouched() const { return FUntouched && FSurface; }

 private:
  friend class TCanvas;
  void DropReduced() const;

  cairo_surface_t* FSurface = nullptr;
  mutable bool FUntouched = false;
  // The reduced copy and its factors; the lock keeps it whole when painters share the bitmap.
  mutable std::mutex FReducedLock;
  mutable cairo_surface_t* FReduced = nullptr;
  mutable int32_t FReducedX = 0, FReducedY = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FNaturalWidth = 0;
  int32_t FNaturalHeight = 0;
};

}  // namespace fmx
