/*
 * Turns LZX-compressed input into plain bytes through a sliding window that outlives the single
 * call. Decompress takes a one-time header, then alternates between ReadBlockHeader, which sets up
 * the block's trees or raw data, and DecodeRun, which writes literals and matches into the window.
 * The finished range is copied out and TranslateE8 alters only that copy, so later matches still
 * refer to untranslated bytes. Bit input starts anew with each call, while window position,
 * repeated offsets, tree lengths, an unfinished block and surplus match bytes carry over. Calls
 * must therefore follow stream order, with Reset at each restart.
 */
#include "formats/help/lzx_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qv {

namespace {

constexpr int32_t NumChars = 256;
constexpr int32_t MinMatch = 2;
// Serves both as the mask for a match symbol's low three bits and as the value saying that a
// length-tree symbol follows.
constexpr int32_t NumPrimaryLengths = 7;
constexpr int32_t NumSecondaryLengths = 249;
constexpr int32_t PreTreeSymbols = 20;

constexpr int32_t BlockVerbatim = 1;
constexpr int32_t BlockAligned = 2;
constexpr int32_t BlockUncompressed = 3;

[[noreturn]] void RaiseInvalidData() { throw ELZXException("Invalid LZX Data"); }

}  // namespace

// Sizes the tables once; Build refills them for each new set of lengths, and Symbols tells it how
// many lengths to read.
void TLZXDecoder::THuffTable::Init(int32_t ASymbols, int32_t ATableBits) {
  Symbols = ASymbols;
  TableBits = ATableBits;
  Direct.assign(size_t(1) << ATableBits, DeadEnd);
  Sorted.assign(size_t(ASymbols), 0);
}

void TLZXDecoder::THuffTable::Build(const uint8_t* Lengths) {
  std::fill(std::begin(Count), std::end(Count), uint16_t(0));
  for (int32_t s = 0; s < Symbols; ++s) ++Count[Lengths[s]];
  Count[0] = 0;
  // The Kraft sum: more codes than the lengths allow overfill the table; fewer leave it
  // incomplete, which only the empty tree may be.
  int32_t left = 1, used = 0;
  // Tracks the free codes at each length. Lengths 1 and 1 give 2 - 2 = 0, a full tree; a lone 1
  // leaves one code free, which doubles to 32768 by length 16 and is rejected below.
  for (int32_t len = 1; len <= 16; ++len) {
    left = left * 2 - Count[len];
    if (left < 0) RaiseInvalidData();
    used += Count[len];
  }
  std::fill(Direct.begin(), Direct.end(), DeadEnd);
  // With every direct entry a dead end, an empty tree is harmless until a symbol is asked of it;
  // ReadSymbol then answers -1.
  if (used == 0) {
    std::fill(std::begin(FirstCode), std::end(FirstCode), uint16_t(0));
    std::fill(std::begin(FirstIndex), std::end(FirstIndex), uint16_t(0));
    return;
  }
  if (left != 0) RaiseInvalidData();

  // Canonical codes: shorter codes first, equal lengths in symbol order.
  uint32_t code = 0;
  uint16_t index = 0;
  uint32_t next[17] = {};
  // For lengths 2, 1, 2 the first codes are 0 at length 1 and (0 + 1) << 1 = 2 at length 2, so the
  // symbols get 10, 0 and 11 in binary.
  for (int32_t len = 1; len <= 16; ++len) {
    next[len] = code;
    FirstCode[len] = uint16_t(code);
    FirstIndex[len] = index;
    index = uint16_t(index + Count[len]);
    code = (code + Count[len]) << 1;
  }
  uint16_t place[17];
  for (int32_t len = 1; len <= 16; ++len) place[len] = FirstIndex[len];
  for (int32_t s = 0; s < Symbols; ++s) {
    const int32_t len = Lengths[s];
    if (len == 0) continue;
    Sorted[place[len]++] = uint16_t(s);
    const uint32_t c = next[len]++;
    // A short code owns every index that begins with it. With 6 table bits, code 2 of length 2
    // fills entries 32 to 47, so one lookup finds it whatever bits follow.
    if (len <= TableBits) {
      const uint32_t first = c << (TableBits - len);
      const uint32_t n = 1u << (TableBits - len);
      const uint32_t entry = uint32_t(s) | uint32_t(len) << 16;
      for (uint32_t i = 0; i < n; ++i) Direct[first + i] = entry;
    } else {
      // Long codes with the same leading bits share this mark; ReadSymbol then tells them apart by
      // length.
      Direct[c >> (len - TableBits)] = LongCode;
    }
  }
}

TLZXDecoder::TLZXDecoder(int32_t WindowBits) {
  if (WindowBits < MinWindowBits || WindowBits > MaxWindowBits) throw rtl::EOutOfMemory("Cannot initialize LZX");
  try {
    FWindow.assign(size_t(1) << WindowBits, 0);
  } catch (const std::bad_alloc&) {
    throw rtl::EOutOfMemory("Cannot initialize LZX");
  }
  FWindowBits = WindowBits;
  FWindowSize = int32_t(1) << WindowBits;
  // Main symbols hold eight length values for each slot, so the slot count fixes the tree's size:
  // 15 window bits give 30 slots and 496 symbols, 21 bits give 50 and 656, both within
  // LengthTableSize.
  FPositionSlots = WindowBits == 20 ? 42 : WindowBits == 21 ? 50 : WindowBits * 2;
  FMainElements = NumChars + 8 * FPositionSlots;
  for (int32_t s = 0; s < 51; ++s) FExtraBits[s] = uint8_t(s < 2 ? 0 : s < 38 ? s / 2 - 1 : 17);
  FPositionBase[0] = 0;
  // Each slot begins where the previous one's range ends: the bases run 0, 1, 2, 3, 4, 6, 8, 12 as
  // the extra bits grow 0, 0, 0, 0, 1, 1, 2, 2.
  for (int32_t s = 1; s < 51; ++s) FPositionBase[s] = FPositionBase[s - 1] + (1u << FExtraBits[s - 1]);
  FPreTree.Init(PreTreeSymbols, 6);
  FMainTree.Init(FMainElements, 12);
  FLengthTree.Init(NumSecondaryLengths + 1, 12);
  // Aligned lengths are read as three bits, at most 7, so seven table bits hold each code
  // directly.
  FAlignedTree.Init(8, 7);
  Reset();
}

void TLZXDecoder::Reset() {
  FR0 = FR1 = FR2 = 1;
  FHeaderRead = false;
  FFramesRead = 0;
  FBlockRemaining = 0;
  FBlockLength = 0;
  FBlockType = 0;
  FE8Position = 0;
  FE8Started = false;
  FE8FileSize = 0;
  FWindowPosition = 0;
  FCarry = 0;
  // ReadLengths codes differences to the kept lengths, so a restarted stream decodes properly only
  // from zeros.
  std::memset(FMainLengths, 0, sizeof FMainLengths);
  std::memset(FLengthLengths, 0, sizeof FLengthLengths);
}

int32_t TLZXDecoder::ReadSymbol(TBitInput& In, const THuffTable& Table) {
  In.Ensure(16);
  const uint32_t entry = Table.Direct[In.Peek(Table.TableBits)];
  // The two marks are the highest values, so anything below them is a symbol in the low half with
  // its code length above it.
  if (entry < THuffTable::LongCode) {
    In.Remove(int32_t(entry >> 16));
    return int32_t(entry & 0xFFFF);
  }
  if (entry == THuffTable::DeadEnd) return -1;
  const uint32_t code16 = In.Peek(16);
  for (int32_t len = Table.TableBits + 1; len <= 16; ++len) {
    const uint32_t code = code16 >> (16 - len);
    const uint32_t rel = code - Table.FirstCode[len];
    // The first test guards the unsigned subtraction, which wraps when the code is below the first
    // one of this length.
    if (code >= Table.FirstCode[len] && rel < Table.Count[len]) {
      In.Remove(len);
      return Table.Sorted[Table.FirstIndex[len] + rel];
    }
  }
  return -1;
}

bool TLZXDecoder::ReadLengths(TBitInput& In, uint8_t* Lengths, int32_t First, int32_t Last) {
  for (int32_t i = 0; i < PreTreeSymbols; ++i) FPreLengths[i] = uint8_t(In.Read(4));
  FPreTree.Build(FPreLengths);
  int32_t x = First;
  while (x < Last) {
    int32_t z = ReadSymbol(In, FPreTree);
    if (z < 0) return false;
    // 17 stands for 4 to 19 zeros and 18 for 20 to 51; 19 repeats one new length four or five
    // times, coded by the symbol after it.
    if (z == 17 || z == 18) {
      int32_t run = z == 17 ? 4 + int32_t(In.Read(4)) : 20 + int32_t(In.Read(5));
      if (x + run > LengthTableSize) return false;
      while (run-- > 0) Lengths[x++] = 0;
    } else if (z == 19) {
      int32_t run = 4 + int32_t(In.Read(1));
      z = ReadSymbol(In, FPreTree);
      if (z < 0) return false;
      if (x + run > LengthTableSize) return false;
      // The whole run takes the value derived from its first position. A kept length of 5 with
      // symbol 7 gives -2, which wraps to 15; the result stays within 0 to 16, as Build's counters
      // require.
      const uint8_t value = uint8_t(((Lengths[x] - z) % 17 + 17) % 17);
      while (run-- > 0) Lengths[x++] = value;
    } else {
      Lengths[x] = uint8_t(((Lengths[x] - z) % 17 + 17) % 17);
      ++x;
    }
  }
  return true;
}

bool TLZXDecoder::ReadBlockHeader(TBitInput& In) {
  // FBlockType and FBlockLength still describe the previous block here, so this must come before
  // they are read anew.
  if (FBlockType == BlockUncompressed) {
    // The raw bytes of an uncompressed block are padded to an even count; the bit input starts
    // afresh behind them.
    In.Init(In.Data, In.Length, In.Pos + (FBlockLength & 1));
  }
  FBlockType = int32_t(In.Read(3));
  const uint32_t hi = In.Read(16);
  const uint32_t lo = In.Read(8);
  FBlockLength = int32_t(hi << 8 | lo);
  FBlockRemaining = FBlockLength;
  switch (FBlockType) {
    case BlockAligned:
      for (int32_t i = 0; i < 8; ++i) FAlignedLengths[i] = uint8_t(In.Read(3));
      FAlignedTree.Build(FAlignedLengths);
      [[fallthrough]];
    case BlockVerbatim:
      // Literals and match symbols are sent as two parts, each with its own pre-tree, but form one
      // main tree.
      if (!ReadLengths(In, FMainLengths, 0, NumChars)) return false;
      if (!ReadLengths(In, FMainLengths, NumChars, FMainElements)) return false;
      FMainTree.Build(FMainLengths);
      // Set once a literal E8 gets a code, and kept until Reset, since later blocks can copy that
      // byte through matches.
      if (FMainLengths[0xE8] != 0) FE8Started = true;
      if (!ReadLengths(In, FLengthLengths, 0, NumSecondaryLengths)) return false;
      FLengthTree.Build(FLengthLengths);
      break;
    case BlockUncompressed: {
      FE8Started = true;
      In.Ensure(16);
      // Raw data starts on a word boundary. With 5 bits left, Ensure makes 21 and the added word
      // is already data, so Pos steps back; with none left, the 16 loaded bits are padding and
      // stay consumed.
      if (In.Bits > 16) In.Pos -= 2;
      In.Buffer = 0;
      In.Bits = 0;
      if (In.Pos < 0 || In.Pos + 12 > In.Length) return false;
      const uint8_t* p = In.Data + In.Pos;
      auto le32 = [](const uint8_t* q) {
        return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
      };
      FR0 = le32(p);
      FR1 = le32(p + 4);
      FR2 = le32(p + 8);
      In.Pos += 12;
      break;
    }
    default:
      return false;
  }
  return true;
}

// Produces at least Run bytes of the current block at the window position (a match may reach
// beyond); answers the count produced, or -1 for bad data.
int32_t TLZXDecoder::DecodeRun(TBitInput& In, int32_t Run) {
  uint8_t* window = FWindow.data();
  const uint32_t mask = uint32_t(FWindowSize) - 1;
  int32_t pos = FWindowPosition;
  int32_t produced = 0;
  if (FBlockType == BlockUncompressed) {
    if (In.Pos + Run > In.Length) return -1;
    std::memcpy(window + pos, In.Data + In.Pos, size_t(Run));
    In.Pos += Run;
    FWindowPosition = pos + Run;
    return Run;
  }
  const bool aligned = FBlockType == BlockAligned;
  while (produced < Run) {
    const int32_t sym = ReadSymbol(In, FMainTree);
    if (sym < 0) return -1;
    if (sym < NumChars) {
      window[pos++] = uint8_t(sym);
      ++produced;
      continue;
    }
    const int32_t m = sym - NumChars;
    // The low three bits give the length, the rest the slot. Symbol 303 gives m = 47: length 7 and
    // slot 5, so a length-tree symbol of 10 makes 7 + 10 + 2 = 19 bytes.
    int32_t length = m & NumPrimaryLengths;
    if (length == NumPrimaryLengths) {
      const int32_t extra = ReadSymbol(In, FLengthTree);
      if (extra < 0) return -1;
      length += extra;
    }
    length += MinMatch;
    const int32_t slot = m >> 3;
    uint32_t offset;
    // Slots 0 to 2 reuse a recent offset; higher ones code a new one. Slot 5 has base 6 and one
    // extra bit, giving offset 4 or 5.
    if (slot > 2) {
      const int32_t e = FExtraBits[slot];
      offset = FPositionBase[slot] - 2;
      if (!aligned) {
        offset += In.Read(e);
      } else if (e > 3) {
        // The aligned tree supplies the lowest three bits. Slot 10 has four extra bits: one plain
        // bit worth 8 plus a symbol of 0 to 7, so offsets 30 to 45.
        offset += In.Read(e - 3) << 3;
        const int32_t a = ReadSymbol(In, FAlignedTree);
        if (a < 0) return -1;
        offset += uint32_t(a);
      } else if (e == 3) {
        const int32_t a = ReadSymbol(In, FAlignedTree);
        if (a < 0) return -1;
        offset += uint32_t(a);
      } else if (e > 0) {
        offset += In.Read(e);
      } else {
        offset = 1;
      }
      FR2 = FR1;
      FR1 = FR0;
      FR0 = offset;
    } else if (slot == 0) {
      offset = FR0;
    } else if (slot == 1) {
      offset = FR1;
      FR1 = FR0;
      FR0 = offset;
    } else {
      // Only the first and third offsets change places; FR1 keeps its value.
      offset = FR2;
      FR2 = FR0;
      FR0 = offset;
    }
    // The target must fit before the window's end, whereas the source may wrap round it.
    if (offset > uint32_t(FWindowSize) || pos + length > FWindowSize) return -1;
    uint32_t src = (uint32_t(pos) - offset) & mask;
    if (offset >= uint32_t(length) && src + uint32_t(length) <= uint32_t(FWindowSize)) {
      // A source wrapped to the window's end may lie just ahead of the target: copied forward,
      // as byte by byte.
      std::memmove(window + pos, window + src, size_t(length));
      pos += length;
    } else {
      // An overlapping match must read bytes it has just written: offset 1 with length 5 repeats
      // the last byte five times.
      for (int32_t i = 0; i < length; ++i) {
        window[pos++] = window[src];
        src = (src + 1) & mask;
      }
    }
    produced += length;
  }
  FWindowPosition = pos;
  return produced;
}

void TLZXDecoder::TranslateE8(uint8_t* Output, int32_t OutputLength) {
  if (FFramesRead > 32767 || FE8FileSize == 0) return;
  if (OutputLength > 6 && FE8Started) {
    int64_t p = FE8Position;
    const int64_t fileSize = int64_t(FE8FileSize);
    int32_t i = 0;
    // The last ten bytes are left alone, which also keeps the four operand bytes inside the
    // output.
    const int32_t end = OutputLength - 10;
    while (i < end) {
      if (Output[i] != 0xE8) {
        ++i;
        ++p;
        continue;
      }
      uint8_t* q = Output + i + 1;
      const int32_t a = int32_t(uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24);
      if (a >= -p && a < fileSize) {
        // Turns an absolute target back into a relative one: at position 1000, 1500 becomes 500. A
        // negative value gets the file size added: -200 with size 10000 becomes 9800.
        const uint32_t v = uint32_t(a >= 0 ? int64_t(a) - p : int64_t(a) + fileSize);
        q[0] = uint8_t(v);
        q[1] = uint8_t(v >> 8);
        q[2] = uint8_t(v >> 16);
        q[3] = uint8_t(v >> 24);
      }
      // Skips the operand too, so an E8 byte within it is not taken for another call.
      i += 5;
      p += 5;
    }
  }
  // Advances even when no E8 code has appeared yet, because positions count from the start of the
  // stream.
  FE8Position += OutputLength;
}

int32_t TLZXDecoder::Decompress(const uint8_t* Input, int32_t InputLength, uint8_t* Output, int32_t OutputLength) {
  if (OutputLength < 0 || InputLength < 0 || OutputLength > FWindowSize) return DecrIllegalData;
  TBitInput in;
  in.Init(Input, InputLength, 0);
  // Input read beyond its end: a symbol may look two bytes ahead, no more.
  auto overrun = [&] { return in.Pos > in.Length && (in.Pos > in.Length + 2 || in.Bits < 16); };

  if (!FHeaderRead) {
    if (in.Read(1)) {
      const uint32_t hi = in.Read(16);
      const uint32_t lo = in.Read(16);
      FE8FileSize = hi << 16 | lo;
    }
    FHeaderRead = true;
  }

  // The position returns to the start only without a carry, since carried bytes lie just before it
  // and still have to be output.
  if (FCarry == 0 && FWindowPosition == FWindowSize) FWindowPosition = 0;
  const int32_t frameStart = FWindowPosition - FCarry;
  if (frameStart < 0 || frameStart + OutputLength > FWindowSize) return DecrIllegalData;
  // If the carry exceeds the request, this is negative and nothing is decoded: carry 5 with 2
  // bytes wanted gives -3, leaving a carry of 3.
  int32_t togo = OutputLength - FCarry;
  while (togo > 0) {
    if (FBlockRemaining == 0) {
      if (!ReadBlockHeader(in)) return DecrIllegalData;
      if (overrun()) return DecrIllegalData;
      // An empty block yields nothing, so the next header is read at once.
      if (FBlockRemaining == 0) continue;
    }
    const int32_t run = std::min(FBlockRemaining, togo);
    if (FWindowPosition + run > FWindowSize) return DecrIllegalData;
    const int32_t produced = DecodeRun(in, run);
    // A match may run past the wanted bytes but never past its block.
    if (produced < 0 || produced > FBlockRemaining) return DecrIllegalData;
    FBlockRemaining -= produced;
    togo -= produced;
  }
  if (overrun()) return DecrIllegalData;
  FCarry = -togo;

  std::memcpy(Output, FWindow.data() + frameStart, size_t(OutputLength));
  TranslateE8(Output, OutputLength);
  ++FFramesRead;
  return DecrOK;
}

}  // namespace qv
