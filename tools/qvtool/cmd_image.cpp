// qvtool image: what a picture file holds (GIF, BMP, PNG, JPEG) and the picture as a PNG.
// GIF frames are composed as a viewer shows them; BMP goes through the DIB reader of the
// raster buffer, PNG and JPEG through the framework bitmap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/bitmap_data.h"
#include "canvas/dib_reader.h"
#include "canvas/gif_image.h"
#include "fmx/bitmap.h"
#include "fmx/png_writer.h"
#include "qvtool.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace {

using rtl::TBytes;
// The file's bytes, mapped: frame N of a long animation reads the file only up to that frame.
using TFileBytes = std::span<const uint8_t>;

// The picture as straight RGBA rows, or as the framework bitmap it was decoded into (its
// premultiplied rows are made straight one at a time as they are written, so a large picture is
// not held twice).
struct TPicture {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgba;
  std::unique_ptr<fmx::TBitmap> Bitmap;
};

// Row Y of a mapped premultiplied bitmap as straight RGBA.
void StraightRow(const fmx::TBitmapData& d, int32_t y, int32_t width, uint8_t* o) {
  const uint8_t* s8 = d.GetScanline(y);
  for (int32_t x = 0; x < width; ++x, s8 += 4, o += 4) {
    uint32_t a = s8[3];
    auto un = [a](uint32_t v) { return uint8_t(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    o[0] = un(s8[2]), o[1] = un(s8[1]), o[2] = un(s8[0]), o[3] = uint8_t(a);
  }
}

enum TKind { kUnknown, kGIF, kBMP, kPNG, kJPEG };

TKind Sniff(TFileBytes b) {
  auto at = [&b](size_t i, const char* s) { return b.size() >= i + std::strlen(s) && std::memcmp(b.data() + i, s, std::strlen(s)) == 0; };
  if (at(0, "GIF") || at(4, "GIF")) return kGIF;
  if (at(0, "BM")) return kBMP;
  if (at(0, "\x89PNG\r\n\x1a\n")) return kPNG;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return kJPEG;
  return kUnknown;
}

// Clears the colour of the picture's fully transparent pixels in place (they carry none).
void WritePng(TPicture& p, const std::string& out) {
  std::vector<uint8_t>& rgba = p.Rgba;
  for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  if (p.Width <= 0 || p.Height <= 0) throw rtl::Exception("Image width or height is zero");
  fmx::codec::TPngWriter png(p.Width, p.Height, 4);
  if (p.Bitmap) {
    // A transparent pixel comes out of StraightRow without colour already.
    std::vector<uint8_t> row(size_t(p.Width) * 4, 0);
    fmx::TBitmapData d;
    const bool mapped = p.Bitmap->Map(fmx::TMapAccess::Read, d);
    for (int32_t y = 0; y < p.Height; ++y) {
      if (mapped) StraightRow(d, y, p.Width, row.data());
      png.AddRow(row.data());
    }
    if (mapped) p.Bitmap->Unmap(d);
  } else {
    for (int32_t y = 0; y < p.Height; ++y) png.AddRow(rgba.data() + size_t(y) * size_t(p.Width) * 4);
  }
  const std::vector<uint8_t> enc = png.Finish();
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f || std::fwrite(enc.data(), 1, enc.size(), f) != enc.size()) {
    if (f) std::fclose(f);
    throw qvtool::UsageError("cannot write " + out);
  }
  std::fclose(f);
}

// The frames with pixels, in file order (extensions after the last image stand in a frame
// without pixels, which is no picture).
std::vector<int32_t> PictureFrames(qv::THtGifImage& img) {
  std::vector<int32_t> r;
  for (int32_t i = 0; i < img.FrameCount(); ++i)
    if (!img.GetFrame(i)->Empty()) r.push_back(i);
  return r;
}

void GifInfo(qv::THtGifImage& img) {
  std::vector<int32_t> frames = PictureFrames(img);
  std::printf("format=GIF\nwidth=%d\nheight=%d\nframes=%zu\n", img.Width(), img.Height(), frames.size());
  const qv::TGIFAppExtNSLoop* loop = nullptr;
  for (int32_t i = 0; i < img.FrameCount() && !loop; ++i) {
    qv::TGIFExtensionList* ext = img.GetFrame(i)->Extensions();
    for (int32_t j = 0; j < ext->Count() && !loop; ++j) loop = dynamic_cast<qv::TGIFAppExtNSLoop*>(ext->Extensions(j));
  }
  if (loop) std::printf("loop=%u\n", unsigned(loop->Loops()));
  else std::printf("loop=none\n");
  for (size_t k = 0; k < frames.size(); ++k) {
    qv::THtGIFFrame* f = img.GetFrame(frames[k]);
    const qv::TGIFGraphicControlExtension* g = f->GraphicControlExtension();
    std::string transparent = g && g->Transparent() ? std::to_string(g->TransparentColorIndex()) : "none";
    std::printf("frame %zu: x=%u y=%u w=%u h=%u delay=%u disposal=%u transparent=%s interlaced=%d\n", k, f->Left(), f->Top(),
                f->Width(), f->Height(), g ? unsigned(g->Delay()) : 0u, g ? unsigned(g->DisposalValue()) : 0u,
                transparent.c_str(), f->Interlaced() ? 1 : 0);
  }
}

TPicture GifPicture(qv::THtGifImage& img, int32_t frame) {
  std::vector<int32_t> frames = PictureFrames(img);
  if (frame < 0 || size_t(frame) >= frames.size()) throw qvtool::UsageError("no frame " + std::to_string(frame));
  TPicture p;
  p.Width = img.Width();
  p.Height = img.Height();
  p.Rgba.assign(size_t(p.Width) * p.Height * 4, 0);
  if (img.FrameCount() == 1 && !img.FramesLeft()) {
    // The composite of one frame is its own bitmap, placed at its offset here.
    qv::THtGIFFrame* f = img.GetFrame(0);
    qv::TGifBitmap* b = img.Bitmap();
    const qv::TGIFPaletteArray& pal = *b->Palette();
    for (int32_t y = 0; y < b->GetHeight() && f->Top() + y < p.Height; ++y) {
      const uint8_t* s = b->GetScanLine(y);
      for (int32_t x = 0; x < b->GetWidth() && f->Left() + x < p.Width; ++x) {
        if (b->Transparent() && s[x] == b->TransparentIndex()) continue;
        const qv::TGIFColor& c = pal[std::min<size_t>(s[x], pal.size() - 1)];
        uint8_t* d = p.Rgba.data() + (size_t(f->Top() + y) * p.Width + f->Left() + x) * 4;
        d[0] = c.Red, d[1] = c.Green, d[2] = c.Blue, d[3] = 255;
      }
    }
    return p;
  }
  img.SetFrameIndex(frames[size_t(frame)]);
  // The composed bitmap holds red, green, blue, alpha bytes.
  const TBytes& px = *img.Bitmap()->Bits();
  std::memcpy(p.Rgba.data(), px.data(), std::min(px.size(), p.Rgba.size()));
  return p;
}

TPicture BmpPicture(TFileBytes file) {
  if (file.size() < 14) throw qv::EHtDIBError("BMP file header cut off");
  uint32_t offBits = file[10] | (file[11] << 8) | (file[12] << 16) | (uint32_t(file[13]) << 24);
  rtl::TPointerStream s(file.data() + 14, int64_t(file.size() - 14));
  qv::TDIBHeader h = qv::ReadDIBHeader(s);
  s.SetPosition(0);
  // The file header says where the pixels start; a packed bitmap follows its palette.
  qv::TSharedBytes bits;
  if (offBits >= 14 + h.HeaderSize && offBits < file.size())
    bits = std::make_shared<TBytes>(file.begin() + offBits, file.end());
  qv::THtBitmapData b;
  b.LoadfromDIB(s, bits, 24, true);
  TPicture p;
  p.Width = b.Width();
  p.Height = b.Height();
  p.Rgba.resize(size_t(p.Width) * p.Height * 4);
  bool palette = h.BitCount <= 8;
  if (!palette) b.Convertto32();
  for (int32_t y = 0; y < p.Height; ++y) {
    const uint8_t* s8 = b.GetScanLine(y);
    uint8_t* d = p.Rgba.data() + size_t(y) * p.Width * 4;
    for (int32_t x = 0; x < p.Width; ++x, d += 4) {
      if (palette) {
        d[0] = s8[x * 3], d[1] = s8[x * 3 + 1], d[2] = s8[x * 3 + 2];
      } else {
        d[0] = s8[x * 4 + 2], d[1] = s8[x * 4 + 1], d[2] = s8[x * 4];
      }
      d[3] = 255;
    }
  }
  return p;
}

TPicture PlatformPicture(TFileBytes file) {
  TPicture p;
  p.Bitmap = std::make_unique<fmx::TBitmap>();
  rtl::TPointerStream s(file.data(), int64_t(file.size()));
  p.Bitmap->LoadFromStream(s);
  p.Width = p.Bitmap->Width();
  p.Height = p.Bitmap->Height();
  return p;
}

int RunImage(const qvtool::Args& args) {
  std::string file, pngOut;
  bool info = false;
  int32_t frame = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--info") {
      info = true;
    } else if (args[i] == "--png" && i + 1 < args.size()) {
      pngOut = args[++i];
    } else if (args[i] == "--frame" && i + 1 < args.size()) {
      char* end = nullptr;
      long n = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || n < 0 || n > 1000000) throw qvtool::UsageError("bad frame number: " + args[i]);
      frame = int32_t(n);
    } else if (file.empty()) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  if (!info && pngOut.empty()) throw qvtool::UsageError("give --info or --png OUT.png");
  const qvtool::FileView view(file);
  const TFileBytes bytes(view.Data(), view.Size());
  TKind kind = Sniff(bytes);
  try {
    TPicture pic;
    switch (kind) {
      case kGIF: {
        qv::THtGifImage img;
        rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
        // A picture of frame N needs frames 0 to N only; the information lists them all.
        if (info) img.LoadFromStream(s);
        else img.LoadFromStream(s, frame + 1);
        if (PictureFrames(img).empty()) throw qv::EHtGIFException("GIF without pictures");
        if (info) GifInfo(img);
        if (!pngOut.empty()) pic = GifPicture(img, frame);
        break;
      }
      case kBMP:
      case kPNG:
      case kJPEG: {
        if (frame != 0) throw qvtool::UsageError("no frame " + std::to_string(frame));
        pic = kind == kBMP ? BmpPicture(bytes) : PlatformPicture(bytes);
        if (info)
          std::printf("format=%s\nwidth=%d\nheight=%d\nframes=1\nloop=none\n",
                      kind == kBMP ? "BMP" : kind == kPNG ? "PNG" : "JPEG", pic.Width, pic.Height);
        break;
      }
      default: throw rtl::Exception("not a GIF, BMP, PNG or JPEG picture");
    }
    if (!pngOut.empty()) WritePng(pic, pngOut);
  } catch (const qvtool::UsageError&) {
    throw;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qvtool image: %s: %s\n", file.c_str(), e.what());
    return 2;
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("image", "FILE [--info] [--frame N] [--png OUT.png]: a GIF, BMP, PNG or JPEG picture's data, or the picture as PNG",
               RunImage);
