// Pictures of documents and saving.
//
// GetImage: a page of 1,000 distinct data: pictures, made from the corpus's PNG and JPEG files
// (the pictures of docx/having-images.docx and alice.epub, unpacked with unzip, each copy made
// distinct by bytes after its end that decoders ignore) plus the data: pictures of
// html/readability-data-url-image.html, asked of a new document each iteration; beside it the
// same bytes decoded straight through the framework bitmap (Base64 text decoded the same way).
// Everything runs on one thread.
//
// Save: SaveToFileUTF8 of the Node.js API page (/usr/share/doc/nodejs/api/all.html, installed
// with nodejs), laid out first; bytes per second are of the HTML written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace {

const qv::THtCanvasClass* const ScreenClass = qv::THtCanvasFMX::ClassRef();

std::string Corpus() {
  const char* c = std::getenv("QV_CORPUS");
  return c ? c : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

std::string Unzip(const std::string& Archive, const std::string& Entry) {
  std::string cmd = "unzip -p '" + Archive + "' '" + Entry + "' 2>/dev/null";
  std::string r;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.append(buf, n);
    pclose(f);
  }
  return r;
}

struct TPictures {
  std::vector<qv::String> Urls;
  std::vector<std::string> Base64;  // the payloads as ASCII, for the direct decode
};

const TPictures& Pictures() {
  static TPictures p = [] {
    TPictures r;
    const std::string c = Corpus();
    std::vector<std::pair<std::string, std::string>> sources;
    for (const char* e : {"word/media/image1.png", "word/media/image2.png"})
      sources.push_back({"image/png", Unzip(c + "/docx/having-images.docx", e)});
    for (const char* e : {"OPS/images/i001_th.jpg", "OPS/images/i002_th.jpg", "OPS/images/i003_th.jpg",
                          "OPS/images/i004_th.jpg"})
      sources.push_back({"image/jpeg", Unzip(c + "/epub/alice.epub", e)});
    std::erase_if(sources, [](const auto& s) { return s.second.empty(); });
    if (sources.empty()) return r;
    for (int i = 0; i < 1000; ++i) {
      const auto& s = sources[size_t(i) % sources.size()];
      std::string bytes = s.second + std::to_string(i);
      std::string b64 = rtl::EncodeBase64Raw(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      r.Base64.push_back(b64);
      r.Urls.push_back(rtl::UTF8ToUTF16("data:" + s.first + ";base64," + b64));
    }
    std::ifstream f(c + "/html/readability-data-url-image.html", std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t at = 0; (at = page.find("src=\"data:image/", at)) != std::string::npos;) {
      size_t start = at + 5, end = page.find('"', start);
      if (end == std::string::npos) break;
      std::string url = page.substr(start, end - start);
      size_t b64 = url.find(";base64,");
      at = end;
      if (b64 == std::string::npos || url.find("svg") != std::string::npos) continue;
      r.Urls.push_back(rtl::UTF8ToUTF16(url));
      r.Base64.push_back(url.substr(b64 + 8));
    }
    return r;
  }();
  return p;
}

void BM_GetImage(benchmark::State& state) {
  const TPictures& p = Pictures();
  if (p.Urls.empty()) {
    state.SkipWithError("corpus pictures not found (QV_CORPUS, unzip)");
    return;
  }
  for (auto _ : state) {
    qv::THtDocument doc;
    int32_t decoded = 0;
    for (const qv::String& u : p.Urls)
      if (qv::THtImage* I = doc.GetImage(u, nullptr); I && I->Width > 0) ++decoded;
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(p.Urls.size()));
  state.counters["threads"] = 1;
}
BENCHMARK(BM_GetImage)->Unit(benchmark::kMillisecond);

void BM_DecodeDirect(benchmark::State& state) {
  const TPictures& p = Pictures();
  if (p.Urls.empty()) {
    state.SkipWithError("corpus pictures not found (QV_CORPUS, unzip)");
    return;
  }
  for (auto _ : state) {
    int32_t decoded = 0;
    for (const std::string& b : p.Base64) {
      rtl::TBytesStream s(rtl::DecodeBase64(std::string_view(b)));
      // GIF pictures go through the engine's own codec there; here they are skipped.
      if (s.Size() > 3 && s.Bytes()[0] == 'G') continue;
      fmx::TBitmap bmp;
      try {
        bmp.LoadFromStream(s);
      } catch (const rtl::Exception&) {
        continue;
      }
      decoded += bmp.Width() > 0;
    }
    benchmark::DoNotOptimize(decoded);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(p.Base64.size()));
  state.counters["threads"] = 1;
}
BENCHMARK(BM_DecodeDirect)->Unit(benchmark::kMillisecond);

void BM_SaveUTF8(benchmark::State& state) {
  const char* page = "/usr/share/doc/nodejs/api/all.html";
  if (!std::filesystem::exists(page)) {
    state.SkipWithError("the Node.js API page is not installed (nodejs)");
    return;
  }
  qv::THtDocument doc;
  doc.LoadfromFile(rtl::UTF8ToUTF16(page));
  doc.CalcSize(800, 600);
  std::string out = std::filesystem::temp_directory_path() / "qv_bench_save.html";
  int64_t bytes = 0;
  for (auto _ : state) {
    doc.SaveToFileUTF8(rtl::UTF8ToUTF16(out));
    bytes = int64_t(std::filesystem::file_size(out));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["threads"] = 1;
  std::filesystem::remove(out);
}
BENCHMARK(BM_SaveUTF8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
