// The LZX decoder of compiled help files: a sliding window with three repeated offsets,
// Huffman-coded main, length and aligned-offset trees sent through a pre-tree, verbatim, aligned
// and uncompressed blocks, and the x86 call (E8) translation. One call decodes one block of a
// compressed section's output; the caller resets the decoder where the section restarts it.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"

namespace qv {

RTL_DECLARE_EXCEPTION(ELZXException, rtl::Exception)

class TLZXDecoder {
 public:
  // Answers of Decompress.
  static constexpr int32_t DecrOK = 0;
  static constexpr int32_t DecrIllegalData = 2;

  static constexpr int32_t MinWindowBits = 15;
  static constexpr int32_t MaxWindowBits = 21;

  // The window is 2^WindowBits bytes; only 15 to 21 bits are allowed, anything else (and a failed
  // allocation) raises EOutOfMemory "Cannot initialize LZX".
  explicit TLZXDecoder(int32_t WindowBits);
  TLZXDecoder(const TLZXDecoder&) = delete;
  TLZXDecoder& operator=(const TLZXDecoder&) = delete;

  // Back to the state of a fresh stream: repeated offsets 1, no header read, no block, window
  // position 0, the kept tree lengths zeroed.
  void Reset();

  // Decodes OutputLength bytes from InputLength compressed bytes into Output. Answers DecrOK, or
  // DecrIllegalData for bad data (the decoder is then to be reset before further use). Code
  // lengths that do not form a prefix code raise ELZXException "Invalid LZX Data".
  int32_t Decompress(const uint8_t* Input, int32_t InputLength, uint8_t* Output, int32_t OutputLength);

  int32_t WindowSize() const { return FWindowSize; }
  int32_t FramesRead() const { return FFramesRead; }

 private:
  // A canonical Huffman table: a direct table of 2^TableBits entries (symbol and code length, or
  // a mark for a longer code or none), and for codes longer than that the per-length counts of
  // the canonical order.
  struct THuffTable {
    static constexpr uint32_t DeadEnd = 0xFFFFFFFFu;
    static constexpr uint32_t LongCode = 0xFFFFFFFEu;
    int32_t Symbols = 0;
    int32_t TableBits = 0;
    std::vector<uint32_t> Direct;
    std::vector<uint16_t> Sorted;  // symbols ordered by code
    uint16_t Count[17] = {};
    uint16_t FirstCode[17] = {};
    uint16_t FirstIndex[17] = {};
    void Init(int32_t ASymbols, int32_t ATableBits);
    void Build(const uint8_t* Lengths);
  };

  // Bit input over one call's input: 16-bit little-endian words, taken most significant bit
  // first. Past the end it yields zero bits and only counts how far it went.
  struct TBitInput {
    const uint8_t* Data = nullptr;
    int64_t Length = 0;
    int64_t Pos = 0;
    uint64_t Buffer = 0;  // bits left-aligned at bit 63
    int32_t Bits = 0;
    void Init(const uint8_t* AData, int64_t ALength, int64_t APos) {
      Data = AData;
      Length = ALength;
      Pos = APos;
      Buffer = 0;
      Bits = 0;
    }
    void Ensure(int32_t N) {
      while (Bits < N) {
        uint32_t w = 0;
        if (Pos < Length) w = Data[Pos];
        if (Pos + 1 < Length) w |= uint32_t(Data[Pos + 1]) << 8;
        Pos += 2;
        Buffer |= uint64_t(w) << (48 - Bits);
        Bits += 16;
      }
    }
    uint32_t Peek(int32_t N) const { return N == 0 ? 0 : uint32_t(Buffer >> (64 - N)); }
    void Remove(int32_t N) {
      Buffer <<= N;
      Bits -= N;
    }
    uint32_t Read(int32_t N) {
      if (N == 0) return 0;
      Ensure(N);
      const uint32_t v = Peek(N);
      Remove(N);
      return v;
    }
  };

  // The next symbol of Table, or -1 at a dead end (a code the table does not hold).
  static int32_t ReadSymbol(TBitInput& In, const THuffTable& Table);
  // Reads new lengths for positions First to Last - 1 through a pre-tree, as differences to the
  // kept ones. False when a run passes the end of the length table.
  bool ReadLengths(TBitInput& In, uint8_t* Lengths, int32_t First, int32_t Last);
  bool ReadBlockHeader(TBitInput& In);
  int32_t DecodeRun(TBitInput& In, int32_t Run);
  void TranslateE8(uint8_t* Output, int32_t OutputLength);

  static constexpr int32_t LengthTableSize = 801;

  std::vector<uint8_t> FWindow;
  int32_t FWindowBits = 0;
  int32_t FWindowSize = 0;
  uint32_t FR0 = 1, FR1 = 1, FR2 = 1;
  int32_t FMainElements = 0;
  int32_t FPositionSlots = 0;
  bool FHeaderRead = false;
  int32_t FBlockType = 0;
  int32_t FBlockRemaining = 0;
  int32_t FBlockLength = 0;
  int32_t FFramesRead = 0;
  uint32_t FE8FileSize = 0;
  int64_t FE8Position = 0;
  bool FE8Started = false;
  int32_t FWindowPosition = 0;
  // Bytes a match of the previous call wrote beyond its output; they open this call's output.
  int32_t FCarry = 0;

  uint32_t FPositionBase[51] = {};
  uint8_t FExtraBits[51] = {};
  uint8_t FPreLengths[20 + 1] = {};
  uint8_t FMainLengths[LengthTableSize] = {};
  uint8_t FLengthLengths[LengthTableSize] = {};
  uint8_t FAlignedLengths[8] = {};
  THuffTable FPreTree, FMainTree, FLengthTree, FAlignedTree;
};

}  // namespace qv
