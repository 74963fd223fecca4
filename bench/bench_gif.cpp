// GIF decoding against giflib's DGifSlurp on the same bytes in memory, and the composition of
// every frame (which giflib does not do). The pictures are written by giflib's encoder: 60
// frames (10 in a quick run) of 1920 x 1080 of a moving noisy pattern in 256 colours, the same
// interlaced, and one with local colour tables, transparency and every disposal. Before timing,
// the colour indices of every frame must equal giflib's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "canvas/gif_image.h"
#include "quick.h"

#ifdef QV_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using qv::TBytes;

constexpr int W = 1920, H = 1080;
// Read once at start-up; the writer and the rate counters share it, so the rates stay right in a
// quick run too.
const int Frames = qvbench::Quick() ? 10 : 60;

// The values are the benchmark arguments 0 to 2 and also index the cache in Picture, so a new kind
// needs changes in both places.
enum TKind { kPlain, kInterlaced, kLocalTables };

#ifdef QV_HAVE_GIFLIB

struct TSink {
  TBytes Bytes;
};

// Returning n reports that everything was written; giflib takes a smaller count as a write error.
int WriteToSink(GifFileType* g, const GifByteType* data, int n) {
  static_cast<TSink*>(g->UserData)->Bytes.insert(static_cast<TSink*>(g->UserData)->Bytes.end(), data, data + n);
  return n;
}

struct TSource {
  const TBytes* Bytes;
  size_t Pos;
};

int ReadFromSource(GifFileType* g, GifByteType* out, int n) {
  auto* s = static_cast<TSource*>(g->UserData);
  // Pos never passes the end, so the subtraction cannot wrap. With 10 bytes left, a request for
  // 256 copies and returns 10; at the end it returns 0.
  size_t k = std::min<size_t>(size_t(n), s->Bytes->size() - s->Pos);
  std::memcpy(out, s->Bytes->data() + s->Pos, k);
  s->Pos += k;
  return int(k);
}

// The caller owns the map and releases it with GifFreeMapObject. The shift rotates the colours:
// with shift 3, entry 254 has v = 1 and the colour (1, 7, 254).
ColorMapObject* Palette(int shift) {
  ColorMapObject* m = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) {
    int v = (i + shift) & 255;
    m->Colors[i] = GifColorType{GifByteType(v), GifByteType((v * 7) & 255), GifByteType(255 - v)};
  }
  return m;
}

// One frame: diagonal bands that move with t, with speckles of noise.
void Pattern(std::vector<GifByteType>& px, int t, uint32_t& seed) {
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The seed is passed by reference and runs on from frame to frame, so the noise differs
      // between frames yet is the same in every run.
      seed = seed * 1664525u + 1013904223u;
      // Bands use indices 0 to 199. At x = 48, y = 36, t = 2 the terms are 72 / 24 = 3 and 46 / 18
      // = 2, so the index is 5.
      int v = ((x + t * 12) / 24 + (y + t * 5) / 18) % 200;
      // The top byte is below 40 for about 40 of 256 pixels, some 16 percent; the index comes from
      // other bits and may be any of 0 to 255.
      if ((seed >> 24) < 40) v = int((seed >> 8) & 255);
      px[size_t(y) * W + x] = GifByteType(v);
    }
}

TBytes WriteGif(TKind kind) {
  TSink sink;
  int err = 0;
  GifFileType* g = EGifOpen(&sink, WriteToSink, &err);
  // Selects GIF89a, the version that defines the application and graphics control extensions
  // written below.
  EGifSetGifVersion(g, true);
  ColorMapObject* global = Palette(0);
  EGifPutScreenDesc(g, W, H, 8, 0, global);
  // giflib has made its own copy of the map, so ours can go at once; the same holds for the local
  // maps.
  GifFreeMapObject(global);
  // A loop extension: NETSCAPE2.0, loop for ever.
  const GifByteType loop[3] = {1, 0, 0};
  EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(g, 3, loop);
  EGifPutExtensionTrailer(g);
  std::vector<GifByteType> px(size_t(W) * H);
  uint32_t seed = 12345;
  for (int t = 0; t < Frames; ++t) {
    Pattern(px, t, seed);
    GraphicsControlBlock gcb{};
    gcb.DelayTime = 4;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    ColorMapObject* local = nullptr;
    if (kind == kLocalTables) {
      gcb.DisposalMode = t % 4;
      // Together with t % 4, odd frames combine disposals 1 and 3 with transparent index 7, while
      // even frames have disposals 0 and 2 and no transparency.
      gcb.TransparentColor = t % 2 ? 7 : NO_TRANSPARENT_COLOR;
      local = Palette(t * 3);
    }
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image that follows, so it must come before the
    // image descriptor.
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(g, 0, 0, W, H, kind == kInterlaced, local);
    if (local) GifFreeMapObject(local);
    if (kind == kInterlaced) {
      // EGifPutLine writes pixels in the order given, so the interlacing is done here: rows 0, 8,
      // 16..., then 4, 12..., then 2, 6..., then 1, 3.... For 1080 rows the passes hold 135, 135,
      // 270 and 540.
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < H; y += step[pass]) EGifPutLine(g, px.data() + size_t(y) * W, W);
    } else {
      // giflib counts pixels, not rows, so the whole frame can go in one call.
      EGifPutLine(g, px.data(), W * H);
    }
  }
  // Closing writes the trailer, so the sink is complete only after this call.
  EGifCloseFile(g, &err);
  return sink.Bytes;
}

// The caller closes the result with DGifCloseFile. The source is local to this function, so
// afterwards only the decoded frames may be used, with no further reading from the file.
GifFileType* SlurpGiflib(const TBytes& b) {
  TSource src{&b, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&src, ReadFromSource, &err);
  if (!g || DGifSlurp(g) != GIF_OK) {
    std::fprintf(stderr, "giflib cannot read the picture\n");
    std::abort();
  }
  return g;
}

#endif

void LoadOurs(qv::THtGifImage& img, const TBytes& b) {
  qv::TPointerStream s(b.data(), int64_t(b.size()));
  img.LoadFromStream(s);
}

// Writes and checks each kind once, at its first request, and then returns the cached bytes.
// Without giflib the result is empty, which the callers must test for.
const TBytes& Picture(TKind kind) {
#ifdef QV_HAVE_GIFLIB
  static TBytes pics[3];
  TBytes& p = pics[kind];
  if (p.empty()) {
    p = WriteGif(kind);
    // The frames must decode to giflib's indices before anything is timed.
    qv::THtGifImage ours;
    LoadOurs(ours, p);
    GifFileType* g = SlurpGiflib(p);
    // Equal counts are required first, so that the loop below asks for no frame beyond ours.
    if (ours.FrameCount() != g->ImageCount) {
      std::fprintf(stderr, "frame count %d, giflib %d\n", ours.FrameCount(), g->ImageCount);
      std::abort();
    }
    for (int i = 0; i < g->ImageCount; ++i) {
      const SavedImage& si = g->SavedImages[i];
      qv::THtGIFFrame* f = ours.GetFrame(i);
      size_t n = size_t(si.ImageDesc.Width) * si.ImageDesc.Height;
      // The size is compared before the contents, so memcmp stays within both buffers.
      if (size_t(f->DataSize()) != n || std::memcmp(f->Data(), si.RasterBits, n) != 0) {
        std::fprintf(stderr, "frame %d differs from giflib's\n", i);
        std::abort();
      }
    }
    int err = 0;
    DGifCloseFile(g, &err);
  }
  return p;
#else
  static TBytes none;
  return none;
#endif
}

const char* KindName(TKind k) { return k == kPlain ? "plain" : k == kInterlaced ? "interlaced" : "local tables"; }

void BM_DecodeOurs(benchmark::State& state) {
  TKind kind = TKind(state.range(0));
  const TBytes& b = Picture(kind);
  if (b.empty()) {
    state.SkipWithError("giflib not found at build time");
    return;
  }
  for (auto _ : state) {
    qv::THtGifImage img;
    LoadOurs(img, b);
    benchmark::DoNotOptimize(img.FrameCount());
  }
  state.SetLabel(KindName(kind));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
  // Total pixels over all iterations, which kIsRate divides by the elapsed time. A full run has
  // 1920 x 1080 x 60 / 1e6 = 124.416 Mpixel an iteration.
  state.counters["Mpixel/s"] = benchmark::Counter(double(W) * H * Frames * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

#ifdef QV_HAVE_GIFLIB
void BM_DecodeGiflib(benchmark::State& state) {
  TKind kind = TKind(state.range(0));
  const TBytes& b = Picture(kind);
  for (auto _ : state) {
    GifFileType* g = SlurpGiflib(b);
    benchmark::DoNotOptimize(g->ImageCount);
    int err = 0;
    // Freed inside the loop, both to bound memory and because our image's destruction is timed as
    // well.
    DGifCloseFile(g, &err);
  }
  state.SetLabel(KindName(kind));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
  state.counters["Mpixel/s"] = benchmark::Counter(double(W) * H * Frames * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
#endif

// Composing every frame of a loaded picture, as an animation shows them (one thread).
void BM_ComposeOurs(benchmark::State& state) {
  TKind kind = TKind(state.range(0));
  const TBytes& b = Picture(kind);
  if (b.empty()) {
    state.SkipWithError("giflib not found at build time");
    return;
  }
  qv::THtGifImage img;
  LoadOurs(img, b);
  for (auto _ : state) {
    img.SetFrameIndex(-1);  // restart
    // Frames go in order because disposal and transparency make a picture depend on what earlier
    // frames left on the canvas.
    for (int32_t i = 0; i < img.FrameCount(); ++i) img.SetFrameIndex(i);
    benchmark::DoNotOptimize(img.Bitmap());
  }
  state.SetLabel(KindName(kind));
  state.counters["frames/s"] = benchmark::Counter(double(Frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// DenseRange includes both ends, so this registers all three kinds.
BENCHMARK(BM_DecodeOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#ifdef QV_HAVE_GIFLIB
BENCHMARK(BM_DecodeGiflib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_ComposeOurs)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
