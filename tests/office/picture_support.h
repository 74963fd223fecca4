// Helpers of the picture tests: the engine set up for rendering, PNG bytes read back, and
// small TIFF files written by libtiff.
#pragma once

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas/bitmap_data.h"
#include "canvas/canvas_fmx.h"
#include "elements/element_kinds.h"
#include "fmx/bitmap_codecs.h"
#include "fonts/font_service.h"
#include "rtl/files.h"

namespace qvtest {

inline void StartRendering() {
  static bool done = false;
  if (done) return;
  done = true;
  qv::RegisterElementKinds();
  qv::StartFontService();
  qv::UseScreenCanvasClass();
}

// A decoded PNG: width, height and RGBA pixels; Width 0 when the bytes do not decode.
struct TPicture {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> RGBA;
  uint32_t Pixel(int32_t X, int32_t Y) const {  // 0xAARRGGBB
    const uint8_t* p = RGBA.data() + (int64_t(Y) * Width + X) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

inline TPicture ReadPNG(const qv::TBytes& Bytes) {
  TPicture r;
  fmx::codec::TRawImage img;
  char msg[fmx::codec::MessageSize];
  if (Bytes.empty() || !fmx::codec::DecodePNG(Bytes.data(), Bytes.size(), int64_t(1) << 28, &img, msg)) return r;
  r.Width = img.Width;
  r.Height = img.Height;
  r.RGBA.assign(img.Pixels, img.Pixels + int64_t(img.Width) * img.Height * 4);
  std::free(img.Pixels);
  return r;
}

// A TIFF of one RGB page per entry: Widths[i] x 1 pixels, all of colour Colors[i] (0xRRGGBB).
inline qv::TBytes MakeTiff(const std::vector<int32_t>& Widths, const std::vector<uint32_t>& Colors) {
  char path[] = "/tmp/qvtiffXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  TIFF* t = TIFFOpen(path, "w");
  for (size_t i = 0; t && i < Widths.size(); ++i) {
    const uint32_t w = uint32_t(Widths[i]);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 3] = uint8_t(Colors[i] >> 16);
      row[x * 3 + 1] = uint8_t(Colors[i] >> 8);
      row[x * 3 + 2] = uint8_t(Colors[i]);
    }
    TIFFWriteScanline(t, row.data(), 0, 0);
    TIFFWriteDirectory(t);
  }
  if (t) TIFFClose(t);
  qv::TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
  unlink(path);
  return b;
}

}  // namespace qvtest
