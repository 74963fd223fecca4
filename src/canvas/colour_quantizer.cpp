#include "canvas/colour_quantizer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "foundation/parallel.h"

namespace qv {

namespace {
[[noreturn]] void Raise(const char* Message) { throw EHtGIFException(Message); }

// Pictures are read in bands of this many pixels or more, on up to WorkThreads() threads, at
// up to this many bits a channel (a bit per colour marks those seen). A band's counts and sums
// are 32-bit, so it holds at most kMaxBandPixels.
constexpr int64_t kBandPixels = 8 * 1024;
constexpr int32_t kMaxBandColorBits = 6;
constexpr int64_t kMaxBandPixels = int64_t(1) << 24;
// With several threads, up to this many bands a thread, so that the work evens out.
constexpr size_t kBandsPerThread = 2;
// Listed colours a thread adds to their leaves at the least.
constexpr size_t kAddsPerThread = 8 * 1024;

int32_t Distance(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}
}  // namespace

// --- bitmap access ----------------------------------------------------------------------

TDIBReader::TDIBReader(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  ABitmap->SetPixelFormat(APixelFormat);
}

TDIBWriter::TDIBWriter(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight,
                       const TGIFPalette& APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(APalette), FHeight(AHeight), FWidth(AWidth) {
  if (APixelFormat != gpf8bit && APixelFormat != gpf24bit) Raise(sInvalidPixelFormat);
  if (AWidth == 0 || AHeight == 0) Raise(sBadDimension);
  // The format first, so no buffer of another pixel size is made on the way.
  ABitmap->SetPixelFormat(APixelFormat);
  ABitmap->SetHeight(AHeight);
  ABitmap->SetWidth(AWidth);
  ABitmap->SetPalette(APalette);
}

// --- nearest colour ---------------------------------------------------------------------

namespace {
#ifdef __SSE2__
// The lesser of each pair of 32-bit lanes.
__m128i Lesser(__m128i a, __m128i b) {
  const __m128i m = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
}
__m128i LeastLane(__m128i v) {
  v = Lesser(v, _mm_shuffle_epi32(v, 0x4E));
  return Lesser(v, _mm_shuffle_epi32(v, 0xB1));
}
__m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif
// Where a colour lies on an axis of the lookup.
int32_t AxisPlace(int32_t Axis, int32_t Red, int32_t Green, int32_t Blue) {
  return Axis == 0 ? Red : Axis == 1 ? Green : Axis == 2 ? Blue : Red + Green + Blue;
}
}  // namespace

TFastColorLookup::TFastColorLookup(const TGIFPalette& Palette)
    : FPaletteEntries(new uint8_t[256 * 3]()),
      FInverseLookup(new uint8_t[65536]()),
      FFilled(new uint64_t[65536 / 64]()),
      FSorted(new TSortedEntries) {
  FColors = int32_t(std::min<size_t>(PaletteLength(Palette), 256));
  // An entry of an earlier entry's colour is never chosen, so the search leaves it out. Such
  // entries share the key: the distinct entries of a key are linked from the key's first one.
  std::array<uint8_t, 256> nextOfKey{}, lastOfKey{}, distinct{};
  int32_t n = 0;
  for (int32_t i = 0; i < FColors; ++i) {
    const TGIFColor& c = (*Palette)[size_t(i)];
    uint8_t* e = &FPaletteEntries[size_t(i) * 3];
    e[0] = c.Red, e[1] = c.Green, e[2] = c.Blue;
    uint32_t key = Key(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    if (!Filled(key)) {
      FInverseLookup[key] = uint8_t(i);
      FFilled[key >> 6] |= uint64_t(1) << (key & 63);
      lastOfKey[size_t(i)] = uint8_t(i);
    } else {
      const uint8_t head = FInverseLookup[key];
      bool repeated = false;
      for (uint8_t j = head;; j = nextOfKey[j]) {
        if (std::memcmp(&FPaletteEntries[size_t(j) * 3], e, 3) == 0) repeated = true;
        if (repeated || j == lastOfKey[head]) break;
      }
      if (repeated) continue;
      nextOfKey[lastOfKey[head]] = uint8_t(i), lastOfKey[head] = uint8_t(i);
    }
    distinct[size_t(n++)] = uint8_t(i);
  }
  FDistinctCount = n;
  // The axis of the largest spread: n times the variance, of the sum a third of it.
  int64_t spread[4] = {0, 0, 0, 0};
  for (int32_t axis = 0; axis < 4; ++axis) {
    int64_t sum = 0, squares = 0;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* e = &FPaletteEntries[size_t(distinct[size_t(k)]) * 3];
      const int64_t v = AxisPlace(axis, e[0], e[1], e[2]);
      sum += v, squares += v * v;
    }
    spread[axis] = (int64_t(n) * squares - sum * sum) / (axis == axSum ? 3 : 1);
  }
  FAxis = TAxis(std::max_element(spread, spread + 4) - spread);
  // Sorted by counting: FirstAt counts the entries below each place.
  TSortedEntries& t = *FSorted;
  std::fill(std::begin(t.FirstAt), std::end(t.FirstAt), uint16_t(0));
  std::array<int32_t, 256> place{};
  for (int32_t k = 0; k < n; ++k) {
    const uint8_t* e = &FPaletteEntries[size_t(distinct[size_t(k)]) * 3];
    place[size_t(k)] = AxisPlace(FAxis, e[0], e[1], e[2]);
    if (place[size_t(k)] < 3 * 255) ++t.FirstAt[size_t(place[size_t(k)] + 1)];
  }
  for (int32_t v = 1; v <= 3 * 255; ++v) t.FirstAt[size_t(v)] = uint16_t(t.FirstAt[size_t(v)] + t.FirstAt[size_t(v - 1)]);
  std::array<uint16_t, 3 * 255 + 1> fill;
  std::copy(std::begin(t.FirstAt), std::end(t.FirstAt), fill.begin());
  // Far entries before and after: their places end every walk that reaches them, and their
  // distances (below 2^23) lose to every entry's.
  for (int32_t k = 0; k < 256 + 2 * kPad; ++k) {
    t.Red[k] = t.Green[k] = t.Blue[k] = -1000, t.Index[k] = 0;
    t.Place[k] = k < kPad ? -10000 : 10000;
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t at = kPad + fill[size_t(place[size_t(k)])]++;
    const uint8_t* e = &FPaletteEntries[size_t(distinct[size_t(k)]) * 3];
    t.Red[at] = e[0], t.Green[at] = e[1], t.Blue[at] = e[2], t.Index[at] = distinct[size_t(k)];
    t.Place[at] = place[size_t(k)];
  }
}

uint8_t TFastColorLookup::Search(uint32_t RGB, uint32_t Key) {
  const int16_t r = int16_t((RGB >> 16) & 255), g = int16_t((RGB >> 8) & 255), b = int16_t(RGB & 255);
  uint8_t found = 0;
  if (FDistinctCount > 0) {
    const TSortedEntries& t = *FSorted;
    const int32_t place = AxisPlace(FAxis, r, g, b), scale = FAxis == axSum ? 3 : 1;
    // The least of distance times 256 plus index over the entries seen is the first entry of
    // the smallest distance among them (distances stay below 2^23, so the sum fits). A walk
    // goes on while the axis leaves room for an entry at the best distance (a tie), and stops
    // at the far entries at the latest.
    int32_t best = INT32_MAX;
    int32_t up = kPad + t.FirstAt[size_t(place)], down = up;
#ifdef __SSE2__
    const __m128i vr = _mm_set1_epi16(r), vg = _mm_set1_epi16(g), vb = _mm_set1_epi16(b);
    const __m128i zero = _mm_setzero_si128();
    __m128i least = _mm_set1_epi32(INT32_MAX);
    // Eight entries from At: the differences in 16 bits, the squares summed in pairs into 32.
    auto step = [&](int32_t At) {
      const __m128i dr = _mm_sub_epi16(vr, Load(t.Red + At));
      const __m128i dg = _mm_sub_epi16(vg, Load(t.Green + At));
      const __m128i db = _mm_sub_epi16(vb, Load(t.Blue + At));
      const __m128i index = Load(t.Index + At);
      __m128i rg = _mm_unpacklo_epi16(dr, dg), b0 = _mm_unpacklo_epi16(db, zero);
      const __m128i low = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b0, b0));
      rg = _mm_unpackhi_epi16(dr, dg), b0 = _mm_unpackhi_epi16(db, zero);
      const __m128i high = _mm_add_epi32(_mm_madd_epi16(rg, rg), _mm_madd_epi16(b0, b0));
      least = Lesser(least, _mm_or_si128(_mm_slli_epi32(low, 8), _mm_unpacklo_epi16(index, zero)));
      least = Lesser(least, _mm_or_si128(_mm_slli_epi32(high, 8), _mm_unpackhi_epi16(index, zero)));
      least = LeastLane(least);
      return _mm_cvtsi128_si32(least);
    };
#else
    auto step = [&](int32_t At) {
      for (int32_t k = At; k < At + 8; ++k) {
        const int32_t dr = r - t.Red[k], dg = g - t.Green[k], db = b - t.Blue[k];
        best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | t.Index[k]);
      }
      return best;
    };
#endif
    // The sixteen entries on each side first (most searches need about as many, and so they
    // wait on no branch); then each step goes to the side whose next entry is nearer on the
    // axis, and once that one is too far, so is everything on both sides. The first steps
    // meet an entry of the palette, so no step goes into the far entries.
    step(up);
    step(up + 8);
    step(down - 16);
    best = step(down - 8);
    up += 16, down -= 16;
    for (;;) {
      const int32_t above = t.Place[up] - place, below = place - t.Place[down - 1];
      const bool upward = above <= below;
      const int32_t gap = upward ? above : below;
      if (gap * gap > scale * (best >> 8)) break;
      best = step(upward ? up : down - 8);
      up += upward ? 8 : 0, down -= upward ? 0 : 8;
    }
    found = uint8_t(best & 255);
  }
  FInverseLookup[Key] = found;
  FFilled[Key >> 6] |= uint64_t(1) << (Key & 63);
  return found;
}

// --- dither engines ---------------------------------------------------------------------

TDitherEngine::TDitherEngine(int32_t AWidth, TFastColorLookup* Lookup) : FLookup(Lookup), FWidth(AWidth) {
  for (int32_t i = -255; i <= 255; ++i) FErrorLimit[size_t(i + 255)] = i;
}

void TDitherEngine::Reset() {
  FDirection = 1;
  FColumn = 0;
}

uint8_t TDitherEngine::Dither(uint32_t RGB, TRGBTriple& Res) {
  FColumn += FDirection;
  return FLookup->Lookup(RGB, Res);
}

void TDitherEngine::DitherRow(const uint8_t* Src, uint8_t* Dst) {
  // A pixel of the previous pixel's colour takes its index without a lookup; a key without an
  // index leaves the inner loop for the search, so that no call inside it keeps the running
  // values out of registers.
  const uint8_t* inverse = FLookup->FInverseLookup.get();
  const uint64_t* filled = FLookup->FFilled.get();
  const int32_t dir = FDirection, width = FWidth;
  uint32_t last = 0xFFFFFFFFu, rgb = 0, key = 0;
  uint8_t index = 0;
  int32_t x = FColumn;
  while (x >= 0 && x < width) {
    for (; x >= 0 && x < width; x += dir) {
      const uint8_t* p = Src + size_t(x) * 3;
      rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      if (rgb != last) {
        key = TFastColorLookup::Key(rgb);
        if (!((filled[key >> 6] >> (key & 63)) & 1)) [[unlikely]]
          break;
        index = inverse[key], last = rgb;
      }
      Dst[x] = index;
    }
    if (x < 0 || x >= width) break;
    index = FLookup->Search(rgb, key), last = rgb;
    Dst[x] = index;
    x += dir;
  }
  FColumn = x;
}

void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection == 1 ? 0 : FWidth - 1;
}

namespace {
// Small errors pass whole, middle ones at half their excess, large ones are held at 32.
int32_t LimitedError(int32_t i) {
  const int32_t a = std::abs(i), v = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
  return i < 0 ? -v : v;
}

// The pointer as it is, but with its origin hidden from the optimizer, which would otherwise
// add a row's source value to the correction read after it before indexing the table: one
// step more between the two reads on which every pixel waits.
template <class T>
T* Opaque(T* Pointer) {
#if defined(__GNUC__)
  asm("" : "+r"(Pointer));
#endif
  return Pointer;
}
}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t AWidth, TFastColorLookup* Lookup)
    : TDitherEngine(AWidth, Lookup) {
  for (int32_t i = -255; i <= 255; ++i) FErrorLimit[size_t(i + 255)] = LimitedError(i);
  FErrors.assign(size_t(std::max(AWidth, 0)) + 2, 0);
  FTables = std::make_unique<TRowTables>(CommonTables());
  TRowTables& t = *FTables;
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t e[3] = {0, 0, 0};
    if (i < Lookup->Colors()) std::memcpy(e, &Lookup->FPaletteEntries[size_t(i) * 3], 3);
    t.Packed[i] = Pack(e[0], e[1], e[2]);
    t.ChainBase[i] = kBiasPacked - 7 * t.Packed[i] + i;
    for (int32_t c = 0; c < 3; ++c) t.Chosen7[c][i] = 7 * uint32_t(e[c]);
  }
}

const TFloydSteinbergDitherer::TRowTables& TFloydSteinbergDitherer::CommonTables() {
  static const std::unique_ptr<TRowTables> tables = [] {
    auto t = std::make_unique<TRowTables>();
    // The correction a pixel takes from the sum of the errors it receives, for every sum the
    // sixteenths can reach: each error is at most 255 either way (a corrected value and the
    // colour chosen for it both lie in 0..255), and a pixel receives 7 + 1 + 5 + 3 of them.
    std::fill(std::begin(t->Correction), std::end(t->Correction), uint8_t(32));
    for (int32_t sum = -kMaxErrorSum; sum <= kMaxErrorSum; ++sum)
      t->Correction[size_t(sum + kBias)] = uint8_t(32 + LimitedError(std::clamp((sum + 8) / 16, -255, 255)));
    // Red, green and blue in turn; the key parts are those of TFastColorLookup::Key.
    for (int32_t c = 0; c < 3; ++c)
      for (int32_t j = 0; j < kSpan; ++j) {
        const uint32_t v = uint32_t(std::clamp(j - 32, 0, 255));
        const uint32_t key = c == 0 ? v >> 3 : c == 1 ? (v >> 2) << 5 : (v >> 3) << 11;
        t->Channel[c * kSpan + j] = uint64_t(v) << (16 * (c + 1)) | key;
        t->Channel[TRowTables::kSevenOffset + c * kSpan + j] = 7 * v;
      }
    return t;
  }();
  return *tables;
}

void TFloydSteinbergDitherer::Reset() {
  TDitherEngine::Reset();
  std::fill(FErrors.begin(), FErrors.end(), 0);
  FCursor = 0;
  FCurrent = FBelow = FBelowPrev = 0;
}

// Entry e of the error block holds the sums for column e - 1 of the next row: a pixel reads
// the entry one step ahead of the cursor and writes the finished sum of the pixel behind it at
// the cursor. A channel's sum is rounded to sixteenths, limited and added to the channel; the
// error left is the corrected value less the chosen colour's, of which the next pixel takes
// 7, the three below it 3, 5 and 1 sixteenths.
uint8_t TFloydSteinbergDitherer::Dither(uint32_t RGB, TRGBTriple& Res) {
  const uint8_t* correction = FTables->Correction;
  const uint64_t sum = uint64_t(FCurrent + FErrors[size_t(FCursor + FDirection)] + kBiasPacked);
  const int32_t r = std::clamp(int32_t((RGB >> 16) & 255) + correction[(sum >> 16) & 0xFFFF] - 32, 0, 255);
  const int32_t g = std::clamp(int32_t((RGB >> 8) & 255) + correction[(sum >> 32) & 0xFFFF] - 32, 0, 255);
  const int32_t b = std::clamp(int32_t(RGB & 255) + correction[sum >> 48] - 32, 0, 255);
  const uint8_t index = FLookup->Lookup(uint32_t(r << 16 | g << 8 | b), Res);
  const int64_t err = Pack(r, g, b) - FTables->Packed[index];
  FErrors[size_t(FCursor)] = FBelowPrev + 3 * err;
  FBelowPrev = FBelow + 5 * err;
  FBelow = err;
  FCurrent = 7 * err;
  FCursor += FDirection;
  FColumn += FDirection;
  return index;
}

// The same steps as Dither for a whole row, in the row's direction, with the chain from one
// pixel's sums to the next kept short. Each channel's sum stays apart; from it, one table read
// gives the correction and a second, indexed by the correction from the source value's entry,
// the clamped corrected value seven times over. The next sum is that plus what the row above
// left less seven times the chosen colour, and the chosen colour is known in advance while
// pixels meet the lookup key of the one before, as neighbours mostly do (a key's index never
// changes once it is in the table). A new key costs the index and one more read. A key without
// an index leaves the inner loop for the search, so that no call inside it keeps the running
// values out of registers.
template <int Dir>
void TFloydSteinbergDitherer::Row(const uint8_t* Src, uint8_t* Dst) {
  const int32_t x = FColumn;
  const int32_t count = Dir > 0 ? FWidth - x : x + 1;
  const TRowTables& t = *FTables;
  const uint8_t* inverse = FLookup->FInverseLookup.get();
  const uint64_t* filled = FLookup->FFilled.get();
  int64_t* here = FErrors.data() + FCursor;
  int64_t below = FBelow, belowPrev = FBelowPrev, err = 0;
  const uint64_t sum = uint64_t(FCurrent + here[Dir] + kBiasPacked);
  uint32_t sr = uint32_t(sum >> 16) & 0xFFFF, sg = uint32_t(sum >> 32) & 0xFFFF, sb = uint32_t(sum >> 48);
  // The packed colour of the last key looked up with the key in the low bits, and its chain
  // base. A key's index never changes once it is in the table; the row starts with the key of
  // entry 0, whose index is 0.
  const uint8_t* first = FLookup->FPaletteEntries.get();
  const uint32_t firstKey = TFastColorLookup::Key(uint32_t(first[0]) << 16 | uint32_t(first[1]) << 8 | first[2]);
  uint64_t lastChosen = uint64_t(t.Packed[0]) + firstKey, base = uint64_t(t.ChainBase[0]);
  const uint8_t* p = Src + size_t(x) * 3;
  uint8_t* d = Dst + x;
  uint8_t* const end = d + count * Dir;
  while (d != end) {
    const uint64_t *vr, *vg, *vb;
    uint64_t value;
    for (;;) {
      vr = Opaque(t.Channel + p[2]), vg = Opaque(t.Channel + kSpan + p[1]), vb = Opaque(t.Channel + 2 * kSpan + p[0]);
      const uint32_t cr = t.Correction[sr], cg = t.Correction[sg], cb = t.Correction[sb];
      vr += cr, vg += cg, vb += cb;
      value = *vr + *vg + *vb;
      const uint64_t above = uint64_t(here[2 * Dir]);
      if (uint16_t(value) != uint16_t(lastChosen)) [[unlikely]] {
        const uint32_t key = uint16_t(value);
        if (!((filled[key >> 6] >> (key & 63)) & 1)) [[unlikely]]
          break;
        // The next sums take seven times the new colour off what they would be without it,
        // so that they wait for one table read after the index.
        const uint8_t index = inverse[key];
        const uint64_t next = above + kBiasPacked;
        sr = (uint32_t(next >> 16) & 0xFFFF) + vr[TRowTables::kSevenOffset] - t.Chosen7[0][index];
        sg = (uint32_t(next >> 32) & 0xFFFF) + vg[TRowTables::kSevenOffset] - t.Chosen7[1][index];
        sb = uint32_t(next >> 48) + vb[TRowTables::kSevenOffset] - t.Chosen7[2][index];
        lastChosen = uint64_t(t.Packed[index]) + key, base = uint64_t(t.ChainBase[index]);
        *d = index;
        err = int64_t(value - lastChosen);
        here[0] = belowPrev + 3 * err;
        belowPrev = below + 5 * err;
        below = err;
      } else {
        // The keys are equal, so the low bits of the error are 0.
        err = int64_t(value - lastChosen);
        *d = uint8_t(base);
        if (err == 0) {
          // A colour of the palette itself: the next sum is what the row above left, known
          // before the lookup ends, so a predicted run of such pixels does not wait for it.
          here[0] = belowPrev;
          belowPrev = below;
          below = 0;
          const uint64_t next = above + kBiasPacked;
          sr = uint32_t(next >> 16) & 0xFFFF, sg = uint32_t(next >> 32) & 0xFFFF, sb = uint32_t(next >> 48);
        } else {
          here[0] = belowPrev + 3 * err;
          belowPrev = below + 5 * err;
          below = err;
          const uint64_t next = above + base;
          sr = (uint32_t(next >> 16) & 0xFFFF) + vr[TRowTables::kSevenOffset];
          sg = (uint32_t(next >> 32) & 0xFFFF) + vg[TRowTables::kSevenOffset];
          sb = uint32_t(next >> 48) + vb[TRowTables::kSevenOffset];
        }
      }
      p += 3 * Dir, d += Dir, here += Dir;
      if (d == end) break;
    }
    if (d == end) break;
    const int32_t r = int32_t(value >> 16) & 255, g = int32_t(value >> 32) & 255, b = int32_t(value >> 48);
    const uint32_t key = uint16_t(value);
    const uint8_t index = FLookup->Search(uint32_t(r << 16 | g << 8 | b), key);
    lastChosen = uint64_t(t.Packed[index]) + key, base = uint64_t(t.ChainBase[index]);
    *d = index;
    err = int64_t(value - lastChosen);
    const uint64_t next = uint64_t(here[2 * Dir]) + base;
    here[0] = belowPrev + 3 * err;
    belowPrev = below + 5 * err;
    below = err;
    sr = (uint32_t(next >> 16) & 0xFFFF) + vr[TRowTables::kSevenOffset];
    sg = (uint32_t(next >> 32) & 0xFFFF) + vg[TRowTables::kSevenOffset];
    sb = uint32_t(next >> 48) + vb[TRowTables::kSevenOffset];
    p += 3 * Dir, d += Dir, here += Dir;
  }
  FColumn = x + count * Dir, FCursor += count * Dir;
  FCurrent = 7 * err, FBelow = below, FBelowPrev = belowPrev;
}

void TFloydSteinbergDitherer::DitherRow(const uint8_t* Src, uint8_t* Dst) {
  if (FColumn < 0 || FColumn >= FWidth) return;
  if (FDirection > 0) Row<1>(Src, Dst);
  else Row<-1>(Src, Dst);
}

void TFloydSteinbergDitherer::NextLine() {
  FErrors[size_t(FCursor)] = FBelowPrev;
  FCurrent = FBelow = FBelowPrev = 0;
  TDitherEngine::NextLine();
  FCursor = FDirection == 1 ? 0 : FWidth + 1;
}

// --- octree quantizer -------------------------------------------------------------------

TColorQuantizer::TColorQuantizer(int32_t MaxColors, int32_t ColorBits)
    : FMaxColors(std::max(MaxColors, 1)), FColorBits(std::clamp(ColorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() = default;

std::unique_ptr<TOctreeNode> TColorQuantizer::CreateNode(int32_t Level) {
  auto n = std::make_unique<TOctreeNode>();
  if (Level == FColorBits) {
    n->IsLeaf = true;
    ++FLeafCount;
  } else {
    n->Next = FReducibleNodes[Level];
    FReducibleNodes[Level] = n.get();
  }
  return n;
}

// Goes down from Node at Level along the child indexes of Path (the root's in the top three
// bits), creating the nodes that are missing, and records every node passed in Nodes.
inline TOctreeNode* TColorQuantizer::WalkToLeaf(TOctreeNode* Node, int32_t& Level, uint32_t Path,
                                                TOctreeNode** Nodes) {
  while (!Node->IsLeaf) {
    const uint32_t index = (Path >> (21 - 3 * Level)) & 7;
    ++Level;
    if (!Node->Child[index]) Node->Child[index] = CreateNode(Level);
    Node = Node->Child[index].get();
    Nodes[Level] = Node;
  }
  return Node;
}

void TColorQuantizer::ReduceTree() {
  int32_t level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* node = FReducibleNodes[level];
  if (!node) return;
  FReducibleNodes[level] = node->Next;
  node->Next = nullptr;
  int32_t children = 0;
  for (auto& c : node->Child) {
    if (!c) continue;
    node->PixelCount += c->PixelCount;
    node->RedSum += c->RedSum;
    node->GreenSum += c->GreenSum;
    node->BlueSum += c->BlueSum;
    c.reset();
    ++children;
  }
  node->IsLeaf = true;
  FLeafCount -= children - 1;
}

namespace {
// The bits of a byte spread three places apart: bit k goes to bit 3k. One table for every
// reading of a picture, made on first use.
const uint32_t* SpreadBits() {
  struct TSpreadBits {
    uint32_t Table[256];
    TSpreadBits() {
      for (uint32_t v = 0; v < 256; ++v) {
        Table[v] = 0;
        for (int k = 0; k < 8; ++k) Table[v] |= ((v >> k) & 1) << (3 * k);
      }
    }
  };
  static const TSpreadBits bits;
  return bits.Table;
}
}  // namespace

bool TDIBQuantizer::ProcessImage(const TDIBReader& DIB) {
  TGifBitmap* b = DIB.Bitmap();
  if (!FTree) FTree = CreateNode(0);
  const int64_t pixels = int64_t(std::max(b->Width(), 0)) * std::max(b->Height(), 0);
  const size_t threads = WorkThreads();
  ProcessInBands(b, threads == 1 ? 1 : std::clamp<size_t>(size_t(pixels / kBandPixels), 1, kBandsPerThread * threads));
  return true;
}

void TDIBQuantizer::ProcessInOrder(TGifBitmap* b) {
  const uint32_t* spread = SpreadBits();
  int32_t w = b->Width(), h = b->Height();
  // The nodes of the last walk by level (the leaf at lastLevel), those from lowValid on known
  // to lie on that path; valid until a reduction.
  TOctreeNode* nodes[9] = {FTree.get()};
  uint32_t lastPath = 0;
  int32_t lastLevel = -1, lowValid = 0;
  // Per colour of kCacheBits top bits a channel, the node of its path at that level (or its
  // leaf above it) as found in the current epoch, which ends with each reduction: until then
  // nodes are neither freed nor turned into leaves.
  constexpr int32_t kCacheBits = 4;
  struct TEntry {
    TOctreeNode* Node = nullptr;
    uint32_t Epoch = 0;
    int32_t Level = 0;
  };
  std::vector<TEntry> cache(size_t(1) << (3 * kCacheBits));
  uint32_t epoch = 1;
  // The last leaf while no reduction has happened since, and the pixels since that end there
  // too, added to it in one go (sums do not depend on order). Every colour that ends there
  // agrees with leafColour under leafMask; a colour above 24 bits matches none.
  TOctreeNode* leaf = nullptr;
  uint32_t leafColour = 0xFFFFFFFFu, leafMask = 0xFFFFFFFFu;
  int64_t count = 0;
  uint64_t redSum = 0, greenSum = 0, blueSum = 0;
  auto flush = [&] {
    if (!leaf) return;
    leaf->PixelCount += count;
    leaf->RedSum += redSum, leaf->GreenSum += greenSum, leaf->BlueSum += blueSum;
    count = 0, redSum = greenSum = blueSum = 0;
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = b->GetScanLine(y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      const uint32_t bl = p[0], g = p[1], r = p[2];
      if ((((bl | g << 8 | r << 16) ^ leafColour) & leafMask) == 0) {
        ++count, redSum += r, greenSum += g, blueSum += bl;
        continue;
      }
      flush();
      // The child indexes of all levels at once, the root's in the top three bits.
      const uint32_t path = spread[r] << 2 | spread[g] << 1 | spread[bl];
      // The walk starts where this path parts from the last one, or lower down at the node
      // the cache holds for the colour.
      int32_t level = 0, low = 0;
      if (lastLevel >= 0) {
        const uint32_t diff = (path ^ lastPath) << 8;
        const int32_t shared = std::min(diff ? __builtin_clz(diff) / 3 : 8, lastLevel);
        if (shared >= lowValid) level = shared, low = lowValid;
      }
      TOctreeNode* node = nodes[level];
      const uint32_t at = (r >> (8 - kCacheBits)) << (2 * kCacheBits) | (g >> (8 - kCacheBits)) << kCacheBits | bl >> (8 - kCacheBits);
      const TEntry& known = cache[at];
      if (known.Epoch == epoch && known.Level > level) {
        level = low = known.Level;
        node = nodes[level] = known.Node;
      }
      node = WalkToLeaf(node, level, path, nodes);
      lastPath = path, lastLevel = level, lowValid = low;
      cache[at] = level >= kCacheBits ? TEntry{nodes[kCacheBits], epoch, kCacheBits} : TEntry{node, epoch, level};
      const uint32_t top = (0xFF00u >> level) & 0xFFu;
      leaf = node, leafColour = bl | g << 8 | r << 16, leafMask = top | top << 8 | top << 16;
      count = 1, redSum = r, greenSum = g, blueSum = bl;
      if (FLeafCount > FMaxColors) {
        // Merging frees nodes, maybe this leaf or nodes of the path.
        flush();
        while (FLeafCount > FMaxColors) ReduceTree();
        leaf = nullptr, lastLevel = -1, lowValid = 0;
        ++epoch;
        leafColour = leafMask = 0xFFFFFFFFu;
      }
    }
  }
  flush();
}

namespace {
// One band's colours (keys at the quantizer's bits a channel) in the order they first appear
// in it, with the pixel count and the channel sums of each. Slot 0 takes the empty run before
// the first pixel; slot i holds Keys[i - 1].
struct TBandColours {
  struct TSlot {
    uint32_t Count, Red, Green, Blue;
  };
  std::unique_ptr<uint32_t[]> Keys;
  std::unique_ptr<TSlot[]> Slots;
  size_t Count = 0;  // keys listed
};

// Reads the rows Y0 .. Y1 (at most kMaxBandPixels) once: a pixel whose key is that of the
// pixel before joins its run, summed in registers; where a run ends, it is added to its key's
// slot, and a key not met before in this band gets the next one. Seen (a bit per key, cleared)
// and SlotOf (a slot per key, valid where seen) are the caller's.
// (Kept from the straight-line vectorizer, which would keep the four sums of a run in one
// vector register and take them apart at every pixel.)
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void ScanBand(const uint8_t* const* Rows, int32_t Y0, int32_t Y1, int32_t W, int32_t Bits, const uint32_t* Spread,
              size_t Keys, uint64_t* Seen, uint32_t* SlotOf, TBandColours& Out) {
  const size_t most = std::min<size_t>(Keys, size_t(Y1 - Y0) * size_t(W));
  Out.Keys.reset(new uint32_t[most]);
  Out.Slots.reset(new TBandColours::TSlot[most + 1]);
  uint32_t* keys = Out.Keys.get();
  TBandColours::TSlot* slots = Out.Slots.get();
  slots[0] = {};
  size_t listed = 0;
  const uint32_t top = (0xFF00u >> Bits) & 0xFFu, mask = top | top << 8 | top << 16;
  const int32_t drop = 8 - Bits, shift = 3 * drop;
  // No colour of 24 bits agrees with this under the mask.
  uint32_t runKey = 0xFFFFFFFFu, slot = 0;
  uint32_t count = 0, red = 0, green = 0, blue = 0;
  auto pixel = [&](uint32_t rgb) __attribute__((always_inline)) {
    if ((rgb & mask) == runKey) {
      ++count, red += rgb >> 16 & 255, green += rgb >> 8 & 255, blue += rgb & 255;
      return;
    }
    TBandColours::TSlot& s = slots[slot];
    s.Count += count, s.Red += red, s.Green += green, s.Blue += blue;
    const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
    // The key of the seen bits and slots has the channels side by side; the listed one is the
    // colour's path.
    const uint32_t key = (r >> drop) << (2 * Bits) | (g >> drop) << Bits | b >> drop;
    uint64_t& word = Seen[key >> 6];
    const uint64_t bit = uint64_t(1) << (key & 63);
    if (word & bit) [[likely]] {
      slot = SlotOf[key];
    } else {
      word |= bit;
      keys[listed++] = (Spread[r] << 2 | Spread[g] << 1 | Spread[b]) >> shift;
      slot = uint32_t(listed);
      SlotOf[key] = slot;
      slots[slot] = {};
    }
    runKey = rgb & mask;
    count = 1, red = r, green = g, blue = b;
  };
  for (int32_t y = Y0; y < Y1; ++y) {
    const uint8_t* p = Rows[size_t(y)];
    // Four bytes a load, the fourth belonging to the next pixel, except for the row's last.
    const uint8_t* end = p + size_t(W - 1) * 3;
    for (; p < end; p += 3) {
      uint32_t v;
      std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      v = __builtin_bswap32(v) >> 8;
#endif
      pixel(v & 0xFFFFFFu);
    }
    pixel(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
  }
  TBandColours::TSlot& s = slots[slot];
  s.Count += count, s.Red += red, s.Green += green, s.Blue += blue;
  Out.Count = listed;
}
}  // namespace

// The tree's shape depends only on the order in which colours (at FColorBits bits a channel)
// first appear: a colour seen before creates no node, so it leaves the leaf count and thus
// every reduction as they were. And a leaf's sums are those of all pixels whose path passes
// through it, however they were merged on the way. So each band is read once (the bands on
// threads), listing the colours new to it in the order they appear with the count and sums of
// each; the lists, joined in band order without repeats, are the picture's first appearances,
// inserted here in that order; then every listed colour's sums go to its leaf of the finished
// tree. Integer sums do not depend on order, so the tree is the one ProcessInOrder makes.
void TDIBQuantizer::ProcessInBands(TGifBitmap* b, size_t Bands) {
  const uint32_t* spread = SpreadBits();
  const int32_t w = b->Width(), h = b->Height();
  if (w <= 0 || h <= 0) return;
  if (FColorBits > kMaxBandColorBits || FMaxColors > 256 || w > kMaxBandPixels) {
    ProcessInOrder(b);
    return;
  }
  // A colour's key is its path, the root's child index in the top three bits.
  const int32_t shift = 3 * (8 - FColorBits);
  const size_t keys = size_t(1) << (3 * FColorBits);
  const int32_t bandRows = int32_t(std::max<int64_t>(kMaxBandPixels / w, 1));
  Bands = std::clamp<size_t>(Bands, size_t((h + bandRows - 1) / bandRows), size_t(h));
  const size_t tasks = std::min({Bands, WorkThreads(), kMaxWorkThreads});
  std::vector<const uint8_t*> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) rows[size_t(y)] = b->GetScanLine(y);
  std::vector<TBandColours> bands(Bands);
  // Each thread takes the next band until none is left, so that one that starts late or runs
  // slowly holds up no other.
  std::atomic<size_t> next{0};
  RunOnThreads(tasks, [&](size_t) {
    std::unique_ptr<uint64_t[]> seen;
    std::unique_ptr<uint32_t[]> slotOf;
    for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < Bands;) {
      if (!seen) seen.reset(new uint64_t[(keys + 63) / 64]), slotOf.reset(new uint32_t[keys]);
      std::fill_n(seen.get(), (keys + 63) / 64, 0);
      const int32_t y0 = int32_t(int64_t(h) * int64_t(k) / int64_t(Bands));
      const int32_t y1 = int32_t(int64_t(h) * int64_t(k + 1) / int64_t(Bands));
      ScanBand(rows.data(), y0, y1, w, FColorBits, spread, keys, seen.get(), slotOf.get(), bands[k]);
    }
  });
  // The first appearances in picture order build the tree; a walk starts where its path parts
  // from the last one (those nodes stay until a reduction). A key that ends at a leaf marks
  // every key of that leaf: a leaf stays a leaf or merges into its parent, so those keys end
  // at a leaf without creating a node from then on, and need no walk.
  {
    std::vector<uint64_t> covered((keys + 63) / 64);
    auto cover = [&](uint32_t first, size_t count) {
      if (count < 64) {
        covered[first >> 6] |= ((uint64_t(1) << count) - 1) << (first & 63);
      } else {
        std::fill_n(covered.begin() + std::ptrdiff_t(first >> 6), count / 64, ~uint64_t(0));
      }
    };
    TOctreeNode* nodes[9] = {FTree.get()};
    uint32_t lastPath = 0;
    int32_t lastLevel = -1;
    for (const TBandColours& band : bands) {
      for (size_t i = 0; i < band.Count; ++i) {
        const uint32_t key = band.Keys[i];
        if ((covered[key >> 6] >> (key & 63)) & 1) continue;
        const uint32_t path = key << shift;
        int32_t level = 0;
        if (lastLevel >= 0) {
          const uint32_t diff = (path ^ lastPath) << 8;
          level = std::min(diff ? __builtin_clz(diff) / 3 : 8, lastLevel);
        }
        TOctreeNode* node = nodes[level];
        node = WalkToLeaf(node, level, path, nodes);
        const int32_t rest = 3 * (FColorBits - level);
        cover(key >> rest << rest, size_t(1) << rest);
        lastPath = path, lastLevel = level;
        if (FLeafCount > FMaxColors) {
          while (FLeafCount > FMaxColors) ReduceTree();
          lastLevel = -1;
        }
      }
    }
  }
  // Every key's leaf: a leaf at level L covers the keys that start with its path.
  std::vector<TOctreeNode*> leaves;
  std::vector<uint8_t> leafOf(keys);
  auto number = [&](auto&& self, TOctreeNode* n, int32_t level, uint32_t prefix) -> void {
    if (n->IsLeaf) {
      const int32_t rest = 3 * (FColorBits - level);
      std::fill_n(leafOf.begin() + std::ptrdiff_t(size_t(prefix) << rest), size_t(1) << rest, uint8_t(leaves.size()));
      leaves.push_back(n);
      return;
    }
    for (uint32_t c = 0; c < 8; ++c)
      if (n->Child[c]) self(self, n->Child[c].get(), level + 1, prefix << 3 | c);
  };
  number(number, FTree.get(), 0, 0);
  struct TSums {
    uint64_t Count = 0, Red = 0, Green = 0, Blue = 0;
  };
  // Long lists are added up on the threads too, each thread into sums of its own.
  size_t listed = 0;
  for (const TBandColours& band : bands) listed += band.Count;
  const size_t n = leaves.size(), adders = std::clamp<size_t>(listed / kAddsPerThread, 1, tasks);
  std::vector<TSums> sums(adders * n);
  next = 0;
  RunOnThreads(adders, [&](size_t t) {
    TSums* to = sums.data() + t * n;
    for (size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < Bands;) {
      const TBandColours& band = bands[k];
      for (size_t i = 0; i < band.Count; ++i) {
        TSums& s = to[leafOf[band.Keys[i]]];
        const TBandColours::TSlot& c = band.Slots[i + 1];
        s.Count += c.Count, s.Red += c.Red, s.Green += c.Green, s.Blue += c.Blue;
      }
    }
  });
  for (size_t i = 0; i < n; ++i) {
    TOctreeNode* leaf = leaves[i];
    for (size_t t = 0; t < adders; ++t) {
      const TSums& s = sums[t * n + i];
      leaf->PixelCount += int64_t(s.Count);
      leaf->RedSum += s.Red, leaf->GreenSum += s.Green, leaf->BlueSum += s.Blue;
    }
  }
}

namespace {
void Walk(const TOctreeNode* n, TRGBQuadArray& Table, int32_t& Index) {
  if (!n) return;
  if (n->IsLeaf) {
    if (Index >= int32_t(Table.size())) return;
    TRGBQuad& q = Table[size_t(Index++)];
    if (n->PixelCount > 0) {
      q.Red = uint8_t(n->RedSum / uint64_t(n->PixelCount));
      q.Green = uint8_t(n->GreenSum / uint64_t(n->PixelCount));
      q.Blue = uint8_t(n->BlueSum / uint64_t(n->PixelCount));
    } else {
      q = TRGBQuad{};
    }
    q.Reserved = 0;
    return;
  }
  for (const auto& c : n->Child) Walk(c.get(), Table, Index);
}
}  // namespace

void TColorQuantizer::GetColorTable(TRGBQuadArray& RGBQuadArray) const {
  int32_t index = 0;
  Walk(FTree.get(), RGBQuadArray, index);
}

TGIFPalette BuildOctreePalette(const TDIBReader& Reader, int32_t Colors, int32_t ColorBits) {
  Colors = std::clamp(Colors, 1, 256);
  TDIBQuantizer q(Colors, ColorBits);
  q.ProcessImage(Reader);
  TRGBQuadArray table{};
  q.GetColorTable(table);
  auto pal = std::make_shared<TGIFPaletteArray>(size_t(Colors));
  int32_t n = std::min(q.ColorCount(), Colors);
  for (int32_t i = 0; i < n; ++i) (*pal)[size_t(i)] = TGIFColor{table[size_t(i)].Red, table[size_t(i)].Green, table[size_t(i)].Blue};
  return pal;
}

// --- histograms and the colour-table optimizer ------------------------------------------

THistogram::THistogram(TGIFColorTable* AColorTable) : FColorTable(AColorTable) {
  FCount = AColorTable->Count();
  PHistogram.resize(size_t(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    TOptimizeEntry& e = PHistogram[size_t(i)];
    e.OldIndex = i;
    e.Color = GIFColorValue((*AColorTable->Data())[size_t(i)]);
    FList.push_back(&e);
  }
}

bool THistogram::ProcessFrame(THtGIFFrame* Image) {
  if (Image->Empty()) return false;
  FImages.push_back(Image);
  bool transparent = Image->Transparent();
  uint8_t t = transparent ? Image->GraphicControlExtension()->TransparentColorIndex() : 0;
  bool found = false, counting = true;
  uint8_t* d = Image->GetScanline(0);
  size_t n = size_t(Image->Width()) * Image->Height();
  for (size_t i = 0; i < n; ++i) {
    if (transparent && d[i] == t) {
      found = true;
      continue;
    }
    if (d[i] >= FCount) d[i] = 0;
    if (!counting) continue;
    TOptimizeEntry& e = PHistogram[d[i]];
    if (e.Count >= INT32_MAX) counting = false;
    else ++e.Count;
  }
  if (transparent && !found) {
    TGIFGraphicControlExtension* g = Image->GraphicControlExtension();
    g->SetTransparentColorIndex(0);
    g->SetTransparent(false);
  }
  return found;
}

int32_t THistogram::Prune() {
  std::stable_sort(FList.begin(), FList.end(), [](const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Count > b->Count; });
  size_t kept = 0;
  while (kept < FList.size() && FList[kept]->Count != 0) ++kept;
  for (size_t i = kept; i < FList.size(); ++i) FList[i]->Count = -1;
  FList.resize(kept);
  FCount = int32_t(kept);
  return FCount;
}

void THistogram::MapImages(bool UseTransparency, uint8_t NewTransparentColorIndex) {
  uint8_t map[256] = {};
  for (const TOptimizeEntry* e : FList) map[e->OldIndex & 255] = uint8_t(e->NewIndex);
  for (THtGIFFrame* f : FImages) {
    bool tr = UseTransparency && f->Transparent();
    uint8_t t = 0;
    if (tr) {
      t = f->GraphicControlExtension()->TransparentColorIndex();
      f->GraphicControlExtension()->SetTransparentColorIndex(NewTransparentColorIndex);
    }
    uint8_t* d = f->GetScanline(0);
    size_t n = size_t(f->Width()) * f->Height();
    for (size_t i = 0; i < n; ++i) d[i] = tr && d[i] == t ? NewTransparentColorIndex : map[d[i]];
  }
}

TColorTableOptimizer::~TColorTableOptimizer() {
  for (THistogram* h : FHistogramList) delete h;
}

void TColorTableOptimizer::Optimize() {
  FUseTransparency = false;
  TGIFGlobalColorTable* global = FImage->GlobalColorTable();
  int32_t frames = FImage->FrameCount();
  if (global->Count() > 0) {
    auto h = std::make_unique<THistogram>(global);
    for (int32_t i = 0; i < frames; ++i) {
      THtGIFFrame* f = FImage->GetFrame(i);
      if (f->ColorTable()->Count() == 0 && !f->Empty()) FUseTransparency = h->ProcessFrame(f) || FUseTransparency;
    }
    if (h->ImageCount() > 0) FHistogramList.push_back(h.release());
  }
  for (int32_t i = 0; i < frames; ++i) {
    THtGIFFrame* f = FImage->GetFrame(i);
    if (f->ColorTable()->Count() == 0 || f->Empty()) continue;
    auto h = std::make_unique<THistogram>(f->ColorTable());
    FUseTransparency = h->ProcessFrame(f) || FUseTransparency;
    FHistogramList.push_back(h.release());
  }
  for (THistogram* h : FHistogramList) {
    h->Prune();
    for (TOptimizeEntry* e : h->List()) {
      e->Order = int32_t(FHistogram.size());
      FHistogram.push_back(e);
    }
  }
  // Equal colours of different tables become one entry (stable sorts: ties keep their order).
  if (!FHistogram.empty()) {
    std::stable_sort(FHistogram.begin(), FHistogram.end(), [](const TOptimizeEntry* a, const TOptimizeEntry* b) { return a->Color > b->Color; });
    TOptimizeEntry* survivor = FHistogram[0];
    for (size_t i = 1; i < FHistogram.size(); ++i) {
      TOptimizeEntry* e = FHistogram[i];
      if (e->Color == survivor->Color) {
        survivor->Count += e->Count;
        e->Count = 0;
        e->Survivor = survivor;
      } else {
        survivor = e;
      }
    }
  }
  std::stable_sort(FHistogram.begin(), FHistogram.end(), [](const TOptimizeEntry* a, const TOptimizeEntry* b) {
    return a->Count != b->Count ? a->Count > b->Count : a->Order < b->Order;
  });
  int32_t limit = FUseTransparency ? 255 : 256;
  FFinalCount = 0;
  while (FFinalCount < int32_t(FHistogram.size()) && FFinalCount < limit && FHistogram[size_t(FFinalCount)]->Count != 0) ++FFinalCount;
  FColorTable = std::make_shared<TGIFPaletteArray>(256);
  for (int32_t i = 0; i < FFinalCount; ++i) {
    FHistogram[size_t(i)]->NewIndex = i;
    (*FColorTable)[size_t(i)] = GIFColor(FHistogram[size_t(i)]->Color);
  }
  for (size_t i = size_t(FFinalCount); i < FHistogram.size(); ++i) {
    TOptimizeEntry* e = FHistogram[i];
    if (e->Count == 0 && e->Survivor) {
      e->NewIndex = e->Survivor->NewIndex;
      continue;
    }
    TGIFColor c = GIFColor(e->Color);
    int32_t best = 195075, found = 0;
    for (int32_t k = 0; k < FFinalCount; ++k) {
      const TGIFColor& p = (*FColorTable)[size_t(k)];
      int32_t d = Distance(c.Red, c.Green, c.Blue, p.Red, p.Green, p.Blue);
      if (d < best) best = d, found = k;
    }
    e->NewIndex = found;
  }
  if (FUseTransparency) {
    FNewTransparentColorIndex = uint8_t(FFinalCount);
    (*FColorTable)[size_t(FFinalCount)] = TGIFColor{};
    ++FFinalCount;
  }
  for (int32_t i = 0; i < frames; ++i) FImage->GetFrame(i)->ColorTable()->Clear();
  global->ImportPalette(FColorTable);
  global->SetOptimized(true);
  for (THistogram* h : FHistogramList) h->MapImages(FUseTransparency, FNewTransparentColorIndex);
  for (int32_t i = 0; i < frames; ++i) {
    THtGIFFrame* f = FImage->GetFrame(i);
    f->SetHasBitmap(false);
    f->SetPalette(nullptr);
  }
}

}  // namespace qv
