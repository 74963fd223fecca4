// A PNG writer for pictures made on screen: 8-bit RGB or RGBA rows (or grey ones of 8 or 1 bits a
// pixel) in, a complete PNG file out.
// Rows are stored unfiltered and compressed by a deflate coder of its own that tries the repeats
// such pictures are made of -- the pixel to the left and the row above (flat colour, repeated
// rows), then the last place the next four bytes were seen (the same glyph again) -- and codes
// the rest with Huffman codes made per block. Such pictures come out smaller than a general
// coder at its fastest level makes them, in a fraction of the time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace fmx::codec {

class TPngWriter {
 public:
  // Channels: 3 (RGB) or 4 (RGBA) with 8 bits a sample, or 1 (grey) with Bits 8 or 1 (eight
  // pixels a byte, the first in the high bit). Width and Height at least 1.
  TPngWriter(int32_t Width, int32_t Height, int32_t Channels, int32_t Bits = 8);
  // The next row, top first: Width * Channels * Bits / 8 bytes, rounded up.
  void AddRow(const uint8_t* Row);
  // Or in place: the next row is written at NextRow(), then CommitRow() takes it.
  uint8_t* NextRow() { return FBuf.data() + FSlot * FRowLen + 1; }
  void CommitRow();
  // The file, once every row was added (missing rows are written as zero bytes).
  std::vector<uint8_t> Finish();

 private:
  struct TToken {
    uint16_t LitLen;  // a literal byte, or a match length when Dist is not 0
    uint16_t Dist;
  };
  void FlushBlock(bool Last);
  // Bytes that grow without being cleared first.
  struct TBuffer {
    uint8_t* Data = nullptr;
    size_t Size = 0, Capacity = 0;
    TBuffer() = default;
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;
    ~TBuffer();
    // Room for More bytes after Size: where they go.
    uint8_t* Grow(size_t More);
  };

  int32_t FWidth, FHeight, FChannels, FSampleBits, FRows = 0;
  size_t FRowLen;              // bytes of one stored row: the filter byte and the samples
  std::vector<uint8_t> FBuf;   // the last rows, the current one at slot FSlot
  size_t FSlot = 0, FSlots = 2;
  uint64_t FBase = 0;                // stream offset of the window's first byte
  std::vector<uint64_t> FHeads;      // per hash of four bytes: one past the stream offset last seen
  std::vector<TToken> FTokens; // the block being gathered
  TBuffer FOut;                // the compressed stream
  uint64_t FAcc = 0;
  int32_t FBits = 0;
  uint32_t FAdler = 1;
};

}  // namespace fmx::codec
