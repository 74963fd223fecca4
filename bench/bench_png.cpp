// PNG writing of painted pages: each page is laid out and painted at 800 px (at most 16384 px
// tall) onto a bitmap once; "png/" times TBitmap::SaveToStream (our writer), "libpng/" the same
// straight RGBA rows written by libpng with the left-neighbour filter at zlib's fastest level
// (the encoder used before). Bytes of the file beside. One thread.
//
// Pages: hacker_news, wikipedia and readability-svg-parsing of $QV_CORPUS/html (else
// ../shared/corpus/html beside the sources).
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "rtl/stream.h"

// Text is measured with the screen canvas, as in the program.
static const bool kScreenCanvas = (qv::UseScreenCanvasClass(), true);

namespace {

std::unique_ptr<qv::THtBitmapFMX> PaintPage(const std::filesystem::path& Path) {
  qv::TRenderOptions o;
  o.Width = 800;
  o.Transparent = true;
  return qv::RenderToBitmap(*qv::OpenDocument(rtl::UTF8ToUTF16(Path.string())), o);
}

void BM_Ours(benchmark::State& State, std::filesystem::path Path) {
  auto bmp = PaintPage(Path);
  size_t bytes = 0;
  for (auto _ : State) {
    rtl::TBytesStream s;
    bmp->Bitmap->SaveToStream(s);
    bytes = s.Bytes().size();
  }
  State.counters["bytes"] = double(bytes);
  State.counters["threads"] = 1;
}

void Append(png_structp P, png_bytep D, size_t N) {
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(P));
  v->insert(v->end(), D, D + N);
}
void NoFlush(png_structp) {}

void BM_Libpng(benchmark::State& State, std::filesystem::path Path) {
  auto bmp = PaintPage(Path);
  fmx::TBitmapData d;
  bmp->Bitmap->Map(fmx::TMapAccess::Read, d);
  const int32_t w = d.Width, h = d.Height;
  size_t bytes = 0;
  for (auto _ : State) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(d.GetScanline(y));
      uint8_t* o = px.data() + size_t(y) * size_t(w) * 4;
      for (int32_t x = 0; x < w; ++x, o += 4) {
        uint32_t v = row[x], a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
        if (a != 0 && a != 255) r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
        o[0] = uint8_t(std::min(r, 255u)), o[1] = uint8_t(std::min(g, 255u)), o[2] = uint8_t(std::min(b, 255u));
        o[3] = uint8_t(a);
      }
    }
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(p, &out, Append, NoFlush);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(p, 1);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (int32_t y = 0; y < h; ++y) png_write_row(p, px.data() + size_t(y) * size_t(w) * 4);
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    bytes = out.size();
  }
  bmp->Bitmap->Unmap(d);
  State.counters["bytes"] = double(bytes);
  State.counters["threads"] = 1;
}

}  // namespace

int main(int argc, char** argv) {
  qv::StartEngine();
  const char* corpus = std::getenv("QV_CORPUS");
  std::filesystem::path dir = corpus && *corpus ? std::filesystem::path(corpus) / "html"
                                                : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus/html";
  for (const char* name : {"hacker_news.html", "wikipedia.html", "readability-svg-parsing.html"}) {
    std::filesystem::path p = dir / name;
    if (!std::filesystem::exists(p)) continue;
    benchmark::RegisterBenchmark((std::string("png/") + name).c_str(), BM_Ours, p)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("libpng/") + name).c_str(), BM_Libpng, p)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
