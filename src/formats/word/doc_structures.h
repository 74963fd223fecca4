// The structures of a binary Word file that every part of the DOC reader stands on: the file
// information block with the code page its language implies, the pieces of the document text
// with the mapping from file positions to character positions, property (sprm) lists and the
// section geometry. Everything is little-endian; every offset, size and count read from the file
// is checked against the bytes actually present before it sizes a read or a loop.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// Reads little-endian values from a byte range; what lies outside reads as 0.
struct TWordBytes {
  const uint8_t* Data = nullptr;
  int64_t Size = 0;
  TWordBytes() = default;
  TWordBytes(const uint8_t* AData, int64_t ASize) : Data(AData), Size(ASize) {}
  explicit TWordBytes(const TBytes& B) : Data(B.data()), Size(int64_t(B.size())) {}
  uint8_t U8(int64_t At) const { return At >= 0 && At < Size ? Data[At] : 0; }
  uint16_t U16(int64_t At) const { return uint16_t(U8(At) | U8(At + 1) << 8); }
  uint32_t U32(int64_t At) const { return uint32_t(U16(At)) | uint32_t(U16(At + 2)) << 16; }
  int32_t I32(int64_t At) const { return int32_t(U32(At)); }
  // True when Count bytes from At lie inside.
  bool Holds(int64_t At, int64_t Count) const { return At >= 0 && Count >= 0 && At <= Size && Count <= Size - At; }
};

// The first 32 bytes of the FIB.
struct TWordFIBBase {
  uint8_t Raw[32] = {};
  uint16_t wIdent() const { return uint16_t(Raw[0] | Raw[1] << 8); }
  uint16_t lid() const { return uint16_t(Raw[6] | Raw[7] << 8); }
  uint16_t Flags() const { return uint16_t(Raw[10] | Raw[11] << 8); }
  bool IsEncrypted() const { return (Flags() & 0x0100) != 0; }
  bool UsesTable1() const { return (Flags() & 0x0200) != 0; }
  bool IsFarEast() const { return (Flags() & 0x4000) != 0; }
  // A Word 6 or Word 95 file: wIdent below 0xA5EC.
  bool IsWord95() const { return wIdent() < 0xA5EC; }
  // The first and last text positions of older versions (offsets 24 and 28).
  int32_t FcMin() const { return TWordBytes(Raw, 32).I32(24); }
  int32_t FcMac() const { return TWordBytes(Raw, 32).I32(28); }
};

// The Word 97 and later FIB, as far as the reader keeps it.
struct TFIB {
  TWordFIBBase Base;
  uint16_t csw = 0;
  uint16_t fibRgW[14] = {};
  uint16_t cslw = 0;
  uint32_t fibRgLw[22] = {};
  uint16_t cbRgFcLcb = 0;
  uint32_t FcLcb[186] = {};  // the first 93 fc/lcb pairs
  uint16_t cswNew = 0;

  int32_t ccpText() const { return int32_t(fibRgLw[3]); }
  int32_t ccpFtn() const { return int32_t(fibRgLw[4]); }
  int32_t ccpHdd() const { return int32_t(fibRgLw[5]); }
  // The fc and lcb of the pair whose fc lies at Offset of the pair blob.
  uint32_t Fc(int32_t Offset) const { return FcLcb[Offset / 4]; }
  uint32_t Lcb(int32_t Offset) const { return FcLcb[Offset / 4 + 1]; }
};

// Offsets of the fc/lcb pairs the readers use.
enum : int32_t {
  fibStshf = 8,
  fibPlcffndRef = 16,
  fibPlcffndTxt = 24,
  fibPlcfSed = 48,
  fibPlcfHdd = 88,
  fibPlcfBteChpx = 96,
  fibPlcfBtePapx = 104,
  fibSttbfFfn = 120,
  fibDop = 248,
  fibClx = 264,
  fibPlcSpaMom = 320,
  fibPlcSpaHdr = 328,
  fibDggInfo = 400,
  fibPlcftxbxTxt = 448,
  fibPlcfHdrtxbxTxt = 464,
  fibPlfLst = 584,
  fibPlfLfo = 592,
};

// The FIB of a Word 6 or Word 95 file (the first 392 bytes of the stream).
struct TFIB95 {
  uint8_t Raw[392] = {};
  int32_t At(int32_t Offset) const { return TWordBytes(Raw, 392).I32(Offset); }
  int32_t FcMin() const { return At(24); }
  int32_t ccpText() const { return At(52); }
  int32_t FcStshf() const { return At(96); }
  int32_t LcbStshf() const { return At(100); }
  int32_t FcPlcfSed() const { return At(136); }
  int32_t LcbPlcfSed() const { return At(140); }
  int32_t FcClx() const { return At(352); }
  int32_t LcbClx() const { return At(356); }
};

// The ANSI code page of 8-bit text written in the language lid.
int32_t CodePageOfLid(uint16_t Lid);

// One piece of the document text. Positions are file positions; FcEnd lies after the last byte.
struct TWordTextBlock {
  int32_t FcStart = 0;
  int32_t FcEnd = 0;
  int32_t CharCount = 0;  // (FcEnd - FcStart) >> Shift
  int32_t Shift = 0;      // 0 for 8-bit text, 1 for UTF-16
  int32_t CpStart = 0;
  bool IsAnsi = true;
  String Text;
  uint16_t Prm = 0;
  TWordTextBlock* Next = nullptr;  // the block read after this one
  int64_t Sequence = 0;            // the order of adding, for the file-position order
};

// The pieces of the text: owned in reading order (First to Last through Next), and looked up
// in file-position order (Blocks, ascending FcEnd; of blocks with the same end the one added
// later comes first).
class TWordText {
 public:
  TWordText() = default;
  TWordText(const TWordText&) = delete;
  TWordText& operator=(const TWordText&) = delete;

  TWordTextBlock* AddBlock(int32_t FcStart, int32_t FcEnd, int32_t CpStart, const String& Text, bool IsAnsi,
                           uint16_t Prm);
  void Clear();
  // The blocks by file position (sorted on the first request after an addition).
  const std::vector<TWordTextBlock*>& Blocks() const;
  TWordTextBlock* First() const { return FBlocks.empty() ? nullptr : FBlocks.front().get(); }
  TWordTextBlock* Last() const { return FBlocks.empty() ? nullptr : FBlocks.back().get(); }
  int32_t Count() const { return int32_t(FBlocks.size()); }
  // The character position of a file position, counted from 1; beyond every block the total.
  int32_t FctoCp(int32_t Fc) const { return FctoCpPart(Fc, true); }
  // FctoCp, where the part inside the block reached counts only when IncludeInside is set or
  // Fc is not below that block's FcStart.
  int32_t FctoCpPart(int32_t Fc, bool IncludeInside) const;
  // The index in Blocks of the first block whose FcEnd lies after Fc; Blocks' size when none.
  size_t FirstBlockEndingAfter(int32_t Fc) const;
  // The number of characters in the blocks of Blocks in front of index I.
  int64_t CharsBefore(size_t I) const;

 private:
  void Sort() const;
  std::vector<std::unique_ptr<TWordTextBlock>> FBlocks;  // reading order
  mutable std::vector<TWordTextBlock*> FSorted;
  mutable std::vector<int64_t> FPrefix;  // FPrefix[i]: characters before FSorted[i]
  mutable bool FDirty = false;
};

// The characters stored at the file positions FcFirst to FcLast (inclusive), cut from the
// blocks in file-position order.
String TextOfFCRange(const TWordText& Text, int32_t FcFirst, int32_t FcLast);
// The characters at the character positions First to Last, counted from 1 over the blocks in
// file-position order.
String TextOfCPRange(const TWordText& Text, int32_t First, int32_t Last);

// One sprm: the operation code and its operand (without the size bytes of variable operands).
struct TWordProperty {
  uint16_t Op = 0;
  TBytes Operand;
  // The first four operand bytes as a signed 32-bit value (missing bytes count as 0).
  int32_t AsInteger() const;
  // The first two operand bytes.
  uint16_t Word() const;
  uint8_t Byte0() const { return Operand.empty() ? 0 : Operand[0]; }
};

class TWordPropertyList {
 public:
  uint16_t Istd = 0;
  std::vector<TWordProperty> Properties;

  // Appends the sprms of the grpprl at Pos (Size bytes; with the style index first when HasIstd).
  static void Read(TWordPropertyList& List, TWordBytes Bytes, int64_t& Pos, int64_t Size, bool HasIstd);
  // Appends a property with the N operand bytes at Pos (zero-filled past the data); Pos and Size
  // move on by N.
  static void AppendProperty(TWordPropertyList& List, uint16_t Op, TWordBytes Bytes, int64_t& Pos, int64_t& Size,
                             int64_t N);
  // The last property with the code; null when none.
  static const TWordProperty* Find(const TWordPropertyList& List, uint16_t Op);
  static bool IsOn(const TWordPropertyList& List, uint16_t Op);
  static void Clear(TWordPropertyList& List) { List.Properties.clear(); }
  // Copies of Other's properties in front of List's.
  static void Prepend(TWordPropertyList& List, const TWordPropertyList& Other);
  // Replaces List's properties by the grpprl stored at Offset of Stream (a 16-bit size first).
  static void ReadAt(TWordPropertyList& List, int64_t Offset, rtl::TStream& Stream);

  const TWordProperty* Find(uint16_t Op) const { return Find(*this, Op); }
  bool IsOn(uint16_t Op) const { return IsOn(*this, Op); }
};

// The operand size of a sprm from its spra bits; -1 when a size byte follows.
int32_t OperandSize(uint16_t Op);
// The first two operand bytes of the last sprm with the code, or Default.
uint16_t PropertyWordOr(const TWordPropertyList& List, uint16_t Op, uint16_t Default);

// One section; lengths in pixels.
struct TWordSection {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t HeaderDistance = 0, FooterDistance = 0;
  bool TitlePage = false;
  int32_t PageWidth = 0, PageHeight = 0;
  int32_t BreakKind = 0;
  int32_t CpStart = 0, CpEnd = 0;
};

TWordSection DecodeSection(const TWordPropertyList& List);

}  // namespace qv
