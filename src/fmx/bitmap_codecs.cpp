// libpng and libjpeg report errors by longjmp. Each entry point below sets its jump target
// itself and keeps only plain data (no object with a destructor) alive between that target and
// the library calls, so the jump never leaves a C++ frame half unwound.
#include "fmx/bitmap_codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

namespace fmx::codec {

namespace {

void SetMessage(char* Message, const char* Text) { std::snprintf(Message, MessageSize, "%s", Text); }

// Largest width or height libpng accepts, and what one chunk may allocate.
constexpr png_uint_32 PngMaxSide = 1u << 20;
constexpr png_alloc_size_t PngChunkMax = png_alloc_size_t(64) << 20;
// Progressive JPEGs are held to a number of scans; libjpeg's memory to a limit.
constexpr int JpegMaxScans = 1000;
constexpr long JpegMaxMemory = 1L << 29;

struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

void PngError(png_structp png, png_const_charp msg) {
  SetMessage(static_cast<char*>(png_get_error_ptr(png)), msg);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (n > s->Size - s->Pos) png_error(png, "PNG data cut off");
  std::memcpy(out, s->Data + s->Pos, n);
  s->Pos += n;
}

struct TJpegError {
  jpeg_error_mgr Pub;
  jmp_buf Jump;
  char* Message;
};

void JpegErrorExit(j_common_ptr c) {
  auto* e = reinterpret_cast<TJpegError*>(c->err);
  char text[JMSG_LENGTH_MAX];
  (*c->err->format_message)(c, text);
  SetMessage(e->Message, text);
  std::longjmp(e->Jump, 1);
}

void JpegOutput(j_common_ptr) {}

void JpegProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > JpegMaxScans) {
    auto* e = reinterpret_cast<TJpegError*>(c->err);
    SetMessage(e->Message, "Too many JPEG scans");
    std::longjmp(e->Jump, 1);
  }
}

}  // namespace

namespace {

// ARGB32 is one native 32-bit word per pixel: blue, green, red, alpha in memory on
// little-endian machines, alpha first on big-endian ones.
constexpr bool LittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// The largest side a cairo image surface takes.
constexpr uint32_t SurfaceMaxSide = 32767;

// A new cleared image surface, or nullptr when there is no memory for it.
cairo_surface_t* NewSurface(uint32_t W, uint32_t H) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  return s;
}

// Premultiplies one row of native ARGB32 words whose colour is still straight: each channel c
// becomes c * a / 255 rounded to nearest, (c * a + 127) / 255, computed as t + (t >> 8) >> 8 with
// t = c * a + 128, which is exact for every c and a (and gives c again at a = 255). Four pixels
// at a time in 16-bit lanes where the machine has SSE2; red and blue in one word (a channel in
// each 16-bit half, where t stays below 2^16) for the rest.
void PremultiplyRow(uint8_t* Row, uint32_t W) {
  uint32_t x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
  for (; x + 4 <= W; x += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(Row + size_t(x) * 4);
    const __m128i v = _mm_loadu_si128(at);
    // Nothing to do where all four are opaque (most pixels of most pictures).
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), alphaMask)) == 0xFFFF) continue;
    auto scale = [&](__m128i px) {
      // Each pixel's alpha (lane 3 of its four) in all four of its lanes.
      const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(px, a), half);
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = scale(_mm_unpacklo_epi8(v, zero)), hi = scale(_mm_unpackhi_epi8(v, zero));
    const __m128i colour = _mm_andnot_si128(alphaMask, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(at, _mm_or_si128(colour, _mm_and_si128(v, alphaMask)));
  }
#endif
  uint32_t* p = reinterpret_cast<uint32_t*>(Row);
  for (; x < W; ++x) {
    const uint32_t v = p[x], a = v >> 24;
    if (a == 255) continue;
    uint32_t rb = (v & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = ((v >> 8) & 255u) * a + 128u;
    g = ((g + (g >> 8)) >> 8) & 255u;
    p[x] = (a << 24) | rb | (g << 8);
  }
}

// The limits every read has and the header; png_error on failure (inside the caller's setjmp).
void StartRead(png_structp png, png_infop info, TPngSource* src) {
  if (!info) png_error(png, "Out of memory");
  png_set_user_limits(png, PngMaxSide, PngMaxSide);
  png_set_chunk_cache_max(png, 1000);
  png_set_chunk_malloc_max(png, PngChunkMax);
  png_set_read_fn(png, src, PngRead);
  png_read_info(png, info);
}

// Samples as 8-bit RGB with alpha from tRNS, whatever the colour type and depth.
void ExpandToRGB(png_structp png, png_infop info) {
  const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
}

// Reads a PNG into 4-byte pixels: straight red, green, blue, alpha rows of a malloc'ed block
// (*Pixels), or the premultiplied rows of a new surface (*Surface) when Surface is given.
bool ReadPNG(const uint8_t* Data, size_t Size, int64_t PixelBudget, uint8_t** Pixels, cairo_surface_t** Surface,
             uint32_t* Width, uint32_t* Height, char* Message) {
  TPngSource src{Data, Size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, Message, PngError, PngWarning);
  if (!png) {
    SetMessage(Message, "Out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  uint8_t* volatile pixels = nullptr;
  cairo_surface_t* volatile image = nullptr;
  png_bytep* volatile rows = nullptr;
  uint8_t* volatile packedRow = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    if (image) cairo_surface_destroy(image);
    std::free(rows);
    std::free(packedRow);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  StartRead(png, info, &src);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (int64_t(w) * h > PixelBudget) png_error(png, "Image exceeds the pixel budget");
  const int type = png_get_color_type(png, info);
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Opaque grey of 8 or 1 bits a pixel (pages, scans) is widened here, a table entry a pixel,
  // instead of by the library's chain of row transforms.
  const int depth = png_get_bit_depth(png, info);
  const bool grey = type == PNG_COLOR_TYPE_GRAY && (depth == 8 || depth == 1) && !alpha &&
                    png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  const size_t packed = depth == 8 ? size_t(w) : (size_t(w) + 7) / 8;
  if (!grey) ExpandToRGB(png, info);
  if (grey) {
    // No transforms: the packed rows are widened below.
  } else if (Surface && LittleEndian) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else if (Surface) {
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  } else {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = grey ? 1 : png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (grey ? packed : size_t(w) * 4)) png_error(png, "Unsupported PNG layout");
  uint8_t* base;
  size_t stride;
  if (Surface) {
    if (w > SurfaceMaxSide || h > SurfaceMaxSide) png_error(png, "Bitmap size out of range");
    image = NewSurface(w, h);
    if (!image) png_error(png, "Out of memory");
    base = cairo_image_surface_get_data(image);
    stride = size_t(cairo_image_surface_get_stride(image));
  } else {
    pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4 + 1));
    if (!pixels) png_error(png, "Out of memory");
    base = pixels;
    stride = size_t(w) * 4;
  }
  if (grey) {
    packedRow = static_cast<uint8_t*>(std::malloc(packed + 1));
    if (!packedRow) png_error(png, "Out of memory");
    // A surface holds native 32-bit ARGB words, the straight rows red, green, blue and alpha
    // bytes: for grey both are the level thrice beside an opaque alpha.
    uint32_t word[256];
    for (uint32_t g = 0; g < 256; ++g) {
      const uint8_t bytes[4] = {uint8_t(g), uint8_t(g), uint8_t(g), 0xFF};
      if (Surface)
        word[g] = 0xFF000000u | g * 0x010101u;
      else
        std::memcpy(&word[g], bytes, 4);
    }
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, packedRow, nullptr);
      const uint8_t* in = packedRow;
      uint32_t* out = reinterpret_cast<uint32_t*>(base + y * stride);
      if (depth == 8) {
        for (png_uint_32 x = 0; x < w; ++x) out[x] = word[in[x]];
        continue;
      }
      // Eight pixels a byte; the all-white and all-black bytes of a scanned page in one go.
      const uint32_t white = word[255], black = word[0];
      const png_uint_32 whole = w / 8;
      for (png_uint_32 b = 0; b < whole; ++b) {
        const uint8_t v = in[b];
        uint32_t* o = out + size_t(b) * 8;
        if (v == 0xFF)
          for (int k = 0; k < 8; ++k) o[k] = white;
        else if (v == 0)
          for (int k = 0; k < 8; ++k) o[k] = black;
        else
          for (int k = 0; k < 8; ++k) o[k] = (v >> (7 - k)) & 1 ? white : black;
      }
      for (png_uint_32 x = whole * 8; x < w; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1 ? white : black;
    }
  } else if (passes > 1) {
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (h + 1)));
    if (!rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = base + y * stride;
    png_read_image(png, rows);
    if (Surface && alpha)
      for (png_uint_32 y = 0; y < h; ++y) PremultiplyRow(base + y * stride, w);
  } else {
    // Row by row, each premultiplied while it is still in the cache.
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, base + y * stride, nullptr);
      if (Surface && alpha) PremultiplyRow(base + y * stride, w);
    }
  }
  std::free(rows);
  std::free(packedRow);
  png_destroy_read_struct(&png, &info, nullptr);
  if (Surface) {
    cairo_surface_mark_dirty(image);
    *Surface = image;
  } else {
    *Pixels = pixels;
  }
  *Width = w;
  *Height = h;
  return true;
}

}  // namespace

bool DecodePNG(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message) {
  uint8_t* pixels = nullptr;
  uint32_t w = 0, h = 0;
  if (!ReadPNG(Data, Size, PixelBudget, &pixels, nullptr, &w, &h, Message)) return false;
  Out->Pixels = pixels;
  Out->Width = int32_t(w);
  Out->Height = int32_t(h);
  return true;
}

bool DecodePNGScaled(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message) {
  if (PixelBudget < 1) PixelBudget = 1;
  TPngSource src{Data, Size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, Message, PngError, PngWarning);
  if (!png) {
    SetMessage(Message, "Out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  uint64_t* volatile sums = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    std::free(row);
    std::free(sums);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  StartRead(png, info, &src);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int64_t area = int64_t(w) * h;
  if (area > MaxScaledSourcePixels) png_error(png, "Image exceeds the pixel budget");
  uint32_t k = 1;
  while (int64_t((w + k - 1) / k) * ((h + k - 1) / k) > PixelBudget) ++k;
  ExpandToRGB(png, info);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  if (passes > 1 && k > 1) png_error(png, "Image exceeds the pixel budget");
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "Unsupported PNG layout");
  const uint32_t ow = (w + k - 1) / k, oh = (h + k - 1) / k;
  pixels = static_cast<uint8_t*>(std::malloc(size_t(ow) * oh * 4 + 1));
  row = static_cast<uint8_t*>(std::malloc(size_t(w) * 4 + 1));
  sums = static_cast<uint64_t*>(std::calloc(size_t(ow) * 5 + 1, sizeof(uint64_t)));  // a*r, a*g, a*b, a, count
  if (!pixels || !row || !sums) png_error(png, "Out of memory");
  if (passes > 1) {
    // Within the budget already (k is 1): the interlaced passes need the whole picture.
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (h + 1)));
    if (!rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + size_t(y) * w * 4;
    png_read_image(png, rows);
  } else {
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, row, nullptr);
      for (png_uint_32 x = 0; x < w; ++x) {
        const uint8_t* p = row + size_t(x) * 4;
        uint64_t* s = sums + size_t(x / k) * 5;
        s[0] += uint64_t(p[0]) * p[3];
        s[1] += uint64_t(p[1]) * p[3];
        s[2] += uint64_t(p[2]) * p[3];
        s[3] += p[3];
        s[4] += 1;
      }
      if ((y + 1) % k != 0 && y + 1 != h) continue;
      uint8_t* out = pixels + size_t(y / k) * ow * 4;
      for (uint32_t x = 0; x < ow; ++x) {
        uint64_t* s = sums + size_t(x) * 5;
        for (int c = 0; c < 3; ++c) out[x * 4 + c] = s[3] ? uint8_t((s[c] + s[3] / 2) / s[3]) : 0;
        out[x * 4 + 3] = s[4] ? uint8_t((s[3] + s[4] / 2) / s[4]) : 0;
        std::fill(s, s + 5, 0);
      }
    }
  }
  std::free(row);
  std::free(sums);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  Out->Pixels = pixels;
  Out->Width = int32_t(ow);
  Out->Height = int32_t(oh);
  return true;
}

bool DecodePNGToSurface(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out, char* Message) {
  uint32_t w = 0, h = 0;
  return ReadPNG(Data, Size, PixelBudget, nullptr, Out, &w, &h, Message);
}

namespace {

// Reduce: over the budget, decode at the smallest of 1/2, 1/4, 1/8 that fits it.
bool ReadJPEG(const uint8_t* Data, size_t Size, int64_t PixelBudget, bool Reduce, cairo_surface_t** Out,
              int32_t* Width, int32_t* Height, char* Message) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = JpegErrorExit;
  err.Pub.output_message = JpegOutput;
  err.Message = Message;
  cairo_surface_t* volatile image = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (image) cairo_surface_destroy(image);
    std::free(row);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = JpegMaxMemory;
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&cinfo, TRUE);
  const uint32_t iw = cinfo.image_width, ih = cinfo.image_height;
  // libjpeg's scaled size rounds up.
  // Reduced, the sides must fit a surface too.
  auto fits = [&](uint32_t d) {
    const uint32_t w = (iw + d - 1) / d, h = (ih + d - 1) / d;
    return int64_t(w) * h <= PixelBudget && (!Reduce || (w <= SurfaceMaxSide && h <= SurfaceMaxSide));
  };
  uint32_t denom = 1;
  while (Reduce && denom < 8 && !fits(denom)) denom *= 2;
  if (!fits(denom)) {
    SetMessage(Message, "Image exceeds the pixel budget");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (denom > 1) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Colour pictures come out in the surface's own word order with alpha 255, straight into its rows.
  cinfo.out_color_space = cmyk ? JCS_CMYK : LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  jpeg_start_decompress(&cinfo);
  const uint32_t w = cinfo.output_width, h = cinfo.output_height;
  // Adobe writes CMYK inverted.
  const bool inverted = cinfo.saw_Adobe_marker;
  if (w > SurfaceMaxSide || h > SurfaceMaxSide) {
    SetMessage(Message, "Bitmap size out of range");
    std::longjmp(err.Jump, 1);
  }
  image = NewSurface(w, h);
  if (image && cmyk) row = static_cast<uint8_t*>(std::malloc(size_t(w) * 4 + 1));
  if (!image || (cmyk && !row)) {
    SetMessage(Message, "Out of memory");
    std::longjmp(err.Jump, 1);
  }
  uint8_t* const base = cairo_image_surface_get_data(image);
  const size_t stride = size_t(cairo_image_surface_get_stride(image));
  while (cinfo.output_scanline < h) {
    uint8_t* d = base + size_t(cinfo.output_scanline) * stride;
    if (!cmyk) {
      // As many rows at once as the decoder makes in one go.
      JSAMPROW r[4];
      JDIMENSION n = std::min<JDIMENSION>(4, h - cinfo.output_scanline);
      for (JDIMENSION i = 0; i < n; ++i) r[i] = d + i * stride;
      if (jpeg_read_scanlines(&cinfo, r, n) == 0) break;
      continue;
    }
    JSAMPROW r = row;
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
    uint32_t* px = reinterpret_cast<uint32_t*>(d);
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* s = row + size_t(x) * 4;
      unsigned c = s[0], m = s[1], y = s[2], k = s[3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      px[x] = 0xFF000000u | (c * k / 255) << 16 | (m * k / 255) << 8 | (y * k / 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  cairo_surface_mark_dirty(image);
  *Out = image;
  *Width = int32_t(iw);
  *Height = int32_t(ih);
  return true;
}

}  // namespace

bool DecodeJPEGToSurface(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out, char* Message) {
  int32_t w = 0, h = 0;
  return ReadJPEG(Data, Size, PixelBudget, false, Out, &w, &h, Message);
}

bool DecodeJPEGToSurfaceReduced(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out,
                                int32_t* Width, int32_t* Height, char* Message) {
  return ReadJPEG(Data, Size, PixelBudget < 1 ? 1 : PixelBudget, true, Out, Width, Height, Message);
}

bool DecodePNGToSurfaceReduced(const uint8_t* Data, size_t Size, int64_t PixelBudget, cairo_surface_t** Out,
                               int32_t* Width, int32_t* Height, char* Message) {
  // The size from the header chunk, which a PNG must begin with; whether it fits picks the path.
  if (Size < 24 || std::memcmp(Data + 12, "IHDR", 4) != 0) {
    SetMessage(Message, "Damaged PNG header");
    return false;
  }
  auto be32 = [Data](size_t At) {
    return uint32_t(Data[At]) << 24 | uint32_t(Data[At + 1]) << 16 | uint32_t(Data[At + 2]) << 8 | Data[At + 3];
  };
  const uint32_t hw = be32(16), hh = be32(20);
  if (PixelBudget < 1 || hw == 0 || hh == 0 || hw > PngMaxSide || hh > PngMaxSide ||
      (int64_t(hw) * hh <= PixelBudget && hw <= SurfaceMaxSide && hh <= SurfaceMaxSide)) {
    uint32_t w = 0, h = 0;
    if (!ReadPNG(Data, Size, PixelBudget, nullptr, Out, &w, &h, Message)) return false;
    *Width = int32_t(w);
    *Height = int32_t(h);
    return true;
  }
  // The smallest factor that brings both the pixels within the budget and the sides within a
  // surface; its reduced area as the budget makes DecodePNGScaled take that factor.
  uint32_t k = 1;
  auto area = [&](uint32_t f) { return int64_t((hw + f - 1) / f) * ((hh + f - 1) / f); };
  while (area(k) > PixelBudget || (hw + k - 1) / k > SurfaceMaxSide || (hh + k - 1) / k > SurfaceMaxSide) ++k;
  TRawImage raw;
  if (!DecodePNGScaled(Data, Size, area(k), &raw, Message)) return false;
  const uint32_t w = uint32_t(raw.Width), h = uint32_t(raw.Height);
  cairo_surface_t* image = w <= SurfaceMaxSide && h <= SurfaceMaxSide ? NewSurface(w, h) : nullptr;
  if (!image) {
    std::free(raw.Pixels);
    SetMessage(Message, w <= SurfaceMaxSide && h <= SurfaceMaxSide ? "Out of memory" : "Bitmap size out of range");
    return false;
  }
  // Straight red, green, blue, alpha bytes into native words, then premultiplied in place.
  uint8_t* const base = cairo_image_surface_get_data(image);
  const size_t stride = size_t(cairo_image_surface_get_stride(image));
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* s = raw.Pixels + size_t(y) * w * 4;
    uint32_t* d = reinterpret_cast<uint32_t*>(base + y * stride);
    for (uint32_t x = 0; x < w; ++x, s += 4)
      d[x] = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    PremultiplyRow(base + y * stride, w);
  }
  std::free(raw.Pixels);
  cairo_surface_mark_dirty(image);
  *Out = image;
  *Width = int32_t(hw);
  *Height = int32_t(hh);
  return true;
}

bool EncodeJPEG(const TRawImage* Image, int Quality, TEncoded* Out, char* Message) {
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = JpegErrorExit;
  err.Pub.output_message = JpegOutput;
  err.Message = Message;
  // The output buffer libjpeg grows lives in memory it writes through this pointer.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    std::free(row);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(Image->Width);
  cinfo.image_height = JDIMENSION(Image->Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, Quality < 1 ? 1 : Quality > 100 ? 100 : Quality, TRUE);
  row = static_cast<uint8_t*>(std::malloc(size_t(Image->Width) * 3 + 1));
  if (!row) {
    SetMessage(Message, "Out of memory");
    std::longjmp(err.Jump, 1);
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* s = Image->Pixels + size_t(cinfo.next_scanline) * Image->Width * 4;
    for (int32_t x = 0; x < Image->Width; ++x) std::memcpy(row + x * 3, s + x * 4, 3);
    JSAMPROW r = row;
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(row);
  Out->Bytes = out;
  Out->Size = size;
  return true;
}

}  // namespace fmx::codec
