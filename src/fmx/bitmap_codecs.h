// PNG reading and JPEG through libpng and libjpeg (PNG writing: png_writer.h). These functions hold every call into the libraries
// and the setjmp their errors return to, with nothing but plain data alive in between, so an
// error never jumps across C++ frames; they answer false with a message, and the bitmap raises.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace fmx::codec {

// Pixels as straight (not premultiplied) red, green, blue, alpha bytes, rows of Width * 4;
// malloc'ed, freed by the caller with free().
struct TRawImage {
  uint8_t* Pixels = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Encoded bytes, malloc'ed, freed by the caller with free().
struct TEncoded {
  uint8_t* Bytes = nullptr;
  size_t Size = 0;
};

constexpr size_t MessageSize = 200;

bool DecodePNG(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message);
// The same for a picture over the budget too: reduced by the smallest whole factor that brings it
// within PixelBudget, each pixel the mean of its block (straight alpha, colours weighted by it),
// read row by row. Interlaced pictures over the budget, and pictures of more than
// MaxScaledSourcePixels, are refused.
bool DecodePNGScaled(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message);
inline constexpr int64_t MaxScaledSourcePixels = int64_t(1) << 30;
// Straight into the rows of a new ARGB32 image surface (premultiplied, native word order), with
// no copy of the picture in between; the caller owns *Out.
bool DecodePNGToSurface(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out, char* Message);
bool DecodeJPEGToSurface(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out, char* Message);
// The same for pictures over the budget too, decoded reduced to fit it; *Width and *Height get
// the picture's own size (the surface's size when it was not reduced). A PNG is reduced as
// DecodePNGScaled reduces it; a JPEG by the decoder's own scaling to 1/2, 1/4 or 1/8, which never
// holds the full-size picture (one that does not fit at 1/8 is refused). Pictures within the
// budget decode exactly as the functions above decode them.
bool DecodePNGToSurfaceReduced(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out,
                               int32_t* Width, int32_t* Height, char* Message);
bool DecodeJPEGToSurfaceReduced(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out,
                                int32_t* Width, int32_t* Height, char* Message);
// Alpha is dropped.
bool EncodeJPEG(const TRawImage* Image, int Quality, TEncoded* Out, char* Message);

}  // namespace fmx::codec
