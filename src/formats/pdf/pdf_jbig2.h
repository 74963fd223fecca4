// The JBIG2 decoder of JBIG2Decode streams: the segments of the embedded organisation (with
// those of a shared globals stream before them) become one 1-bit page. It reads the
// arithmetic-coded subset that scanners write: page information, symbol dictionaries, text
// regions with refinement and aggregation, generic regions of every template (with typical
// prediction), refinement regions and striped pages of unknown height. Huffman- and MMR-coded
// data, pattern dictionaries and halftone regions raise EHtOfficeException "Invalid JBIG2
// image", as does every malformed segment.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "canvas/bitmap_data.h"
#include "formats/pdf/pdf_jbig2_decoder.h"

namespace qv {

class TJBIG2Image;

// Region information: size, position and the combination operator with the page.
struct TJBIG2RegionInfo {
  int32_t Width = 0, Height = 0;
  int64_t X = 0, Y = 0;
  THtPixelOperation Operator = poOr;
};

// What a segment's data decodes to.
class TJBIG2Region {
 public:
  TJBIG2Region(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize)
      : Page(APage), Flags(AFlags), Stream(AData, ASize) {}
  virtual ~TJBIG2Region() = default;
  virtual void Decode() {}

  TJBIG2Image& Page;
  uint8_t Flags;
  TJBig2Stream Stream;
  std::unique_ptr<TJBIG2Decoder> Decoder;

 protected:
  TJBIG2RegionInfo ReadRegionInfo();
  // A region bitmap of the region's size, checked against the pixel budget.
  std::unique_ptr<THtBitmapData> NewBitmap(const TJBIG2RegionInfo& Info);
  // The coded data after the segment's own fields.
  const uint8_t* Rest() const { return Stream.Data() + Stream.Position(); }
  int64_t RestSize() const { return Stream.Left(); }
};

class TJBIG2GenericRegion : public TJBIG2Region {
 public:
  TJBIG2GenericRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize);
  void Decode() override;

  TJBIG2RegionInfo Info;
  int32_t Template = 0;
  bool TypicalPrediction = false;
  TJBIG2AdaptivePixels AT;
};

// A refinement region that stands alone refines the part of the page it covers.
class TJBIG2RefinementRegion : public TJBIG2Region {
 public:
  TJBIG2RefinementRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize);
  void Decode() override;

  TJBIG2RegionInfo Info;
  int32_t Template = 0;
  TJBIG2AdaptivePixels AT;
};

// The parameters of text region decoding, shared by text region segments and the aggregated
// symbols of a dictionary.
struct TJBIG2TextParams {
  bool Refine = false;
  int32_t Strips = 1;
  int32_t RefCorner = 1;  // 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right
  bool Transposed = false;
  THtPixelOperation CombOp = poOr;
  int32_t DSOffset = 0;
  int32_t RTemplate = 0;
  TJBIG2AdaptivePixels RAT;
  uint32_t Instances = 0;
};

// Places the symbol instances of a text region into Bitmap (already filled with the default
// pixel).
void JBIG2DecodeText(TJBIG2Decoder& D, const TJBIG2TextParams& P, const std::vector<const THtBitmapData*>& Symbols,
                     THtBitmapData& Bitmap);

class TJBIG2TextRegion : public TJBIG2Region {
 public:
  TJBIG2TextRegion(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize,
                   std::vector<const THtBitmapData*> ASymbols);
  void Decode() override;

  TJBIG2RegionInfo Info;
  TJBIG2TextParams Params;
  bool DefaultPixel = false;
  std::vector<const THtBitmapData*> Symbols;
};

// Decodes completely when made.
class TJBIG2SymbolDictionary : public TJBIG2Region {
 public:
  TJBIG2SymbolDictionary(TJBIG2Image& APage, uint8_t AFlags, const uint8_t* AData, int64_t ASize,
                         std::vector<const THtBitmapData*> AInput);

  std::vector<std::unique_ptr<THtBitmapData>> Bitmaps;  // the new symbols
  std::vector<const THtBitmapData*> Exported;
};

class TJBIG2Segment {
 public:
  // Reads a segment header at the stream's position and the segment's data after it.
  TJBIG2Segment(TJBig2Stream& Stream, TJBIG2Image& Page);

  uint32_t Number = 0;
  uint8_t Flags = 0;
  std::vector<uint32_t> Referred;
  std::unique_ptr<TJBIG2Region> Region;

  uint8_t Type() const { return Flags & 0x3F; }
};

// The page: a raster of 1 bit per pixel (rows padded to 4 bytes; 1 is black) and the segments
// read so far by number.
class TJBIG2Image : public THtBitmapData {
 public:
  TJBIG2Image() : THtBitmapData(0, 0, 1) {}
  // Reads the segments of Data (up to an end-of-file segment) and decodes their regions.
  void ReadSegments(const TBytes& Data);

  // The exported symbols of the referred-to symbol dictionaries, in order.
  std::vector<const THtBitmapData*> ReferredSymbols(const std::vector<uint32_t>& Referred) const;
  // Sets the page size from a page information segment.
  void SetPageSize(uint32_t AWidth, uint32_t AHeight);
  // Combines a region into the page; a striped page of unknown height grows to take it.
  void Place(const THtBitmapData& Region, int64_t X, int64_t Y, THtPixelOperation Op);
  // An end of stripe: a page of unknown height grows to its last row.
  void EndStripe(uint32_t LastRow);
  // Counts symbol pixels against the pixel budget.
  void ClaimPixels(int64_t Count);

  std::map<uint32_t, TJBIG2Segment*> Segments;  // the segment read last under each number
  std::vector<std::unique_ptr<TJBIG2Segment>> Owned;
  bool UnknownHeight = false;

 private:
  void Grow(int64_t Rows);
  int64_t FClaimed = 0;
};

// The page of Data (and Globals before it) as rows padded to 4 bytes, every byte inverted so
// that black is 0. Raises EHtOfficeException "Invalid JBIG2 image".
TBytes DecodeJBIG2(const TBytes& Data, const TBytes* Globals, int32_t* Width = nullptr, int32_t* Height = nullptr);

}  // namespace qv
