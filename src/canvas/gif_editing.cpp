// Building and reshaping GIF images: frames filled from bitmaps (with colour reduction),
// cropping, merging, transparency, table ordering by use, packing and the optimize passes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "canvas/colour_quantizer.h"
#include "canvas/gif_image.h"

namespace qv {

namespace {
[[noreturn]] void Raise(const char* Message) { throw EHtGIFException(Message); }

bool IsIndexed(THtGIFPixelFormat f) { return f == gpf1bit || f == gpf4bit || f == gpf8bit; }

// A private copy of at most 256 entries, so later additions to a table never reach the bitmap.
TGIFPalette TablePalette(const TGIFPalette& P) {
  // The null case is decided by the length, so P is dereferenced only when it holds at least one
  // entry.
  size_t n = std::min<size_t>(PaletteLength(P), 256);
  if (n == 0) return nullptr;
  return std::make_shared<TGIFPaletteArray>(P->begin(), P->begin() + long(n));
}

// A frame without a control extension counts as having a delay of 0.
uint16_t StoredDelay(const THtGIFFrame* f) {
  return f->GraphicControlExtension() ? f->GraphicControlExtension()->Delay() : 0;
}

// True when the frame's pixels do not stay on screen for the next frame. A frame without a control
// extension counts as staying.
bool DisposesScreen(const THtGIFFrame* f) {
  const TGIFGraphicControlExtension* g = f->GraphicControlExtension();
  return g && (g->Disposal() == fdmBackground || g->Disposal() == fdmPreviousFrame);
}
}  // namespace

// --- colour reduction -------------------------------------------------------------------

std::unique_ptr<TGifBitmap> ReduceToPalette(TGifBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const TGIFPalette& Palette, TRowFollower* Follower) {
  auto result = std::make_unique<TGifBitmap>();
  // Without reduction the result is a 24-bit copy. Neither the palette nor Follower is used, so
  // Follower gets no Start call on this path.
  if (ColorReduction == rmNone) {
    result->Assign(Bitmap);
    result->SetPixelFormat(gpf24bit);
    return result;
  }
  // A bitmap of no positive size holds no rows to read.
  if (Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return result;
  TDIBReader reader(Bitmap, gpf24bit);
  int32_t w = Bitmap->Width(), h = Bitmap->Height();
  // A bitmap without a palette of its own gets the octree palette for rmPalette too.
  TGIFPalette pal = Palette;
  // rmQuantize ignores a given palette. The clamp keeps the table between 2 and 256 colours:
  // ReductionBits 0 gives 1 << 1 = 2, 5 gives 32 and 12 gives 1 << 8 = 256.
  if (ColorReduction == rmQuantize || PaletteLength(pal) == 0)
    pal = BuildOctreePalette(reader, 1 << std::clamp(ReductionBits, 1, 8), 6);
  TFastColorLookup lookup(pal);
  // With no colour to match against, the result stays an empty bitmap. AssignBitmap recognises
  // this by its width of 0.
  if (lookup.Colors() == 0) return result;
  std::unique_ptr<TDitherEngine> engine;
  if (DitherMode == dmFloydSteinberg) engine = std::make_unique<TFloydSteinbergDitherer>(w, &lookup);
  else engine = std::make_unique<TDitherEngine>(w, &lookup);
  // The 8-bit result of the palette (what a writer prepares, whose checks w and h passed above);
  // its rows are appended as they are made, so no byte of them is written twice, and their
  // buffer, reserved whole, stays where it is.
  result->SetPixelFormat(gpf8bit);
  result->SetWidth(w);
  result->SetPalette(pal);
  auto rows = std::make_shared<TBytes>();
  rows->reserve(size_t(w) * size_t(h));
  TBytes line(static_cast<size_t>(w));
  // Follower gets the address of the buffer before any row is in it. It may read only the rows
  // that RowsDone has reported so far, and the reserve above must cover all w * h bytes or an
  // insert could move the buffer away from under it.
  if (Follower) Follower->Start(pal, rows->data(), w, h);
  engine->Reset();
  for (int32_t y = 0; y < h; ++y) {
    engine->DitherRow(Bitmap->GetScanLine(y), line.data());
    rows->insert(rows->end(), line.begin(), line.end());
    // The ditherer works row by row from the top, so it must be advanced once after each row and
    // before the next DitherRow.
    engine->NextLine();
    if (Follower) Follower->RowsDone(y + 1);
  }
  // Only the width was set before; the height arrives together with the finished rows.
  result->TakeRows(h, std::move(rows));
  return result;
}

// --- frames -----------------------------------------------------------------------------

void THtGIFFrame::AssignBitmap(TGifBitmap* B) {
  // Old content goes first, so an empty bitmap leaves a cleared frame. After that the bitmap is
  // brought to an indexed or 24-bit form, its size is checked against the frame, and its pixels
  // become one index byte each, whatever the source depth was.
  Clear();
  // A bitmap of no positive size has no rows (its data is sized from the positive parts).
  if (B->Empty() || B->Width() <= 0 || B->Height() <= 0) return;
  THtGIFPixelFormat f = B->PixelFormat();
  std::unique_ptr<TGifBitmap> cached;
  // Every format other than 1, 4 and 8 bit takes the reduction path, even with rmNone, which
  // merely turns it into 24-bit rows.
  bool reduced = !IsIndexed(f);
  // The pixels start as zeros, except where the reduced rows become them whole (below).
  const size_t pixels = size_t(std::abs(B->Width())) * size_t(B->Height());
  // Does nothing when the frame already holds one byte per pixel. It is called on each way out
  // that brings no pixels, so that the size of FData keeps matching the frame's bounds.
  auto zeroPixels = [&] {
    if (FData.size() != pixels) FData.assign(pixels, 0);
  };
  if (!reduced) {
    SetBounds(0, 0, std::abs(B->Width()), B->Height());
    cached = std::make_unique<TGifBitmap>();
    cached->Assign(B);
  } else {
    Resize(0, 0, std::abs(B->Width()), B->Height());
    TColorReduction cr = FImage->ColorReduction();
    // The bitmap's own palette is passed on for rmPalette only. In the other modes null is given,
    // and a reduction then builds an octree palette.
    const TGIFPalette given = cr == rmPalette ? B->Palette() : nullptr;
    try {
      if (FImage->FEncodeWhileReducing)
        cached = ReduceAndEncode(B, cr, FImage->DitherMode(), FImage->ReductionBits(), given, FEncodedRaster);
      else
        cached = ReduceToPalette(B, cr, FImage->DitherMode(), FImage->ReductionBits(), given);
    } catch (...) {
      // The bounds are already set at this point, so the pixels must be given their size before
      // the exception leaves.
      zeroPixels();
      throw;
    }
    f = cached->PixelFormat();
    // Nothing to reduce to: the frame keeps its zero pixels and an empty table.
    if (cached->Width() == 0) {
      zeroPixels();
      return;
    }
  }
  int32_t w = Width(), h = Height();
  // From here on f is 1, 4, 8 or 24 bit, which the two branches below cover between them.
  if (!IsIndexed(f) && f != gpf24bit) f = gpf24bit;
  TDIBReader reader(cached.get(), f);
  // The rows of the cached bitmap must cover the frame (a bitmap's width may differ in sign).
  if (std::abs(cached->Width()) != w || cached->Height() != h ||
      cached->Bits()->size() < size_t(w) * h * size_t(cached->PixelSize())) {
    zeroPixels();
    Raise(sBadDimension);
  }
  // Set when the rows have been moved out of the cached bitmap, which then can no longer serve as
  // the frame's FBitmap.
  bool handedOver = false;
  if (IsIndexed(f)) {
    FColorTable->ImportPalette(TablePalette(cached->Palette()));
    int32_t count = FColorTable->Count();
    // Every index of 8-bit rows is in a full table: the rows are copied as they are.
    const bool asTheyAre = f == gpf8bit && count >= 256;
    // A raster encoded from the reduced rows is the frame's only where they are copied as they are.
    if (!asTheyAre) FEncodedRaster.reset();
    if (asTheyAre && FData.empty()) {
      // Every index is in the table: the reduced rows are the pixels. ConvertDIB's image is saved
      // and freed next, so there the rows move into the frame instead of being copied.
      TBytes& bits = *cached->Bits();
      // The swap needs a sole owner, since another holder of the rows would see them vanish, and
      // exactly one byte per pixel, since FData has no room for anything else.
      if (FImage->FEncodeWhileReducing && cached->Bits().use_count() == 1 && bits.size() == pixels) {
        FData.swap(bits);
        handedOver = true;
      } else {
        FData.assign(bits.data(), bits.data() + pixels);
      }
    } else {
      zeroPixels();
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = cached->GetScanLine(y);
        uint8_t* d = FData.data() + size_t(y) * w;
        if (asTheyAre) {
          std::memcpy(d, s, size_t(w));
          continue;
        }
        for (int32_t x = 0; x < w; ++x) {
          uint8_t v;
          // One-bit pixels run from the high bit down: x = 10 reads byte 1 and shifts it by 7 - 2
          // = 5. With 4 bits an even x is the high half of its byte and an odd x the low half, so
          // x = 3 is the low half of byte 1.
          if (f == gpf1bit) v = (s[x >> 3] >> (7 - (x & 7))) & 1;
          else if (f == gpf4bit) v = (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4;
          else v = s[x];
          // An index past a short table shows its first entry.
          d[x] = v >= count && count < 256 ? 0 : v;
        }
      }
    }
  } else {
    zeroPixels();
    // True colour: the table grows colour by colour; a ring of the 8 most recent colours
    // spares the table search for recurring ones.
    TGIFColorValue ringColor[8];
    uint8_t ringIndex[8];
    int32_t ringCount = 0, ringNext = 0;
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = cached->GetScanLine(y);
      uint8_t* d = FData.data() + size_t(y) * w;
      for (int32_t x = 0; x < w; ++x, s += 3) {
        // Rows store blue, green, red, while a colour value has red in its low byte. The bytes 10
        // 20 30 (hex) become 0x102030, with red 0x30.
        TGIFColorValue c = s[2] | (uint32_t(s[1]) << 8) | (uint32_t(s[0]) << 16);
        int32_t found = -1;
        // The search runs from the newest entry backwards. With a full ring and ringNext at 0, it
        // starts at -1, which wraps to slot 7. A partly filled ring has ringNext equal to
        // ringCount, so it ends before it would wrap.
        for (int32_t k = 0, at = ringNext - 1; k < ringCount; ++k, --at) {
          if (at < 0) at = ringCount - 1;
          if (ringColor[at] == c) {
            found = ringIndex[at];
            break;
          }
        }
        if (found < 0) {
          found = FColorTable->AddUnique(c);  // "Too many colors" ends the import
          ringColor[ringNext] = c;
          ringIndex[ringNext] = uint8_t(found);
          ringNext = (ringNext + 1) & 7;
          ringCount = std::min(ringCount + 1, 8);
        }
        d[x] = uint8_t(found);
      }
    }
  }
  // Only a source that was indexed to begin with passes on its transparent colour. If the colour
  // is not in the table, the frame stays opaque.
  if (B->Transparent() && IsIndexed(B->PixelFormat())) {
    int32_t i = FColorTable->IndexOf(B->TransparentColor());
    if (i >= 0 && i < FColorTable->Count()) {
      auto* g = new TGIFGraphicControlExtension(this);
      g->SetTransparent(true);
      g->SetTransparentColorIndex(uint8_t(i));
    }
  }
  // Only the reduced bitmap shows exactly the frame's indices; the others are rebuilt on demand.
  if (reduced && f == gpf8bit && !handedOver) FBitmap = std::move(cached);
}

void THtGIFFrame::MakeTransparent(int32_t ColorIndex) {
  // The result of new is not kept because the constructor attaches the extension to the frame, and
  // the next line already works through FGCE.
  if (!FGCE) new TGIFGraphicControlExtension(this);
  FGCE->SetTransparent(true);
  // The index is forced into a byte, so -1 becomes 0 and 300 becomes 255; it is not compared with
  // the length of the colour table.
  FGCE->SetTransparentColorIndex(uint8_t(std::clamp(ColorIndex, 0, 255)));
}

// Shrinks the frame to the smallest rectangle that holds all its non-transparent pixels and moves
// its origin by what was cut off, so the remaining pixels keep their place on screen.
void THtGIFFrame::Crop() {
  if (Empty() || !Transparent()) return;
  uint8_t t = FGCE->TransparentColorIndex();
  int32_t w = Width(), h = Height();
  auto opaque = [&](int32_t x, int32_t y) { return FData[size_t(y) * w + x] != t; };
  auto columnOpaque = [&](int32_t x) {
    for (int32_t y = 0; y < h; ++y)
      if (opaque(x, y)) return true;
    return false;
  };
  int32_t x0 = 0;
  while (x0 < w && !columnOpaque(x0)) ++x0;
  if (x0 == w) {
    // A wholly transparent frame still matters if it takes up time or is the image's only frame,
    // so it shrinks to one transparent pixel. Otherwise it is emptied, which tells Optimize to
    // delete it.
    if ((FImage->FrameCount() > 1 && StoredDelay(this) != 0) || FImage->FrameCount() == 1) {
      FData.clear();
      FreeBitmap();
      FImageDescriptor.Left = FImageDescriptor.Top = 0;
      FImageDescriptor.Width = FImageDescriptor.Height = 1;
      FData.assign(1, t);
    } else {
      Clear();
    }
    return;
  }
  // Column x0 is known to hold an opaque pixel, so this search needs no empty case and stops there
  // at the latest.
  int32_t x1 = w - 1;
  while (x1 > x0 && !columnOpaque(x1)) --x1;
  // Columns outside x0 to x1 are entirely transparent, so testing the rows between them is enough.
  auto rowOpaque = [&](int32_t y) {
    for (int32_t x = x0; x <= x1; ++x)
      if (opaque(x, y)) return true;
    return false;
  };
  int32_t y0 = 0;
  while (y0 < h && !rowOpaque(y0)) ++y0;
  int32_t y1 = h - 1;
  while (y1 > y0 && !rowOpaque(y1)) --y1;
  // Both ends are inclusive. In a frame 10 wide at Left 5, Top 0, with opaque pixels in columns 3
  // to 6 and rows 2 to 4, this gives 4 by 3. The first copied row starts at byte 2 * 10 + 3 = 23,
  // and the frame moves to Left 8, Top 2.
  int32_t nw = x1 - x0 + 1, nh = y1 - y0 + 1;
  TBytes kept(size_t(nw) * nh);
  for (int32_t y = 0; y < nh; ++y) std::memcpy(kept.data() + size_t(y) * nw, FData.data() + size_t(y + y0) * w + x0, size_t(nw));
  FData = std::move(kept);
  FImageDescriptor.Left = uint16_t(FImageDescriptor.Left + x0);
  FImageDescriptor.Top = uint16_t(FImageDescriptor.Top + y0);
  FImageDescriptor.Width = uint16_t(nw);
  FImageDescriptor.Height = uint16_t(nh);
  FreeBitmap();
}

// Makes each pixel transparent that repeats the colour Previous shows at the same screen position.
// Only this frame's pixels change. A Previous that is removed from the screen after display cannot
// show through, so it is refused.
void THtGIFFrame::Merge(THtGIFFrame* Previous) {
  if (!Previous || Empty() || Previous->Empty() || DisposesScreen(Previous)) return;
  TRect r = IntersectRect(BoundsRect(), Previous->BoundsRect());
  if (r.IsEmpty()) return;
  TGIFGlobalColorTable* global = FImage->GlobalColorTable();
  // An opaque frame has no transparent index yet. One is obtained only at the first matching
  // pixel, so a frame without matches leaves the tables untouched.
  bool allocate = !Transparent();
  uint8_t t = allocate ? 0 : FGCE->TransparentColorIndex();
  if (allocate) {
    // The new index has to fit into the table the frame really uses: its own if it has entries,
    // else the global one. With 256 entries there is no free index, and an empty table has no
    // colours to compare.
    TGIFColorTable* table = FColorTable->Count() > 0 ? static_cast<TGIFColorTable*>(FColorTable) : global;
    if (table->Count() >= 256 || table->Count() == 0) return;
  }
  bool prevTransparent = Previous->Transparent();
  uint8_t p = prevTransparent ? Previous->FGCE->TransparentColorIndex() : 0;
  bool allocated = false;
  TGIFColorTable* mine = ActiveColorTable();
  TGIFColorTable* theirs = Previous->ActiveColorTable();
  for (int32_t y = r.Top; y < r.Bottom; ++y) {
    // r is in screen coordinates, so each frame's origin is subtracted. With this frame at Left 10
    // and Previous at Left 4, x = 12 is column 2 here and column 8 there.
    uint8_t* srow = FData.data() + size_t(y - Top()) * Width();
    const uint8_t* qrow = Previous->FData.data() + size_t(y - Previous->Top()) * Previous->Width();
    for (int32_t x = r.Left; x < r.Right; ++x) {
      uint8_t& s = srow[x - Left()];
      uint8_t q = qrow[x - Previous->Left()];
      // Skips pixels that are already transparent here, and those transparent in Previous, where
      // an older frame shows through. While allocate is set, t has no meaning yet, so every pixel
      // is a candidate.
      if (!(allocate || s != t) || (prevTransparent && q == p)) continue;
      bool same;
      // With a shared table equal indices are enough. With different tables the colours are
      // compared, and an index past the end of its table never matches.
      if (mine->Data() == theirs->Data()) same = s == q;
      else
        same = s < mine->Count() && q < theirs->Count() && (*mine->Data())[s] == (*theirs->Data())[q];
      if (!same) continue;
      if (allocate) {
        bool reused = false;
        // Frames on the global table can share one transparent index, so one already used by
        // another such frame is taken before a further global entry is spent.
        if (FColorTable->Count() == 0) {
          for (int32_t i = 0; i < FImage->FrameCount() && !reused; ++i) {
            THtGIFFrame* o = FImage->GetFrame(i);
            if (o != this && o->Transparent() && o->ColorTable()->Count() == 0) {
              t = o->FGCE->TransparentColorIndex();
              reused = true;
            }
          }
        }
        // A fresh entry is needed because opaque pixels may be using any of the existing ones. Its
        // colour 0 is never shown. The limit of 256 checked above keeps the index within a byte.
        if (!reused) t = uint8_t(FColorTable->Count() > 0 ? FColorTable->Add(0) : global->Add(0));
        allocate = false;
        allocated = true;
      }
      s = t;
    }
  }
  if (allocated) {
    if (!FGCE) new TGIFGraphicControlExtension(this);
    FGCE->SetTransparent(true);
    FGCE->SetTransparentColorIndex(t);
  }
  // The indices may have changed, so a bitmap built from them must not be kept.
  FreeBitmap();
}

// --- colour tables ordered by use -------------------------------------------------------

bool TGIFColorTable::Optimize() {
  // Sorts the table by falling use and drops the unused entries at its end. BuildHistogram and
  // MapImages, supplied by the global and local tables, decide which frames are counted and
  // rewritten.
  if (FCount < 2) return false;
  FOptimized = true;
  std::vector<int64_t> counts(static_cast<size_t>(FCount), 0);
  BuildHistogram(counts);
  std::vector<int32_t> order(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FCount; ++i) order[size_t(i)] = i;
  // Stable sorting keeps equally used entries in their old order, so a table already in order
  // yields the identity and is left as it is, its count included.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return counts[size_t(a)] > counts[size_t(b)]; });
  bool identity = true;
  for (int32_t i = 0; i < FCount; ++i) identity = identity && order[size_t(i)] == i;
  if (identity) return true;
  // order leads from new to old index, map from old to new. Counts of 5, 0, 9 give the order 2, 0,
  // 1, hence map[0] = 1, map[1] = 2 and map[2] = 0, with 2 entries kept. Indices past the table
  // map to themselves.
  uint8_t map[256];
  for (int32_t i = 0; i < 256; ++i) map[i] = uint8_t(i);
  for (int32_t i = 0; i < FCount; ++i) map[order[size_t(i)]] = uint8_t(i);
  MapImages(map);
  TGIFPaletteArray moved(FPalette->size());
  for (int32_t i = 0; i < FCount; ++i) moved[size_t(i)] = (*FPalette)[size_t(order[size_t(i)])];
  // The counts now fall along order, so the first zero marks where the unused entries begin. At
  // least one entry is kept, because counts that are all zero would have given the identity above.
  int32_t used = FCount;
  for (int32_t i = 0; i < FCount; ++i)
    if (counts[size_t(order[size_t(i)])] == 0) {
      used = i;
      break;
    }
  // A new array replaces the old one instead of being sorted in place, so anyone still sharing the
  // old array sees no change.
  FPalette = std::make_shared<TGIFPaletteArray>(std::move(moved));
  FCount = used;
  Changed();
  return true;
}

namespace {
void CountPixels(THtGIFFrame* f, std::vector<int64_t>& Counts) {
  const uint8_t* d = f->Data();
  // Indices past the end of the table have no counter and are passed over.
  for (int32_t i = 0; i < f->DataSize(); ++i)
    if (d[i] < Counts.size()) ++Counts[d[i]];
}

// Rewrites all pixels as one block starting at the first row. The transparent index must go
// through the same map, or a different colour would turn transparent. The cached bitmap and
// palette still follow the old order and are dropped.
void MapFrame(THtGIFFrame* f, const uint8_t* Map) {
  uint8_t* d = f->GetScanline(0);
  size_t n = size_t(f->DataSize());
  for (size_t i = 0; i < n; ++i) d[i] = Map[d[i]];
  if (TGIFGraphicControlExtension* g = f->GraphicControlExtension()) g->SetTransparentColorIndex(Map[g->TransparentColorIndex()]);
  f->SetHasBitmap(false);
  f->SetPalette(nullptr);
}
}  // namespace

bool TGIFGlobalColorTable::Optimize() {
  // Without frames there is no use to count, so the table is neither sorted nor marked as
  // optimized.
  if (!FHeader || !FHeader->Image() || FHeader->Image()->FrameCount() == 0) return false;
  return TGIFColorTable::Optimize();
}

void TGIFGlobalColorTable::BuildHistogram(std::vector<int64_t>& Counts) {
  THtGifImage* img = FHeader->Image();
  for (int32_t i = 0; i < img->FrameCount(); ++i) {
    THtGIFFrame* f = img->GetFrame(i);
    if (f->ActiveColorTable() == this && !f->Empty()) CountPixels(f, Counts);
  }
}

// The frames chosen here must be the same as in BuildHistogram. A frame counted but not mapped
// would show wrong colours after the table is reordered.
void TGIFGlobalColorTable::MapImages(const uint8_t* Map) {
  THtGifImage* img = FHeader->Image();
  for (int32_t i = 0; i < img->FrameCount(); ++i) {
    THtGIFFrame* f = img->GetFrame(i);
    if (f->ActiveColorTable() == this && !f->Empty()) MapFrame(f, Map);
  }
}

void TGIFLocalColorTable::BuildHistogram(std::vector<int64_t>& Counts) {
  if (FFrame && !FFrame->Empty()) CountPixels(FFrame, Counts);
}

void TGIFLocalColorTable::MapImages(const uint8_t* Map) {
  if (FFrame && !FFrame->Empty()) MapFrame(FFrame, Map);
}

// --- image ------------------------------------------------------------------------------

void THtGifImage::Pack() {
  DropCaches();
  // A single frame's local table can serve as the global one. The entries keep their positions, so
  // the pixels need no change.
  if (GlobalColorTable()->Count() == 0 && FrameCount() == 1) {
    THtGIFFrame* f = GetFrame(0);
    // The table's own entries move, not the spare room of its array.
    TGIFLocalColorTable* local = f->ColorTable();
    TGIFPalette moved;
    if (local->Count() > 0)
      moved = std::make_shared<TGIFPaletteArray>(local->Data()->begin(), local->Data()->begin() + local->Count());
    // Read before the local table is cleared and set again after the import, so that the mark
    // moves along with the entries.
    bool optimized = local->Optimized();
    GlobalColorTable()->ImportPalette(moved);
    GlobalColorTable()->SetOptimized(optimized);
    local->Clear();
    f->FLocalPalette.reset();
  }
}

void THtGifImage::OptimizeColorTable() {
  TColorTableOptimizer optimizer(this);
  optimizer.Optimize();
}

void THtGifImage::Optimize(TGIFOptimizeOptions Options, TColorReduction, TDitherMode, int32_t) {
  if (Empty()) return;
  if (Options.Contains(ooColorTable)) {
    if (GlobalColorTable()->Count() > 0) GlobalColorTable()->Optimize();
    for (int32_t i = 0; i < FrameCount(); ++i)
      if (GetFrame(i)->ColorTable()->Count() > 0) GetFrame(i)->ColorTable()->Optimize();
  }
  if (Options.Contains(ooCleanup)) {
    // A transparent index that no pixel uses is switched off first, because the disposal check and
    // Merge below both depend on Transparent().
    for (int32_t i = 0; i < FrameCount(); ++i) {
      THtGIFFrame* f = GetFrame(i);
      if (!f->Transparent()) continue;
      const uint8_t* d = f->Data();
      uint8_t t = f->FGCE->TransparentColorIndex();
      if (!d || !std::memchr(d, t, size_t(f->DataSize()))) f->FGCE->SetTransparent(false);
    }
    for (int32_t i = 0; i + 1 < FrameCount(); ++i) {
      THtGIFFrame* f = GetFrame(i);
      THtGIFFrame* next = GetFrame(i + 1);
      // DisposesScreen is true only for a frame with a control extension, so f->FGCE is not null
      // further down.
      if (!DisposesScreen(f) || next->Transparent()) continue;
      TRect r = IntersectRect(f->BoundsRect(), next->BoundsRect());
      if (!r.IsEmpty() && r == next->BoundsRect()) f->FGCE->SetDisposal(fdmUnspecified);
    }
  }
  if (Options.Contains(ooMerge)) {
    // Working from the last frame down means each frame is compared with a predecessor whose
    // pixels Merge has not yet made transparent. The other direction would lose matches, since
    // transparent pixels of Previous are skipped.
    for (int32_t i = FrameCount() - 1; i >= 1; --i) {
      // A frame with fdmPreviousFrame leaves the screen as it was before it, so the comparison
      // goes further back, to frame 0 at most. Merge itself still refuses a frame that disposes of
      // its area.
      int32_t j = i - 1;
      while (j > 0 && GetFrame(j)->FGCE && GetFrame(j)->FGCE->Disposal() == fdmPreviousFrame) --j;
      GetFrame(i)->Merge(GetFrame(j));
    }
  }
  // Frames leave the list as they are freed, so every pass walks from the last one down.
  auto freeIfBare = [this](int32_t i) {
    THtGIFFrame* f = GetFrame(i);
    if (f->Empty() && f->Extensions()->Count() == 0) FFrames->Delete(i);
  };
  if (Options.Contains(ooCleanup)) {
    for (int32_t i = FrameCount() - 1; i >= 0; --i) {
      TGIFExtensionList* list = GetFrame(i)->Extensions();
      // Deleting from the end keeps the positions of the entries still to be visited.
      for (int32_t k = list->Count() - 1; k >= 0; --k) {
        TGIFExtension* e = list->Extensions(k);
        bool drop = dynamic_cast<TGIFCommentExtension*>(e) || dynamic_cast<TGIFTextExtension*>(e) ||
                    dynamic_cast<TGIFUnknownAppExtension*>(e);
        // The loop extension stays only on the first frame of an image with several frames; a
        // single frame has nothing to repeat.
        if (dynamic_cast<TGIFAppExtNSLoop*>(e)) drop = i > 0 || FrameCount() == 1;
        if (drop) list->Delete(k);
      }
      freeIfBare(i);
    }
  }
  // Cropping comes after merging, because the pixels Merge made transparent are what often allows
  // the edges to be cut.
  if (Options.Contains(ooCrop)) {
    for (int32_t i = FrameCount() - 1; i >= 0; --i) {
      THtGIFFrame* f = GetFrame(i);
      if (f->Empty() || !f->Transparent()) continue;
      uint16_t d = StoredDelay(f);
      f->Crop();
      // Crop empties a frame only if it is wholly transparent, has no delay and is not the only
      // frame.
      if (!f->Empty()) continue;
      if (i > 0 && GetFrame(i - 1)->Transparent()) {
        TGIFGraphicControlExtension* g = GetFrame(i - 1)->FGCE;
        g->SetDelay(uint16_t(g->Delay() + d));
      }
      FFrames->Delete(i);
    }
  }
  // This waits until cropping is done, since deleted frames may have left a single one, for which
  // delay and disposal no longer count.
  if (Options.Contains(ooCleanup)) {
    for (int32_t i = FrameCount() - 1; i >= 0; --i) {
      THtGIFFrame* f = GetFrame(i);
      TGIFGraphicControlExtension* g = f->FGCE;
      bool single = FrameCount() == 1;
      // The extension goes only if it has no effect. A delay of 10 keeps it in an image of five
      // frames but not in one of a single frame, while transparency or waiting for user input
      // keeps it in both.
      if (g && (g->Delay() == 0 || single) && !g->Transparent() && !g->UserInput() &&
          (g->Disposal() == fdmUnspecified || g->Disposal() == fdmNoDisposal || single)) {
        int32_t k = f->Extensions()->IndexOf(g);
        if (k >= 0) f->Extensions()->Delete(k);
      }
      freeIfBare(i);
    }
  }
  DropCaches();
}

}  // namespace qv
