// The reader of device-independent bitmaps (the packed form: header, colour masks, palette,
// pixels) shared by the raster buffer and the GIF conversion. It knows the 12-byte core header
// and the 16- to 124-byte info headers, bit-field masks, RLE8 and RLE4, top-down and bottom-up
// rows, and refuses what it cannot read. Every size and count from the file is checked against
// the bytes present and the picture pixel budget before it sizes anything.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/bitmap_data.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EHtDIBError, rtl::Exception)

enum TDIBCompression : uint32_t {
  dcRGB = 0,
  dcRLE8 = 1,
  dcRLE4 = 2,
  dcBitFields = 3,
  dcJPEG = 4,
  dcPNG = 5,
  dcAlphaBitFields = 6
};

struct TDIBColor {
  uint8_t Red = 0, Green = 0, Blue = 0;
  bool operator==(const TDIBColor&) const = default;
};

struct TDIBHeader {
  uint32_t HeaderSize = 0;
  int32_t Width = 0;    // always positive
  int32_t Height = 0;   // always positive; TopDown tells the row order
  bool TopDown = false; // rows stored top row first (negative height in the file)
  uint16_t BitCount = 0;
  uint32_t Compression = dcRGB;
  uint32_t SizeImage = 0;
  uint32_t ClrUsed = 0;
  // Colour masks of 16- and 32-bit pixels (the defaults of uncompressed pixels when the file
  // gives none); AlphaMask 0 means opaque.
  uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0, AlphaMask = 0;
  // The palette as read (3-byte entries of a core header, 4-byte ones otherwise).
  std::vector<TDIBColor> Palette;
};

// Reads the header, the masks and the palette at the stream position and leaves the stream at
// the first byte after them (where the pixels of a packed bitmap start).
TDIBHeader ReadDIBHeader(TStream& ST);

struct TDIBPixels {
  // Uncompressed rows in the file's order (TopDown or bottom row first), CalcStride long each.
  // Run-length pictures are expanded to 8 or 4 bits; bit-field pixels other than the plain
  // 5-5-5 and 8-8-8 layouts become 32-bit blue, green, red, 255.
  TSharedBytes Rows;
  int32_t Bits = 0;
  int32_t Stride = 0;
};

// The pixel rows of a bitmap whose header was read: from AData when given (shared when its
// rows need no change), else from the stream. Rows cut off by the end of the data are zero.
TDIBPixels ReadDIBPixels(TStream& ST, const TDIBHeader& H, const TSharedBytes& AData);

// The pixel rows of a bitmap whose header was read, where they already lie: when its pixels are
// plain rows (no run-length coding, the plain masks of 16 and 32 bits) and ST is a stream over
// memory holding all CalcStride x Height bytes of them, the first row in the file's order, with
// the stream moved past the rows as ReadDIBPixels moves it. Otherwise nullptr, and the stream
// stays where it was for ReadDIBPixels. The rows are valid while the stream's memory is.
const uint8_t* DIBRowsInMemory(TStream& ST, const TDIBHeader& H);

}  // namespace qv
