// libpng and libjpeg report errors by longjmp. Each entry point below sets its jump target
// itself and keeps only plain data (no object with a destructor) alive between that target and
// the library calls, so the jump never leaves a C++ frame half unwound.
#include "fmx/bitmap_codecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool DecodePNG(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message) {
  TPngSource src{Data, Size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, Message, PngError, PngWarning);
  if (!png) {
    SetMessage(Message, "Out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(pixels);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!info) png_error(png, "Out of memory");
  png_set_user_limits(png, PngMaxSide, PngMaxSide);
  png_set_chunk_cache_max(png, 1000);
  png_set_chunk_malloc_max(png, PngChunkMax);
  png_set_read_fn(png, &src, PngRead);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (int64_t(w) * h > PixelBudget) png_error(png, "Image exceeds the pixel budget");
  int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "Unsupported PNG layout");
  pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4 + 1));
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (h + 1)));
  if (!pixels || !rows) png_error(png, "Out of memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + size_t(y) * w * 4;
  png_read_image(png, rows);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  Out->Pixels = pixels;
  Out->Width = int32_t(w);
  Out->Height = int32_t(h);
  return true;
}

bool DecodeJPEG(const uint8_t* Data, size_t Size, int64_t PixelBudget, TRawImage* Out, char* Message) {
  jpeg_decompress_struct cinfo;
  TJpegError err;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = JpegErrorExit;
  err.Pub.output_message = JpegOutput;
  err.Message = Message;
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    std::free(row);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = JpegMaxMemory;
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, Data, static_cast<unsigned long>(Size));
  jpeg_read_header(&cinfo, TRUE);
  if (int64_t(cinfo.image_width) * cinfo.image_height > PixelBudget) {
    SetMessage(Message, "Image exceeds the pixel budget");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const uint32_t w = cinfo.output_width, h = cinfo.output_height;
  const int comps = cinfo.output_components;
  // Adobe writes CMYK inverted.
  const bool inverted = cinfo.saw_Adobe_marker;
  pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4 + 1));
  row = static_cast<uint8_t*>(std::malloc(size_t(w) * comps + 1));
  if (!pixels || !row) {
    SetMessage(Message, "Out of memory");
    std::longjmp(err.Jump, 1);
  }
  while (cinfo.output_scanline < h) {
    uint8_t* d = pixels + size_t(cinfo.output_scanline) * w * 4;
    JSAMPROW r = row;
    if (jpeg_read_scanlines(&cinfo, &r, 1) != 1) break;
    for (uint32_t x = 0; x < w; ++x, d += 4) {
      const uint8_t* s = row + size_t(x) * comps;
      if (cmyk) {
        unsigned c = s[0], m = s[1], y = s[2], k = s[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        d[0] = uint8_t(c * k / 255), d[1] = uint8_t(m * k / 255), d[2] = uint8_t(y * k / 255);
      } else {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
      d[3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  Out->Pixels = pixels;
  Out->Width = int32_t(w);
  Out->Height = int32_t(h);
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
