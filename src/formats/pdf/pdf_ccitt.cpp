#include "formats/pdf/pdf_ccitt.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_ccitt_tables.h"
#include "formats/pdf/pdf_objects.h"
#include "office/office_exceptions.h"

namespace qv {

namespace {

const char* const CCITTError = "Incorrect CCITT image in PDF";

[[noreturn]] void Fail() { throw EHtOfficeException(CCITTError); }

// A code tree as an array of nodes: a branch has its 0- and 1-child (-1 when missing), a leaf
// its run length.
struct TCodeTree {
  struct TNode {
    int32_t Child[2] = {-1, -1};
    int32_t Run = INT_MIN;  // INT_MIN for a branch
  };
  std::vector<TNode> Nodes;

  explicit TCodeTree(const TCCITTCode* Codes) {
    Nodes.emplace_back();
    for (int32_t i = 0; i < CCITTCodeCount; ++i) AddCode(Codes[i].Bits, Codes[i].Run);
  }
  void AddCode(const char* Bits, int32_t Run) {
    int32_t N = 0;
    for (const char* p = Bits; *p; ++p) {
      int b = *p == '1';
      if (Nodes[size_t(N)].Child[b] < 0) {
        Nodes[size_t(N)].Child[b] = int32_t(Nodes.size());
        Nodes.emplace_back();
      }
      N = Nodes[size_t(N)].Child[b];
    }
    Nodes[size_t(N)].Run = Run;
  }
};

const TCodeTree& WhiteTree() {
  static const TCodeTree T(CCITTWhiteCodes);
  return T;
}
const TCodeTree& BlackTree() {
  static const TCodeTree T(CCITTBlackCodes);
  return T;
}

// The two-dimensional mode codes.
enum TMode : uint8_t { mdPass, mdHorizontal, mdVertical, mdEnd };

}  // namespace

// One decoding: the input as a bit string, the two row buffers (1 white, 0 black) and the
// changing elements.
struct TPDFCCITTFaxDecoder::TState {
  const TPDFCCITTFaxDecoder& P;
  const uint8_t* In;
  int64_t Bits;       // bits of the input
  int64_t Pos = 0;    // next bit
  int32_t Columns;
  int32_t RowBytes;
  int64_t MaxRows;    // rows the output may hold
  TBytes Ref, Cur;
  TBytes& Out;
  int64_t RowCount = 0;
  int32_t a0 = 0, b1 = 0, b2 = 0;
  bool Black = false;  // colour of the current run

  TState(const TPDFCCITTFaxDecoder& AP, const TBytes& Data, TBytes& AOut, int64_t AMaxRows)
      : P(AP),
        In(Data.data()),
        Bits(int64_t(Data.size()) * 8),
        Columns(AP.Columns),
        RowBytes(AP.RowBytes()),
        MaxRows(AMaxRows),
        Ref(size_t(RowBytes), 0xFF),
        Cur(size_t(RowBytes), 0xFF),
        Out(AOut) {
    b1 = b2 = Columns;
  }

  bool Exhausted() const { return Pos >= Bits; }
  // Bits past the end of the data read as 0.
  int ReadBit() {
    if (Pos >= Bits) return 0;
    int b = (In[Pos >> 3] >> (7 - (Pos & 7))) & 1;
    ++Pos;
    return b;
  }
  void AlignToByte() { Pos = std::min(Bits, (Pos + 7) & ~int64_t(7)); }

  // The zero bits from the current position up to the next 1 (or the end of the data).
  int64_t ZerosAhead(int64_t Limit) const { return ZerosAt(Pos, Limit); }
  int64_t ZerosAt(int64_t p, int64_t Limit) const {
    int64_t n = 0;
    while (p < Bits && n < Limit && !((In[p >> 3] >> (7 - (p & 7))) & 1)) ++p, ++n;
    return n;
  }

  // Consumes the end-of-line codes (eleven or more zeros and a 1) that stand here; answers how
  // many. Zeros that run to the end of the data count as one and are consumed.
  int32_t SkipEOLs() {
    int32_t n = 0;
    for (;;) {
      int64_t z = ZerosAhead(INT64_MAX);
      if (z < 11) return n;
      Pos += z;
      ++n;
      if (Pos >= Bits) return n;
      ++Pos;  // the 1 of the code
    }
  }

  // A code of the tree: its run length, or -1 for an end-of-line code or bits that are no code.
  // The rest of an end-of-line code with any number of fill zeros is consumed.
  int32_t ReadCode(const TCodeTree& T) {
    int32_t N = 0;
    for (;;) {
      int b = ReadBit();
      int32_t C = T.Nodes[size_t(N)].Child[b];
      if (C < 0) {
        if (b == 1) return -1;
        for (int i = 0; i < 10; ++i)
          if (ReadBit()) return -1;
        while (Pos < Bits && !ReadBit()) {
        }
        return -1;
      }
      N = C;
      if (T.Nodes[size_t(N)].Run != INT_MIN) return T.Nodes[size_t(N)].Run;
    }
  }

  // A run: make-up codes summed with the terminating code after them; -1 when a code is
  // missing.
  int32_t ReadRun(const TCodeTree& T) {
    int32_t Code = ReadCode(T);
    if (Code < 64) return Code;
    int64_t Sum = Code;
    while (Code == 2560) {
      Code = ReadCode(T);
      if (Code < 0) return -1;
      Sum += Code;
      if (Sum > Columns) Fail();
    }
    if (Code >= 64) {
      Code = ReadCode(T);
      if (Code < 0) return -1;
      Sum += Code;
    }
    if (Sum > Columns) Fail();
    return int32_t(Sum);
  }

  // Pixels a to b - 1 of the current row become white or black.
  void FillRun(int32_t a, int32_t b, bool ABlack) {
    if (a == 0 && b == 0) return;
    if (a >= b || b > Columns || a < 0) Fail();
    uint8_t* r = Cur.data();
    int32_t fa = a >> 3, la = (b - 1) >> 3;
    uint8_t first = uint8_t(0xFF >> (a & 7));
    uint8_t last = uint8_t(0xFF << (7 - ((b - 1) & 7)));
    if (fa == la) {
      uint8_t m = first & last;
      r[fa] = ABlack ? uint8_t(r[fa] & ~m) : uint8_t(r[fa] | m);
      return;
    }
    r[fa] = ABlack ? uint8_t(r[fa] & ~first) : uint8_t(r[fa] | first);
    if (la > fa + 1) std::memset(r + fa + 1, ABlack ? 0 : 0xFF, size_t(la - fa - 1));
    r[la] = ABlack ? uint8_t(r[la] & ~last) : uint8_t(r[la] | last);
  }

  bool Full() const { return RowCount >= MaxRows; }

  void EmitRow() {
    size_t At = Out.size();
    Out.resize(At + size_t(RowBytes));
    uint8_t* d = Out.data() + At;
    if (P.BlackIs1)
      for (int32_t i = 0; i < RowBytes; ++i) d[i] = uint8_t(~Cur[size_t(i)]);
    else
      std::memcpy(d, Cur.data(), size_t(RowBytes));
    ++RowCount;
    // Group 4 rows start on a byte boundary; Group 3 rows are aligned after their EOLs.
    if (P.EncodedByteAlign && P.K < 0) AlignToByte();
  }

  // The first pixel of the reference row at or after Position whose colour is black (or white).
  int32_t FindChange(int32_t Position, bool ABlack) const {
    if (Position >= Columns) return Columns;
    const uint8_t* r = Ref.data();
    const uint8_t Skip = ABlack ? 0xFF : 0x00;  // bytes holding no such pixel
    int32_t x = Position;
    while (x < Columns) {
      if ((x & 7) == 0) {
        while (x < Columns && r[x >> 3] == Skip) x += 8;
        if (x >= Columns) break;
      }
      bool IsBlack = !((r[x >> 3] >> (7 - (x & 7))) & 1);
      if (IsBlack == ABlack) return x;
      ++x;
    }
    return Columns;
  }

  void StartRow() {
    Black = false;
    a0 = 0;
    b1 = FindChange(0, true);
    b2 = b1 >= Columns ? Columns : FindChange(b1, false);
  }

  // The current row becomes the reference row of the next.
  void NextRow() {
    std::swap(Ref, Cur);
    std::memset(Cur.data(), 0xFF, Cur.size());
    StartRow();
  }

  // One-dimensional row: false at the end of the data (or the end of a row that ran out).
  bool DecodeRow1D() {
    a0 = 0;
    Black = false;
    std::memset(Cur.data(), 0xFF, Cur.size());
    while (a0 < Columns) {
      int32_t Run = ReadRun(Black ? BlackTree() : WhiteTree());
      if (Run < 0) {
        if (Exhausted()) return false;
        Fail();  // an end-of-line code, or no code, inside a row
      }
      FillRun(a0, a0 + Run, Black);
      a0 += Run;
      Black = !Black;
    }
    EmitRow();
    return true;
  }

  TMode ReadMode(int32_t& Delta) {
    int Zeros = 0;
    while (!ReadBit()) {
      if (++Zeros >= 7 || Exhausted()) {
        // An EOL (or the end-of-block of two of them): its remaining zeros and its 1.
        while (Pos < Bits && !ReadBit()) {
        }
        return mdEnd;
      }
    }
    switch (Zeros) {
      case 0:
        Delta = 0;
        return mdVertical;
      case 1:
        Delta = ReadBit() ? 1 : -1;
        return mdVertical;
      case 2:
        return mdHorizontal;
      case 3:
        return mdPass;
      case 4:
        Delta = ReadBit() ? 2 : -2;
        return mdVertical;
      case 5:
        Delta = ReadBit() ? 3 : -3;
        return mdVertical;
      default:
        return mdEnd;
    }
  }

  // Two-dimensional rows until an end mode at a row start, at most MaxCount of them (one in
  // mixed mode, where each row has its own tag). Answers the rows decoded; Ended is set when
  // the end mode was read.
  int64_t Decode2DRows(int64_t MaxCount, bool& Ended) {
    int64_t Count = 0;
    Ended = false;
    while (!Full()) {
      int32_t Delta = 0;
      TMode M = ReadMode(Delta);
      if (M == mdEnd) {
        if (a0 != 0) Fail();
        Ended = true;
        return Count;
      }
      if (M == mdPass) {
        FillRun(a0, b2, Black);
        a0 = b2;
      } else if (M == mdHorizontal) {
        const TCodeTree& First = Black ? BlackTree() : WhiteTree();
        const TCodeTree& Second = Black ? WhiteTree() : BlackTree();
        int32_t R1 = ReadRun(First);
        int32_t R2 = R1 < 0 ? -1 : ReadRun(Second);
        if (R1 < 0 || R2 < 0) Fail();
        int64_t a1 = int64_t(a0) + R1;
        if (a1 > Columns || a1 + R2 > Columns) Fail();
        if (R1 > 0) FillRun(a0, int32_t(a1), Black);
        if (R2 > 0) FillRun(int32_t(a1), int32_t(a1 + R2), !Black);
        a0 = int32_t(a1 + R2);
      } else {
        int32_t a1 = b1 + Delta;
        FillRun(a0, a1, Black);
        a0 = a1;
        Black = !Black;
      }
      if (a0 >= Columns) {
        EmitRow();
        ++Count;
        if (Count >= MaxCount) return Count;
        NextRow();
        continue;
      }
      // The next changing elements of the reference row beyond a0 for the colour now current.
      int32_t e = FindChange(a0, Black);
      b1 = FindChange(e, !Black);
      b2 = b1 >= Columns ? Columns : FindChange(b1, Black);
    }
    return Count;
  }

  void DecodeGroup4() {
    StartRow();  // against an all-white reference row
    bool Ended;
    Decode2DRows(INT64_MAX, Ended);
  }

  void DecodeGroup3() {
    while (!Full()) {
      int32_t EOLs = SkipEOLs();
      // Two end-of-line codes in a row only stand in the return-to-control sequence.
      if (EOLs >= 2 || Exhausted()) return;
      if (P.EncodedByteAlign) AlignToByte();
      if (Exhausted()) return;
      if (!DecodeRow1D()) return;
    }
  }

  void DecodeMixed() {
    bool First = true;
    while (!Full()) {
      int32_t EOLs = SkipEOLs();
      if (EOLs >= 2 || Exhausted()) return;
      // The return-to-control sequence repeats EOL and tag.
      if (EOLs == 1 && ((In[Pos >> 3] >> (7 - (Pos & 7))) & 1) && ZerosAt(Pos + 1, 11) >= 11) return;
      // The codes may be left out unless EndOfLine says they are there.
      if (P.EndOfLine && EOLs == 0) Fail();
      if (P.EncodedByteAlign) AlignToByte();
      if (Exhausted()) return;
      int Tag = ReadBit();
      if (Tag == 1) {
        if (!DecodeRow1D()) return;
      } else {
        if (First) Fail();  // the first row is always one-dimensional
        NextRow();  // the row decoded last is the reference
        bool Ended;
        if (Decode2DRows(1, Ended) == 0) {
          if (Ended) return;
          Fail();
        }
      }
      First = false;
    }
  }
};

TPDFCCITTFaxDecoder::TPDFCCITTFaxDecoder(TPDFObject* DecodeParms) {
  TPDFDictionary* D = dynamic_cast<TPDFDictionary*>(DecodeParms);
  if (auto* A = dynamic_cast<TPDFArray*>(DecodeParms))
    for (int32_t i = 0; !D && i < A->Count(); ++i) D = dynamic_cast<TPDFDictionary*>(A->Items(i));
  if (!D) return;
  K = D->GetInteger(u"K", 0);
  EndOfLine = D->GetBoolean(u"EndOfLine", false);
  EncodedByteAlign = D->GetBoolean(u"EncodedByteAlign", false);
  EndOfBlock = D->GetBoolean(u"EndOfBlock", true);
  if (D->HasKey(u"BlackIs1")) BlackIs1 = D->GetBoolean(u"BlackIs1", false);
  Columns = D->GetInteger(u"Columns", 1728);
  Rows = D->GetInteger(u"Rows", 0);
  DamageRowsBeforeError = D->GetInteger(u"DamageRowsBeforeError", 0);
}

void TPDFCCITTFaxDecoder::Decode(TBytes& Data, int64_t OutputLimit) {
  FFailed = false;
  const int64_t Budget = fmx::ImagePixelBudget();
  const int64_t KnownRows = std::max(Rows, 0);
  if (Columns < 1 || Columns > Budget || int64_t(Columns) * KnownRows > Budget) Fail();
  // Rows beyond the pixel budget or the output limit are not decoded.
  int64_t MaxRows = std::min(Budget / Columns, std::max<int64_t>(OutputLimit, 0) / RowBytes());
  if (KnownRows > 0) MaxRows = std::min(MaxRows, KnownRows);
  TBytes Out;
  if (KnownRows > 0) Out.reserve(size_t(MaxRows * RowBytes()));
  TState S(*this, Data, Out, MaxRows);
  try {
    if (K < 0)
      S.DecodeGroup4();
    else if (K == 0)
      S.DecodeGroup3();
    else
      S.DecodeMixed();
  } catch (const EHtOfficeException&) {
    FFailed = true;
  }
  if (FFailed && S.RowCount < MaxRows && KnownRows > 0)
    Out.resize(size_t(MaxRows * RowBytes()), BlackIs1 ? 0x00 : 0xFF);
  Data = std::move(Out);
}

}  // namespace qv
