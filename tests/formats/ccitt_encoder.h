// A fax encoder for tests and benchmarks: Group 4 and Group 3 (one-dimensional and mixed)
// rows of pixels coded with the code tables, the two-dimensional modes chosen as T.4 describes
// for its encoders, so that decoding them gives the pixels back.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/pdf/pdf_ccitt_tables.h"
#include "rtl/strings.h"

namespace qv::faxtest {

using rtl::TBytes;

using TPicture = std::vector<std::vector<bool>>;  // rows of pixels, true for black

struct TBitWriter {
  TBytes Bytes;
  int64_t Bits = 0;
  void Put(const std::string& Code) {
    for (char c : Code) {
      if ((Bits & 7) == 0) Bytes.push_back(0);
      if (c == '1') Bytes.back() |= uint8_t(0x80 >> (Bits & 7));
      ++Bits;
    }
  }
  void Align() { Bits = (Bits + 7) & ~int64_t(7); }
};

inline const std::string EOL = "000000000001";

// The code of a run length in a table.
inline std::string CodeOf(const TCCITTCode* T, int32_t Run) {
  for (int32_t i = 0; i < CCITTCodeCount; ++i)
    if (T[i].Run == Run) return T[i].Bits;
  std::abort();  // every run up to 2560 has a code
}

inline void PutRun(TBitWriter& W, int32_t Run, bool Black) {
  const TCCITTCode* T = Black ? CCITTBlackCodes : CCITTWhiteCodes;
  while (Run >= 2560) {
    W.Put(CodeOf(T, 2560));
    Run -= 2560;
  }
  if (Run >= 64) {
    W.Put(CodeOf(T, Run / 64 * 64));
    Run %= 64;
  }
  W.Put(CodeOf(T, Run));
}

inline bool Pixel(const std::vector<bool>& Row, int32_t x) { return x >= 0 && x < int32_t(Row.size()) && Row[size_t(x)]; }

// The first changing element to the right of p (the imaginary pixel before the row is white).
inline int32_t NextChange(const std::vector<bool>& Row, int32_t p) {
  int32_t n = int32_t(Row.size());
  for (int32_t x = p + 1; x < n; ++x)
    if (Pixel(Row, x) != Pixel(Row, x - 1)) return x;
  return n;
}

inline void PutRow1D(TBitWriter& W, const std::vector<bool>& Row) {
  int32_t n = int32_t(Row.size()), a0 = 0;
  bool Black = false;
  while (a0 < n) {
    int32_t a1 = a0;
    while (a1 < n && Row[size_t(a1)] == Black) ++a1;
    PutRun(W, a1 - a0, Black);
    a0 = a1;
    Black = !Black;
  }
}

inline void PutRow2D(TBitWriter& W, const std::vector<bool>& Row, const std::vector<bool>& Ref) {
  int32_t n = int32_t(Row.size()), a0 = -1;
  bool Black = false;
  while (a0 < n) {
    int32_t a1 = NextChange(Row, a0);
    int32_t b1 = NextChange(Ref, a0);
    while (b1 < n && Pixel(Ref, b1) == Black) b1 = NextChange(Ref, b1);
    int32_t b2 = NextChange(Ref, b1);
    if (b2 < a1) {
      W.Put("0001");
      a0 = b2;
    } else if (std::abs(a1 - b1) <= 3) {
      static const char* V[] = {"0000010", "000010", "010", "1", "011", "000011", "0000011"};
      W.Put(V[a1 - b1 + 3]);
      a0 = a1;
      Black = !Black;
    } else {
      int32_t a2 = NextChange(Row, a1);
      W.Put("001");
      PutRun(W, a1 - std::max(a0, 0), Black);
      PutRun(W, a2 - a1, !Black);
      a0 = a2;
    }
  }
}

inline TBytes EncodeGroup4(const TPicture& P, bool ByteAlign = false) {
  TBitWriter W;
  std::vector<bool> Ref(P.empty() ? 0 : P[0].size(), false);
  for (const auto& Row : P) {
    PutRow2D(W, Row, Ref);
    if (ByteAlign) W.Align();
    Ref = Row;
  }
  W.Put(EOL + EOL);
  return W.Bytes;
}

// Group 3: K 0 one-dimensional rows; K > 0 with Is2D telling each row's coding. With EOLs
// (always in mixed data) each row is preceded by one, and six end the data.
inline TBytes EncodeGroup3(const TPicture& P, int32_t K, bool EOLs, const std::vector<bool>& Is2D = {},
                    bool ByteAlign = false) {
  TBitWriter W;
  std::vector<bool> Ref;
  for (size_t y = 0; y < P.size(); ++y) {
    if (EOLs) {
      // Fill so that the EOL ends on a byte boundary.
      if (ByteAlign)
        while ((W.Bits + 12) % 8 != 0) W.Put("0");
      W.Put(EOL);
    } else if (ByteAlign) {
      W.Align();
    }
    bool TwoD = K > 0 && y < Is2D.size() && Is2D[y];
    if (K > 0) W.Put(TwoD ? "0" : "1");
    if (TwoD)
      PutRow2D(W, P[y], Ref);
    else
      PutRow1D(W, P[y]);
    Ref = P[y];
  }
  if (EOLs)
    for (int i = 0; i < 6; ++i) W.Put(K > 0 ? EOL + "1" : EOL);
  return W.Bytes;
}

}  // namespace qv::faxtest
