// True colour to GIF bytes: ConvertDIB (octree palette of 256 colours, Floyd-Steinberg
// dithering, LZW encoding) against giflib's GifQuantizeBuffer (median cut, nearest colour) and
// EGifSpew, both into memory at 256 colours. The pictures are those of the corpus's PPTX, DOCX
// and EPUB packages, decoded through fmx::TBitmap, and one of 2500 x 2000 tiled from them; each
// is wrapped as a 24-bit DIB for ConvertDIB and split into colour planes for giflib (outside
// the timing). Output sizes and the mean colour error against the source are printed before
// the timings. Each benchmark runs with one thread (second argument 1) and with the automatic
// count of threads (0: the octree read in bands, rows encoded while ConvertDIB dithers them).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/colour_quantizer.h"
#include "canvas/gif_image.h"
#include "fmx/bitmap.h"
#include "foundation/parallel.h"
#include "quick.h"

#ifdef QV_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using qv::TBytes;

struct TPicture {
  std::string Name;
  int W = 0, H = 0;
  std::vector<uint8_t> BGR;  // top row first, 3 bytes a pixel
  TBytes DIB;                // packed 24-bit DIB, bottom-up
  std::vector<uint8_t> R, G, B;
};

TBytes ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

uint32_t U16(const TBytes& b, size_t at) { return at + 2 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8) : 0; }
uint32_t U32(const TBytes& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// The stored and deflated members of a ZIP package whose names end in one of the picture
// extensions, through its central directory.
std::vector<std::pair<std::string, TBytes>> PictureMembers(const TBytes& z) {
  std::vector<std::pair<std::string, TBytes>> out;
  if (z.size() < 22) return out;
  size_t eocd = z.size() - 22;
  while (eocd > 0 && U32(z, eocd) != 0x06054B50u) --eocd;
  if (U32(z, eocd) != 0x06054B50u) return out;
  size_t at = U32(z, eocd + 16), n = U16(z, eocd + 10);
  for (size_t k = 0; k < n && U32(z, at) == 0x02014B50u; ++k) {
    uint32_t method = U16(z, at + 10), csize = U32(z, at + 20), usize = U32(z, at + 24);
    size_t nlen = U16(z, at + 28), elen = U16(z, at + 30), clen = U16(z, at + 32), local = U32(z, at + 42);
    std::string name(z.begin() + long(at + 46), z.begin() + long(std::min(z.size(), at + 46 + nlen)));
    at += 46 + nlen + elen + clen;
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(c));
    auto ends = [&](const char* e) { return lower.size() > std::strlen(e) && lower.ends_with(e); };
    if (!ends(".png") && !ends(".jpg") && !ends(".jpeg")) continue;
    size_t data = local + 30 + U16(z, local + 26) + U16(z, local + 28);
    if (data + csize > z.size() || usize > (64u << 20)) continue;
    TBytes body(usize);
    if (method == 0) {
      std::memcpy(body.data(), z.data() + data, std::min(csize, usize));
    } else if (method == 8) {
      z_stream s{};
      inflateInit2(&s, -15);
      s.next_in = const_cast<Bytef*>(z.data() + data);
      s.avail_in = csize;
      s.next_out = body.data();
      s.avail_out = usize;
      int rc = inflate(&s, Z_FINISH);
      inflateEnd(&s);
      if (rc != Z_STREAM_END) continue;
    } else {
      continue;
    }
    out.emplace_back(name, std::move(body));
  }
  return out;
}

void Finish(TPicture& p) {
  int32_t stride = (p.W * 3 + 3) & ~3;
  TBytes& d = p.DIB;
  d.assign(40, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, 40), put(4, uint32_t(p.W)), put(8, uint32_t(p.H));
  d[12] = 1, d[14] = 24;
  put(20, uint32_t(stride * p.H));
  d.resize(40 + size_t(stride) * p.H, 0);
  for (int y = 0; y < p.H; ++y)
    std::memcpy(d.data() + 40 + size_t(p.H - 1 - y) * stride, p.BGR.data() + size_t(y) * p.W * 3, size_t(p.W) * 3);
  size_t n = size_t(p.W) * p.H;
  p.R.resize(n), p.G.resize(n), p.B.resize(n);
  for (size_t i = 0; i < n; ++i) p.B[i] = p.BGR[i * 3], p.G[i] = p.BGR[i * 3 + 1], p.R[i] = p.BGR[i * 3 + 2];
}

std::vector<TPicture>& Pictures() {
  static std::vector<TPicture> pics;
  static bool done = false;
  if (done) return pics;
  done = true;
  const char* corpus = std::getenv("QV_CORPUS");
  if (!corpus) return pics;
  for (const char* dir : {"pptx", "docx", "epub"}) {
    std::filesystem::path d = std::filesystem::path(corpus) / dir;
    if (!std::filesystem::exists(d)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(d)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      for (auto& [name, bytes] : PictureMembers(ReadFile(f))) {
        fmx::TBitmap bm;
        try {
          qv::TPointerStream s(bytes.data(), int64_t(bytes.size()));
          bm.LoadFromStream(s);
        } catch (...) {
          continue;
        }
        if (bm.Width() < 8 || bm.Height() < 8) continue;
        fmx::TBitmapData m;
        if (!bm.Map(fmx::TMapAccess::Read, m)) continue;
        TPicture p;
        p.Name = f.filename().string() + ":" + name;
        p.W = bm.Width(), p.H = bm.Height();
        p.BGR.resize(size_t(p.W) * p.H * 3);
        for (int y = 0; y < p.H; ++y) {
          const uint8_t* row = m.GetScanline(y);
          for (int x = 0; x < p.W; ++x) std::memcpy(&p.BGR[(size_t(y) * p.W + x) * 3], row + x * 4, 3);
        }
        bm.Unmap(m);
        Finish(p);
        pics.push_back(std::move(p));
      }
    }
  }
  if (pics.empty()) return pics;
  // 2500 x 2000 tiled from the pictures in turn, each tile placed at its own size.
  TPicture t;
  t.Name = "tiled 2500x2000";
  t.W = 2500, t.H = 2000;
  t.BGR.assign(size_t(t.W) * t.H * 3, 255);
  size_t k = 0;
  for (int y0 = 0; y0 < t.H;) {
    int rowH = 0;
    for (int x0 = 0; x0 < t.W; ++k) {
      const TPicture& s = pics[k % pics.size()];
      int w = std::min(s.W, t.W - x0), h = std::min(s.H, t.H - y0);
      for (int y = 0; y < h; ++y) std::memcpy(&t.BGR[(size_t(y0 + y) * t.W + x0) * 3], &s.BGR[size_t(y) * s.W * 3], size_t(w) * 3);
      x0 += w;
      rowH = std::max(rowH, h);
    }
    y0 += rowH;
  }
  Finish(t);
  pics.push_back(std::move(t));
  return pics;
}

TBytes Ours(const TPicture& p) {
  qv::TPointerStream s(p.DIB.data(), int64_t(p.DIB.size()));
  TBytes gif;
  qv::THtGifImage::ConvertDIB(s, gif, true, false);
  return gif;
}

double OursError(const TPicture& p, const TBytes& gif) {
  qv::THtGifImage img;
  qv::TPointerStream s(gif.data(), int64_t(gif.size()));
  img.LoadFromStream(s);
  qv::THtGIFFrame* f = img.GetFrame(0);
  const qv::TGIFPaletteArray& pal = *f->ActiveColorTable()->Data();
  double e = 0;
  for (size_t i = 0; i < size_t(p.W) * p.H; ++i) {
    const qv::TGIFColor& c = pal[f->Data()[i]];
    e += std::abs(c.Red - p.R[i]) + std::abs(c.Green - p.G[i]) + std::abs(c.Blue - p.B[i]);
  }
  return e / (3.0 * p.W * p.H);
}

#ifdef QV_HAVE_GIFLIB
struct TSink {
  TBytes Bytes;
};
int WriteToSink(GifFileType* g, const GifByteType* data, int n) {
  auto* s = static_cast<TSink*>(g->UserData);
  s->Bytes.insert(s->Bytes.end(), data, data + n);
  return n;
}

// Quantizes and writes; the indices and colour map are left in Out and Map for the error.
TBytes Giflib(const TPicture& p, std::vector<GifByteType>& Out, GifColorType* Map) {
  int size = 256;
  Out.resize(size_t(p.W) * p.H);
  if (GifQuantizeBuffer(unsigned(p.W), unsigned(p.H), &size, const_cast<uint8_t*>(p.R.data()), const_cast<uint8_t*>(p.G.data()),
                        const_cast<uint8_t*>(p.B.data()), Out.data(), Map) != GIF_OK)
    std::abort();
  TSink sink;
  int err = 0;
  GifFileType* g = EGifOpen(&sink, WriteToSink, &err);
  g->SWidth = p.W, g->SHeight = p.H, g->SColorResolution = 8, g->SBackGroundColor = 0;
  g->SColorMap = GifMakeMapObject(256, Map);
  SavedImage img{};
  img.ImageDesc.Left = img.ImageDesc.Top = 0;
  img.ImageDesc.Width = p.W, img.ImageDesc.Height = p.H;
  img.RasterBits = Out.data();
  GifMakeSavedImage(g, &img);
  if (EGifSpew(g) != GIF_OK) std::abort();
  return sink.Bytes;
}

double GiflibError(const TPicture& p, const std::vector<GifByteType>& Out, const GifColorType* Map) {
  double e = 0;
  for (size_t i = 0; i < Out.size(); ++i) {
    const GifColorType& c = Map[Out[i]];
    e += std::abs(c.Red - p.R[i]) + std::abs(c.Green - p.G[i]) + std::abs(c.Blue - p.B[i]);
  }
  return e / (3.0 * p.W * p.H);
}
#endif

// The sets timed: every corpus picture in one run, the largest, and the tiled one.
enum TSet { kAll, kLargest, kTiled };

std::vector<const TPicture*> Set(TSet s) {
  std::vector<TPicture>& pics = Pictures();
  std::vector<const TPicture*> out;
  if (pics.empty()) return out;
  if (s == kTiled) return {&pics.back()};
  const TPicture* largest = nullptr;
  for (size_t i = 0; i + 1 < pics.size(); ++i) {
    if (s == kAll) out.push_back(&pics[i]);
    if (!largest || int64_t(pics[i].W) * pics[i].H > int64_t(largest->W) * largest->H) largest = &pics[i];
  }
  if (s == kLargest) out.push_back(largest);
  return out;
}

const char* SetName(TSet s) { return s == kAll ? "all corpus pictures" : s == kLargest ? "largest" : "tiled 2500x2000"; }

int64_t Pixels(const std::vector<const TPicture*>& v) {
  int64_t n = 0;
  for (const TPicture* p : v) n += int64_t(p->W) * p->H;
  return n;
}

std::unique_ptr<qv::TGifBitmap> Exchange(const TPicture& p);
TBytes OursNearest(qv::TGifBitmap* b);

// The thread count of a benchmark's second argument (1: one thread, 0: automatic), for its run.
struct TThreadArg {
  explicit TThreadArg(const benchmark::State& state) : One(state.range(1) == 1) { qv::SetWorkThreads(One ? 1 : 0); }
  ~TThreadArg() { qv::SetWorkThreads(0); }
  std::string Label(TSet s) const {
    return std::string(SetName(s)) + (One ? ", 1 thread" : ", " + std::to_string(qv::WorkThreads()) + " threads");
  }
  bool One;
};

// Sizes, errors and checksums, once, before anything is timed; the checksums with one thread
// and with the automatic count.
void Report() {
  static bool done = false;
  if (done) return;
  done = true;
  for (TSet s : {kAll, kLargest, kTiled}) {
    int64_t oursBytes = 0, theirBytes = 0;
    double oursErr = 0, theirErr = 0;
    uLong crc = crc32(0, nullptr, 0), nearestCrc = crc, threadedCrc = crc, threadedNearestCrc = crc;
    auto v = Set(s);
    for (const TPicture* p : v) {
      qv::SetWorkThreads(1);
      TBytes g = Ours(*p);
      crc = crc32(crc, g.data(), uInt(g.size()));
      auto b = Exchange(*p);
      TBytes n = OursNearest(b.get());
      nearestCrc = crc32(nearestCrc, n.data(), uInt(n.size()));
      qv::SetWorkThreads(0);
      TBytes gt = Ours(*p);
      threadedCrc = crc32(threadedCrc, gt.data(), uInt(gt.size()));
      auto bt = Exchange(*p);
      TBytes nt = OursNearest(bt.get());
      threadedNearestCrc = crc32(threadedNearestCrc, nt.data(), uInt(nt.size()));
      oursBytes += int64_t(g.size());
      oursErr += OursError(*p, g) * p->W * p->H;
#ifdef QV_HAVE_GIFLIB
      std::vector<GifByteType> out;
      GifColorType map[256];
      theirBytes += int64_t(Giflib(*p, out, map).size());
      theirErr += GiflibError(*p, out, map) * p->W * p->H;
#endif
    }
    double px = double(std::max<int64_t>(Pixels(v), 1));
    std::printf("%-20s %3zu pictures %9lld pixels: ours %9lld bytes, mean error %.2f; giflib %9lld bytes, mean error %.2f\n",
                SetName(s), v.size(), (long long)Pixels(v), (long long)oursBytes, oursErr / px, (long long)theirBytes,
                theirErr / px);
    // Checksums of our GIF bytes (dithered and nearest), to tell a change of output from a change of speed.
    std::printf("%-20s crc32 of ours: dithered %08lx, nearest %08lx; with %zu threads: dithered %08lx, nearest %08lx\n",
                SetName(s), crc, nearestCrc, qv::WorkThreads(), threadedCrc, threadedNearestCrc);
  }
  if (!Pictures().empty()) {
    const TPicture* l = Set(kLargest)[0];
    std::printf("largest picture: %s, %d x %d\n", l->Name.c_str(), l->W, l->H);
  }
  std::fflush(stdout);
}

void BM_ConvertDIB(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  TThreadArg threads(state);
  for (auto _ : state)
    for (const TPicture* p : v) benchmark::DoNotOptimize(Ours(*p).size());
  state.SetLabel(threads.Label(TSet(state.range(0))));
  state.counters["Mpixel/s"] = benchmark::Counter(double(Pixels(v)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

#ifdef QV_HAVE_GIFLIB
void BM_GiflibQuantizeSpew(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  std::vector<GifByteType> out;
  GifColorType map[256];
  for (auto _ : state)
    for (const TPicture* p : v) benchmark::DoNotOptimize(Giflib(*p, out, map).size());
  state.SetLabel(SetName(TSet(state.range(0))));
  state.counters["Mpixel/s"] = benchmark::Counter(double(Pixels(v)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GiflibQuantizeSpew)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_ConvertDIB)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The work giflib does (octree palette, nearest colour without dithering, encoding): a frame
// filled from a 24-bit bitmap made outside the timing, then saved into memory.
std::unique_ptr<qv::TGifBitmap> Exchange(const TPicture& p) {
  auto b = std::make_unique<qv::TGifBitmap>();
  b->SetWidth(p.W);
  b->SetHeight(p.H);
  std::memcpy(b->Bits()->data(), p.BGR.data(), p.BGR.size());
  return b;
}

TBytes OursNearest(qv::TGifBitmap* b) {
  qv::THtGifImage img;
  img.SetDitherMode(qv::dmNearest);
  img.Add(b);
  qv::TBytesStream s;
  img.SaveToStream(s);
  return s.Bytes();
}

void BM_NearestGif(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  TThreadArg threads(state);
  std::vector<std::unique_ptr<qv::TGifBitmap>> bitmaps;
  int64_t bytes = 0;
  double err = 0;
  for (const TPicture* p : v) {
    bitmaps.push_back(Exchange(*p));
    TBytes g = OursNearest(bitmaps.back().get());
    bytes += int64_t(g.size());
    err += OursError(*p, g) * p->W * p->H;
  }
  for (auto _ : state)
    for (auto& b : bitmaps) benchmark::DoNotOptimize(OursNearest(b.get()).size());
  state.SetLabel(threads.Label(TSet(state.range(0))));
  state.counters["bytes"] = double(bytes);
  state.counters["error"] = err / double(Pixels(v));
  state.counters["Mpixel/s"] = benchmark::Counter(double(Pixels(v)) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NearestGif)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The serpentine Floyd-Steinberg rows alone (the serial part of ConvertDIB), with each
// picture's octree palette made outside the timing and a new lookup table each time.
void BM_DitherRows(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  std::vector<std::unique_ptr<qv::TGifBitmap>> bitmaps;
  std::vector<qv::TGIFPalette> palettes;
  for (const TPicture* p : v) {
    bitmaps.push_back(Exchange(*p));
    qv::TDIBReader reader(bitmaps.back().get(), qv::gpf24bit);
    palettes.push_back(qv::BuildOctreePalette(reader, 256, 6));
  }
  std::vector<uint8_t> out;
  for (auto _ : state) {
    for (size_t i = 0; i < bitmaps.size(); ++i) {
      qv::TGifBitmap* b = bitmaps[i].get();
      const int32_t w = b->Width(), h = b->Height();
      out.resize(size_t(w) * size_t(h));
      qv::TFastColorLookup lookup(palettes[i]);
      qv::TFloydSteinbergDitherer engine(w, &lookup);
      engine.Reset();
      for (int32_t y = 0; y < h; ++y) {
        engine.DitherRow(b->GetScanLine(y), out.data() + size_t(y) * size_t(w));
        engine.NextLine();
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetLabel(SetName(TSet(state.range(0))));
  state.counters["ns/pixel"] = benchmark::Counter(double(Pixels(v)) * double(state.iterations()) * 1e-9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DitherRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The nearest-colour search alone: for each picture its octree palette and the first colour of
// each 5-6-5 key among its pixels, in the order they come; a new lookup table each time, so
// that every colour is searched.
void BM_LookupSearch(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  std::vector<qv::TGIFPalette> palettes;
  std::vector<std::vector<uint32_t>> colours;
  int64_t searches = 0;
  for (const TPicture* p : v) {
    auto b = Exchange(*p);
    qv::TDIBReader reader(b.get(), qv::gpf24bit);
    palettes.push_back(qv::BuildOctreePalette(reader, 256, 6));
    std::vector<bool> seen(65536);
    colours.emplace_back();
    for (size_t i = 0; i + 2 < p->BGR.size(); i += 3) {
      const uint32_t rgb = uint32_t(p->BGR[i + 2]) << 16 | uint32_t(p->BGR[i + 1]) << 8 | p->BGR[i];
      const uint32_t key = qv::TFastColorLookup::Key(rgb);
      if (!seen[key]) seen[key] = true, colours.back().push_back(rgb);
    }
    searches += int64_t(colours.back().size());
  }
  for (auto _ : state)
    for (size_t i = 0; i < palettes.size(); ++i) {
      qv::TFastColorLookup lookup(palettes[i]);
      uint32_t sum = 0;
      for (uint32_t rgb : colours[i]) sum += lookup.LookupIndex(rgb);
      benchmark::DoNotOptimize(sum);
    }
  state.SetLabel(SetName(TSet(state.range(0))));
  state.counters["searches"] = double(searches);
  state.counters["ns/search"] = benchmark::Counter(double(searches) * double(state.iterations()) * 1e-9,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LookupSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The octree palette alone, one thread and threaded (the bands).
void BM_OctreePalette(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  TThreadArg threads(state);
  std::vector<std::unique_ptr<qv::TGifBitmap>> bitmaps;
  for (const TPicture* p : v) bitmaps.push_back(Exchange(*p));
  for (auto _ : state)
    for (auto& b : bitmaps) {
      qv::TDIBReader reader(b.get(), qv::gpf24bit);
      benchmark::DoNotOptimize(qv::BuildOctreePalette(reader, 256, 6).get());
    }
  state.SetLabel(threads.Label(TSet(state.range(0))));
}
BENCHMARK(BM_OctreePalette)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef QV_HAVE_GIFLIB
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Giflib, ours without dithering and ConvertDIB in turn inside every iteration: the ratios of
// ours to giflib, with the load of a shared machine falling on both sides alike. With one
// thread each is timed by the thread's CPU clock, with several by the wall clock.
void BM_RatioToGiflib(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  TThreadArg threads(state);
  double (*clock)() = threads.One ? ThreadSeconds : WallSeconds;
  std::vector<std::unique_ptr<qv::TGifBitmap>> bitmaps;
  for (const TPicture* p : v) bitmaps.push_back(Exchange(*p));
  std::vector<GifByteType> out;
  GifColorType map[256];
  double giflib = 0, nearest = 0, dithered = 0;
  for (auto _ : state) {
    double t0 = clock();
    for (const TPicture* p : v) benchmark::DoNotOptimize(Giflib(*p, out, map).size());
    double t1 = clock();
    for (auto& b : bitmaps) benchmark::DoNotOptimize(OursNearest(b.get()).size());
    double t2 = clock();
    for (const TPicture* p : v) benchmark::DoNotOptimize(Ours(*p).size());
    double t3 = clock();
    giflib += t1 - t0, nearest += t2 - t1, dithered += t3 - t2;
  }
  state.SetLabel(threads.Label(TSet(state.range(0))));
  state.counters["giflib_ms"] = 1e3 * giflib / double(state.iterations());
  state.counters["nearest/giflib"] = nearest / giflib;
  state.counters["dithered/giflib"] = dithered / giflib;
}
BENCHMARK(BM_RatioToGiflib)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(qvbench::MinTime(3));
#endif

// The LZW encoder alone: the GIFs our two reductions make of each picture (dithered through
// ConvertDIB, nearest colour), read back outside the timing and saved again, so every save
// encodes the reduced pixels anew. Second argument: 0 dithered, 1 nearest.
void BM_EncodeReduced(benchmark::State& state) {
  Report();
  auto v = Set(TSet(state.range(0)));
  if (v.empty()) {
    state.SkipWithError("QV_CORPUS with pptx, docx and epub packages not available");
    return;
  }
  const bool nearest = state.range(1) == 1;
  qv::SetWorkThreads(1);
  std::vector<std::unique_ptr<qv::THtGifImage>> images;
  int64_t bytes = 0;
  for (const TPicture* p : v) {
    TBytes g;
    if (nearest) {
      auto b = Exchange(*p);
      g = OursNearest(b.get());
    } else {
      g = Ours(*p);
    }
    bytes += int64_t(g.size());
    images.push_back(std::make_unique<qv::THtGifImage>());
    qv::TPointerStream s(g.data(), int64_t(g.size()));
    images.back()->LoadFromStream(s);
  }
  qv::SetWorkThreads(0);
  for (auto _ : state)
    for (auto& img : images) {
      qv::TBytesStream s;
      img->SaveToStream(s);
      benchmark::DoNotOptimize(s.Size());
    }
  state.SetLabel(std::string(SetName(TSet(state.range(0)))) + (nearest ? ", nearest" : ", dithered"));
  state.counters["bytes"] = double(bytes);
  state.counters["ns/pixel"] = benchmark::Counter(double(Pixels(v)) * double(state.iterations()) * 1e-9,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeReduced)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
