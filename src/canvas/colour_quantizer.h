// Colour machinery for GIF frames: row access to exchange bitmaps, the octree quantizer, the
// fast nearest-colour lookup, the plain and Floyd-Steinberg dither engines, and the optimizer
// that rebuilds one global colour table from the colours the frames use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/gif_image.h"

namespace qv {

// A pixel of the system's 24-bit bitmap layout.
struct TRGBTriple {
  uint8_t Blue = 0, Green = 0, Red = 0;
};
struct TRGBQuad {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};
using TRGBQuadArray = std::array<TRGBQuad, 256>;

// Row access to an exchange bitmap in a given pixel format.
class TDIB : public TObject {
 public:
  TDIB(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat) : FBitmap(ABitmap), FPixelFormat(APixelFormat) {}
  TGifBitmap* Bitmap() const { return FBitmap; }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  uint8_t* ScanLine(int32_t Row) const { return FBitmap->GetScanLine(Row); }

 protected:
  TGifBitmap* FBitmap;
  THtGIFPixelFormat FPixelFormat;
};

// Sets the bitmap's format (resizing its data, not converting it) and reads its rows.
class TDIBReader : public TDIB {
 public:
  TDIBReader(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat);
};

// Prepares a bitmap of the given size, format (8 or 24 bits) and palette for writing.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight,
             const TGIFPalette& APalette);
  const TGIFPalette& Palette() const { return FPalette; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

 private:
  TGIFPalette FPalette;
  int32_t FHeight;
  int32_t FWidth;
};

// Nearest palette colour by a 5-6-5 key table filled on demand.
class TFastColorLookup : public TObject {
 public:
  explicit TFastColorLookup(const TGIFPalette& Palette);
  int32_t Colors() const { return FColors; }
  // The 5-6-5 key of a colour 0x00RRGGBB.
  static uint32_t Key(uint32_t RGB) {
    return ((RGB >> 19) & 0x1F) | (((RGB >> 10) & 0x3F) << 5) | (((RGB >> 3) & 0x1F) << 11);
  }
  // RGB is 0x00RRGGBB; Res receives the chosen palette colour.
  uint8_t Lookup(uint32_t RGB, TRGBTriple& Res) {
    uint8_t i = LookupIndex(RGB);
    const uint8_t* e = &FPaletteEntries[size_t(i) * 3];
    Res.Red = e[0], Res.Green = e[1], Res.Blue = e[2];
    return i;
  }
  // The same choice without the colour.
  uint8_t LookupIndex(uint32_t RGB) {
    const uint32_t key = Key(RGB);
    return Filled(key) ? FInverseLookup[key] : Search(RGB, key);
  }

 private:
  friend class TDitherEngine;
  friend class TFloydSteinbergDitherer;
  bool Filled(uint32_t Key) const { return (FFilled[Key >> 6] >> (Key & 63)) & 1; }
  uint8_t Search(uint32_t RGB, uint32_t Key);
  // The entries whose colour no earlier entry has (a later equal one is never chosen), sorted
  // by their place on one axis: the channel, or the sum of the channels, along which they
  // spread most. No entry lies nearer to a colour than its distance along the axis (for the
  // sum, a third of its square), so a search can go out from the colour's place and stop on
  // each side where the axis alone puts the entries beyond the best one found. Planes of red,
  // green, blue and index, with kPad entries far beyond every colour before and after (a
  // walk reads up to 23 entries into them).
  static constexpr int32_t kPad = 24;
  struct TSortedEntries {
    alignas(16) int16_t Red[256 + 2 * kPad];
    alignas(16) int16_t Green[256 + 2 * kPad];
    alignas(16) int16_t Blue[256 + 2 * kPad];
    alignas(16) int16_t Index[256 + 2 * kPad];
    int32_t Place[256 + 2 * kPad];
    // The first sorted entry at or after each place a colour can have.
    uint16_t FirstAt[3 * 255 + 1];
  };
  enum TAxis : uint8_t { axRed, axGreen, axBlue, axSum };
  int32_t FColors = 0;
  std::unique_ptr<uint8_t[]> FPaletteEntries;    // 256 entries red, green, blue
  // The index of each of the 65536 keys, valid where its bit in FFilled is set (one byte a key
  // keeps the table small enough to stay near the processor).
  std::unique_ptr<uint8_t[]> FInverseLookup;
  std::unique_ptr<uint64_t[]> FFilled;
  std::unique_ptr<TSortedEntries> FSorted;
  int32_t FDistinctCount = 0;
  TAxis FAxis = axSum;
};

// Plain nearest colour, visiting rows in serpentine order.
class TDitherEngine : public TObject {
 public:
  TDitherEngine(int32_t AWidth, TFastColorLookup* Lookup);
  virtual void Reset();
  virtual uint8_t Dither(uint32_t RGB, TRGBTriple& Res);
  virtual void NextLine();
  // Dithers one whole row the way Dither does pixel by pixel, from Column in Direction: Src
  // holds Width pixels of blue, green, red bytes, Dst receives their indices.
  virtual void DitherRow(const uint8_t* Src, uint8_t* Dst);

  int32_t Direction() const { return FDirection; }
  int32_t Column() const { return FColumn; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }

 protected:
  int32_t FDirection = 1;
  int32_t FColumn = 0;
  TFastColorLookup* FLookup;
  int32_t FWidth;
  // Entries -255 to 255 at offsets 0 to 510.
  std::array<int32_t, 511> FErrorLimit{};
  int32_t ErrorLimit(int32_t i) const { return FErrorLimit[size_t(i + 255)]; }
};

// Serpentine Floyd-Steinberg error diffusion in integer sixteenths.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int32_t AWidth, TFastColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint32_t RGB, TRGBTriple& Res) override;
  void NextLine() override;
  void DitherRow(const uint8_t* Src, uint8_t* Dst) override;

 private:
  template <int Dir>
  void Row(const uint8_t* Src, uint8_t* Dst);
  // The three channels' errors and error sums travel together in one word, red * 2^16 + green
  // * 2^32 + blue * 2^48 (each channel signed, so the word is their exact sum): every step on
  // them is linear, and adding a bias makes each channel's field a non-negative table index.
  // The low 16 bits are free for a lookup key or a palette index.
  static constexpr int32_t kMaxErrorSum = 16 * 255;
  static int64_t Pack(int32_t Red, int32_t Green, int32_t Blue) {
    return int64_t(Red) * 65536 + int64_t(Green) * 4294967296 + int64_t(Blue) * 281474976710656;
  }
  // Sums are biased by kBias: room for the error sum and for seven times a palette colour
  // taken off before the corrected colour is known.
  static constexpr int32_t kBias = kMaxErrorSum + 7 * 255;
  static constexpr int64_t kBiasPacked = kBias * ((int64_t(1) << 16) + (int64_t(1) << 32) + (int64_t(1) << 48));
  // Corrected values before the clamp run from -32 to 255 + 32.
  static constexpr int32_t kSpan = 256 + 2 * 32;
  // The tables of the row, in one block so that one register reaches them all. For each
  // channel c and unclamped corrected value + 32 (j): at c * kSpan + j the clamped value in the
  // channel's field of a packed colour with the channel's part of the lookup key in the low
  // bits, kSevenOffset on seven times the clamped value. For each palette entry: its colour
  // packed; kBiasPacked less seven times that, with the entry's index in the low bits; seven
  // times each channel. The limited correction + 32 of each error sum -kMaxErrorSum ..
  // kMaxErrorSum (16 x 255), at index sum + kBias (unsigned, so that reading it needs no sign
  // extension).
  struct TRowTables {
    static constexpr int32_t kSevenOffset = 3 * kSpan;
    uint64_t Channel[6 * kSpan];
    int64_t Packed[256];
    int64_t ChainBase[256];
    uint32_t Chosen7[3][256];
    uint8_t Correction[kBias + kMaxErrorSum + 1];
  };
  // The parts that do not depend on the palette.
  static const TRowTables& CommonTables();
  std::unique_ptr<TRowTables> FTables;
  // Width + 2 error sums carried to the next row; the cursor is the entry of the current pixel.
  std::vector<int64_t> FErrors;
  int32_t FCursor = 0;
  int64_t FCurrent = 0, FBelow = 0, FBelowPrev = 0;
};

// A node of the colour octree; sums are 64-bit so no leaf of any allowed picture overflows.
struct TOctreeNode {
  bool IsLeaf = false;
  int64_t PixelCount = 0;
  uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;
  std::unique_ptr<TOctreeNode> Child[8];
};

class TColorQuantizer : public TObject {
 public:
  TColorQuantizer(int32_t MaxColors, int32_t ColorBits);
  ~TColorQuantizer() override;
  int32_t ColorCount() const { return FLeafCount; }
  // Writes ColorCount entries, one per leaf in tree order.
  void GetColorTable(TRGBQuadArray& RGBQuadArray) const;

 protected:
  std::unique_ptr<TOctreeNode> CreateNode(int32_t Level);
  TOctreeNode* WalkToLeaf(TOctreeNode* Node, int32_t& Level, uint32_t Path, TOctreeNode** Nodes);
  void AddColor(uint32_t RGB);
  void ReduceTree();

  std::unique_ptr<TOctreeNode> FTree;
  int32_t FLeafCount = 0;
  TOctreeNode* FReducibleNodes[8] = {};
  int32_t FMaxColors;
  int32_t FColorBits;
};

class TDIBQuantizer : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  // Adds every pixel of the reader's 24-bit bitmap. The picture is read in bands, a large one
  // on up to WorkThreads() threads; the tree is the one of the pixels in order, node for node
  // and sum for sum.
  bool ProcessImage(const TDIBReader& DIB);

 protected:
  // The pixels one by one, in rows from the top.
  void ProcessInOrder(TGifBitmap* B);
  // The picture read in Bands bands (more where a band would pass 2^24 pixels) on up to
  // WorkThreads() threads; in order beyond 6 bits a channel or 256 colours.
  void ProcessInBands(TGifBitmap* B, size_t Bands);
};

// A palette of exactly Colors entries from the octree of the reader's 24-bit bitmap, padded
// with black.
TGIFPalette BuildOctreePalette(const TDIBReader& Reader, int32_t Colors, int32_t ColorBits);

struct TOptimizeEntry {
  int64_t Count = 0;  // merged counts of several tables may pass 32 bits
  int32_t OldIndex = 0;
  int32_t NewIndex = 256;
  uint32_t Color = 0;  // red in the low byte
  // The entry of the same colour this one was merged into.
  TOptimizeEntry* Survivor = nullptr;
  // The place in the optimizer's common list before sorting (ties keep it).
  int32_t Order = 0;
};

// The colour use of one colour table over the frames counted into it.
class THistogram : public TObject {
 public:
  explicit THistogram(TGIFColorTable* AColorTable);
  bool ProcessFrame(THtGIFFrame* Image);
  int32_t Prune();
  void MapImages(bool UseTransparency, uint8_t NewTransparentColorIndex);

  int32_t Count() const { return FCount; }
  TGIFColorTable* ColorTable() const { return FColorTable; }
  std::vector<TOptimizeEntry*>& List() { return FList; }
  int32_t ImageCount() const { return int32_t(FImages.size()); }

 private:
  std::vector<TOptimizeEntry> PHistogram;
  int32_t FCount = 0;
  TGIFColorTable* FColorTable;
  std::vector<TOptimizeEntry*> FList;
  std::vector<THtGIFFrame*> FImages;
};

// Rewrites an image to one global table of the used colours, most used first.
class TColorTableOptimizer : public TObject {
 public:
  explicit TColorTableOptimizer(THtGifImage* AImage) : FImage(AImage) {}
  ~TColorTableOptimizer() override;
  void Optimize();

 private:
  THtGifImage* FImage;
  std::vector<THistogram*> FHistogramList;
  std::vector<TOptimizeEntry*> FHistogram;
  TGIFPalette FColorTable;
  int32_t FFinalCount = 0;
  bool FUseTransparency = false;
  uint8_t FNewTransparentColorIndex = 0;
};

}  // namespace qv
