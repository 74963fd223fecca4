// The JBIG2 decoder: the MQ decoder on the standard's test sequence, the probability table
// against rows of the standard, and segments made here by an MQ encoder and an integer and
// generic-region coder written in this file (generic regions of every template with nominal and
// moved adaptive pixels and typical prediction, symbol dictionaries with a text region, refined
// and aggregated symbols, refinement regions, striped pages), the segment header forms, the
// refused codings, and the corpus's JBIG2 images beside pdfimages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_filters.h"
#include "formats/pdf/pdf_jbig2.h"
#include "formats/pdf/pdf_jbig2_tables.h"
#include "office/office_exceptions.h"
#include "pdf_bilevel_corpus.h"

namespace qv {
namespace {

// ---- an MQ encoder ----

class TMQEncoder {
 public:
  TMQEncoder() {}
  void Encode(int D, uint8_t& Ctx) {
    const TJBIG2QeRow& R = JBIG2QeTable[Ctx & 0x7F];
    int MPS = Ctx >> 7;
    uint32_t Qe = R.Qe;
    A -= Qe;
    if (D == MPS) {
      if (A & 0x8000) {
        C += Qe;
        return;
      }
      if (A < Qe)
        A = Qe;
      else
        C += Qe;
      Ctx = uint8_t(MPS << 7 | R.NMPS);
    } else {
      if (A < Qe)
        C += Qe;
      else
        A = Qe;
      Ctx = uint8_t((R.Switch ? 1 - MPS : MPS) << 7 | R.NLPS);
    }
    do {
      A <<= 1;
      C <<= 1;
      if (--CT == 0) ByteOut();
    } while (!(A & 0x8000));
  }
  TBytes Finish() {
    uint32_t T = C + A;
    C |= 0xFFFF;
    if (C >= T) C -= 0x8000;
    C <<= CT;
    ByteOut();
    C <<= CT;
    ByteOut();
    if (B != 0xFF) Put(), B = 0xFF;
    Put();
    Out.push_back(0xAC);
    return TBytes(Out.begin() + 1, Out.end());  // the byte before the first is no output
  }

 private:
  void Put() { Out.push_back(uint8_t(B)); }
  void ByteOut() {
    if (B == 0xFF) {
      Put();
      B = C >> 20;
      C &= 0xFFFFF;
      CT = 7;
    } else if (C < 0x8000000) {
      Put();
      B = C >> 19;
      C &= 0x7FFFF;
      CT = 8;
    } else {
      ++B;
      if (B == 0xFF) {
        C &= 0x7FFFFFF;
        Put();
        B = C >> 20;
        C &= 0xFFFFF;
        CT = 7;
      } else {
        Put();
        B = C >> 19;
        C &= 0x7FFFF;
        CT = 8;
      }
    }
  }
  uint32_t A = 0x8000, C = 0, B = 0;
  int CT = 12;
  std::vector<uint8_t> Out;
};

// ---- coders of integers, symbol IDs and bitmaps over it ----

using TPicture = std::vector<std::vector<int>>;  // rows of 0 (white) and 1 (black)

struct TCoder {
  TMQEncoder E;
  std::vector<uint8_t> Generic = std::vector<uint8_t>(65536, 0), Refine = std::vector<uint8_t>(65536, 0);
  std::vector<std::vector<uint8_t>> Ints = std::vector<std::vector<uint8_t>>(13, std::vector<uint8_t>(512, 0));
  std::vector<uint8_t> IDs;
  int32_t IDBits = 0;

  void SetSymbols(int64_t Count) {
    IDBits = 0;
    while ((int64_t(1) << IDBits) < Count) ++IDBits;
    IDs.assign(size_t(1) << IDBits, 0);
  }
  // An integer, or the out-of-band value.
  void Int(TJDecoderContext Which, int64_t V, bool OOB = false) {
    auto& S = Ints[Which];
    uint32_t Prev = 1;
    auto Bit = [&](int D) {
      E.Encode(D, S[Prev]);
      Prev = Prev < 256 ? (Prev << 1 | uint32_t(D)) : (((Prev << 1 | uint32_t(D)) & 511) | 256);
    };
    int Sign = OOB || V < 0;
    uint64_t M = OOB ? 0 : uint64_t(V < 0 ? -V : V);
    Bit(Sign);
    static const struct {
      int Prefix, Bits;
      uint64_t Low;
    } Ranges[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
    for (const auto& R : Ranges) {
      if (R.Prefix < 5 && M >= R.Low + (uint64_t(1) << R.Bits)) continue;
      for (int i = 0; i < R.Prefix; ++i) Bit(1);
      if (R.Prefix < 5) Bit(0);
      for (int i = R.Bits - 1; i >= 0; --i) Bit(int((M - R.Low) >> i) & 1);
      return;
    }
  }
  void ID(uint32_t V) {
    uint32_t Prev = 1;
    for (int i = IDBits - 1; i >= 0; --i) {
      int D = (V >> i) & 1;
      E.Encode(D, IDs[Prev]);
      Prev = Prev << 1 | uint32_t(D);
    }
  }
};

int At(const TPicture& P, int32_t x, int32_t y) {
  if (y < 0 || y >= int32_t(P.size()) || x < 0 || x >= int32_t(P[0].size())) return 0;
  return P[size_t(y)][size_t(x)];
}

// The context pixels of the generic templates in the order of their bits, most significant
// first; AT gives the adaptive pixels A1.. in their order in the segment.
std::vector<std::pair<int, int>> TemplatePixels(int T, const std::vector<int>& AT) {
  auto A = [&](int i) { return std::make_pair(AT[size_t(2 * i)], AT[size_t(2 * i + 1)]); };
  switch (T) {
    case 0:
      return {A(3), {-1, -2}, {0, -2}, {1, -2}, A(2), A(1), {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, A(0),
              {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}};
    case 1:
      return {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, A(0),
              {-3, 0}, {-2, 0}, {-1, 0}};
    case 2:
      return {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, A(0), {-2, 0}, {-1, 0}};
    default:
      return {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, A(0), {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}};
  }
}

std::vector<int> NominalAT(int T) {
  if (T == 0) return {3, -1, -3, -1, 2, -2, -2, -2};
  return {T == 1 ? 3 : 2, -1};
}

void EncodeGeneric(TCoder& K, const TPicture& P, int T, const std::vector<int>& AT, bool TPGDON) {
  static const uint32_t SLTP[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  auto Pixels = TemplatePixels(T, AT);
  int LTP = 0;
  for (int32_t y = 0; y < int32_t(P.size()); ++y) {
    if (TPGDON) {
      bool Same = y > 0 ? P[size_t(y)] == P[size_t(y) - 1] : std::all_of(P[0].begin(), P[0].end(), [](int v) { return !v; });
      K.E.Encode(int(Same) ^ LTP, K.Generic[SLTP[T]]);
      LTP = Same;
      if (Same) continue;
    }
    for (int32_t x = 0; x < int32_t(P[0].size()); ++x) {
      uint32_t Ctx = 0;
      for (auto [dx, dy] : Pixels) Ctx = Ctx << 1 | uint32_t(At(P, x + dx, y + dy));
      K.E.Encode(P[size_t(y)][size_t(x)], K.Generic[Ctx]);
    }
  }
}

void EncodeRefine(TCoder& K, const TPicture& P, const TPicture& Ref, int DX, int DY, int T, const std::vector<int>& AT) {
  for (int32_t y = 0; y < int32_t(P.size()); ++y)
    for (int32_t x = 0; x < int32_t(P.empty() ? 0 : P[0].size()); ++x) {
      int rx = x - DX, ry = y - DY;
      uint32_t Ctx;
      if (T == 0)
        Ctx = uint32_t(At(Ref, rx + AT[2], ry + AT[3])) << 12 | uint32_t(At(Ref, rx, ry - 1)) << 11 |
              uint32_t(At(Ref, rx + 1, ry - 1)) << 10 | uint32_t(At(Ref, rx - 1, ry)) << 9 |
              uint32_t(At(Ref, rx, ry)) << 8 | uint32_t(At(Ref, rx + 1, ry)) << 7 | uint32_t(At(Ref, rx - 1, ry + 1)) << 6 |
              uint32_t(At(Ref, rx, ry + 1)) << 5 | uint32_t(At(Ref, rx + 1, ry + 1)) << 4 |
              uint32_t(At(P, x + AT[0], y + AT[1])) << 3 | uint32_t(At(P, x, y - 1)) << 2 |
              uint32_t(At(P, x + 1, y - 1)) << 1 | uint32_t(At(P, x - 1, y));
      else
        Ctx = uint32_t(At(Ref, rx, ry - 1)) << 9 | uint32_t(At(Ref, rx - 1, ry)) << 8 | uint32_t(At(Ref, rx, ry)) << 7 |
              uint32_t(At(Ref, rx + 1, ry)) << 6 | uint32_t(At(Ref, rx, ry + 1)) << 5 |
              uint32_t(At(Ref, rx + 1, ry + 1)) << 4 | uint32_t(At(P, x - 1, y - 1)) << 3 |
              uint32_t(At(P, x, y - 1)) << 2 | uint32_t(At(P, x + 1, y - 1)) << 1 | uint32_t(At(P, x - 1, y));
      K.E.Encode(P[size_t(y)][size_t(x)], K.Refine[Ctx]);
    }
}

// ---- segments ----

void Put32(TBytes& B, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) B.push_back(uint8_t(V >> s));
}
void Put16(TBytes& B, uint16_t V) {
  B.push_back(uint8_t(V >> 8));
  B.push_back(uint8_t(V));
}

TBytes Segment(uint32_t Number, uint8_t Type, const TBytes& Data, const std::vector<uint32_t>& Referred = {}) {
  TBytes B;
  Put32(B, Number);
  B.push_back(Type);
  B.push_back(uint8_t(Referred.size() << 5));
  for (uint32_t R : Referred) B.push_back(uint8_t(R));
  B.push_back(1);  // page 1
  Put32(B, uint32_t(Data.size()));
  B.insert(B.end(), Data.begin(), Data.end());
  return B;
}

TBytes PageInfo(uint32_t W, uint32_t H) {
  TBytes D;
  Put32(D, W);
  Put32(D, H);
  Put32(D, 0);
  Put32(D, 0);
  D.push_back(0);
  Put16(D, 0);
  return Segment(0, 48, D);
}

TBytes RegionInfo(uint32_t W, uint32_t H, uint32_t X, uint32_t Y, uint8_t Op = 0) {
  TBytes D;
  Put32(D, W);
  Put32(D, H);
  Put32(D, X);
  Put32(D, Y);
  D.push_back(Op);
  return D;
}

TBytes GenericRegion(uint32_t Number, const TPicture& P, uint32_t X, uint32_t Y, int T, const std::vector<int>& AT,
                     bool TPGDON, uint8_t Op = 0) {
  TBytes D = RegionInfo(uint32_t(P[0].size()), uint32_t(P.size()), X, Y, Op);
  D.push_back(uint8_t(T << 1 | (TPGDON ? 8 : 0)));
  for (int v : AT) D.push_back(uint8_t(int8_t(v)));
  TCoder K;
  EncodeGeneric(K, P, T, AT, TPGDON);
  TBytes Coded = K.E.Finish();
  D.insert(D.end(), Coded.begin(), Coded.end());
  return Segment(Number, 38, D);
}

TPicture RandomPicture(int32_t W, int32_t H, uint32_t Seed) {
  std::mt19937 R(Seed);
  TPicture P(size_t(H), std::vector<int>(size_t(W), 0));
  for (int32_t y = 0; y < H; ++y) {
    if (y > 0 && R() % 4 == 0) {
      P[size_t(y)] = P[size_t(y) - 1];
      continue;
    }
    for (int32_t x = 0; x < W; ++x) P[size_t(y)][size_t(x)] = R() % 5 == 0 || (x / 7 + y / 5) % 3 == 0;
  }
  return P;
}

// A page of W x H with pictures placed: the rows DecodeJBIG2 must give (padded to 4 bytes,
// inverted).
TBytes PageBytes(const TPicture& Page) {
  int32_t W = int32_t(Page[0].size());
  int32_t Stride = (W + 31) / 32 * 4;
  TBytes Out(size_t(Stride) * Page.size(), 0xFF);
  for (size_t y = 0; y < Page.size(); ++y)
    for (int32_t x = 0; x < W; ++x)
      if (Page[y][size_t(x)]) Out[y * size_t(Stride) + size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
  return Out;
}

void Paste(TPicture& Page, const TPicture& P, int32_t X, int32_t Y, int Op = 0) {
  for (size_t y = 0; y < P.size(); ++y)
    for (size_t x = 0; x < P[y].size(); ++x) {
      int64_t px = X + int64_t(x), py = Y + int64_t(y);
      if (px < 0 || py < 0 || py >= int64_t(Page.size()) || px >= int64_t(Page[0].size())) continue;
      int& d = Page[size_t(py)][size_t(px)];
      int s = P[y][x];
      d = Op == 0 ? d | s : Op == 1 ? d & s : Op == 2 ? d ^ s : Op == 3 ? !(d ^ s) : s;
    }
}

TBytes Cat(std::initializer_list<TBytes> Parts) {
  TBytes Out;
  for (const auto& P : Parts) Out.insert(Out.end(), P.begin(), P.end());
  return Out;
}

// ---- the tables and the MQ decoder ----

TEST(PDFJBIG2Tables, RowsOfTheStandard) {
  struct {
    int32_t Index;
    uint16_t Qe;
    uint8_t NMPS, NLPS, Switch;
  } Cases[] = {{0, 0x5601, 1, 1, 1}, {5, 0x0221, 38, 33, 0}, {6, 0x5601, 7, 6, 1}, {13, 0x1601, 29, 21, 0},
               {14, 0x5601, 15, 14, 1}, {29, 0x1101, 30, 27, 0}, {45, 0x0001, 45, 43, 0}, {46, 0x5601, 46, 46, 0}};
  for (const auto& C : Cases) {
    const TJBIG2QeRow& R = JBIG2QeTable[C.Index];
    EXPECT_EQ(R.Qe, C.Qe) << C.Index;
    EXPECT_EQ(R.NMPS, C.NMPS) << C.Index;
    EXPECT_EQ(R.NLPS, C.NLPS) << C.Index;
    EXPECT_EQ(R.Switch, C.Switch) << C.Index;
  }
  // Every state leads to states of the table, and only the three starting states switch.
  int Switches = 0;
  for (const auto& R : JBIG2QeTable) {
    EXPECT_LT(R.NMPS, JBIG2QeStateCount);
    EXPECT_LT(R.NLPS, JBIG2QeStateCount);
    Switches += R.Switch;
  }
  EXPECT_EQ(Switches, 3);
}

TEST(PDFJBIG2, MQDecoderOnTheStandardTestSequence) {
  const TBytes Plain = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
                        0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  const TBytes Coded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                        0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  TJBig2State S(Coded.data(), int64_t(Coded.size()));
  uint8_t Ctx = 0;
  TBytes Got(Plain.size(), 0);
  for (size_t i = 0; i < Plain.size() * 8; ++i) Got[i / 8] |= uint8_t(S.DecodeBit(Ctx) << (7 - i % 8));
  EXPECT_EQ(Got, Plain);
  // The encoder of these tests makes the same bytes.
  TMQEncoder E;
  Ctx = 0;
  for (size_t i = 0; i < Plain.size() * 8; ++i) E.Encode((Plain[i / 8] >> (7 - i % 8)) & 1, Ctx);
  EXPECT_EQ(E.Finish(), Coded);
}

// A run of MPS decisions taken at once leaves the registers as the decisions one by one do, and
// the decisions after it decode the same.
TEST(PDFJBIG2, RunOfMPSDecisionsTakenAtOnceEqualsThemOneByOne) {
  std::mt19937 R(7);
  TMQEncoder E;
  // A context trained far towards its MPS by long runs of it, with an LPS now and then.
  uint8_t EncCtx = 0;
  std::vector<int> Bits;
  for (int i = 0; i < 20000; ++i) Bits.push_back(R() % 300 == 0);
  for (int b : Bits) E.Encode(b, EncCtx);
  const TBytes Coded = E.Finish();
  TJBig2State One(Coded.data(), int64_t(Coded.size())), Runs(One);
  TJBig2State::TRegisters R1 = One.Registers(), R2 = Runs.Registers();
  uint8_t C1 = 0, C2 = 0;
  int Taken = 0;
  for (size_t i = 0; i < Bits.size();) {
    const int32_t Max = int32_t(std::min<size_t>(Bits.size() - i, 50));
    const int32_t K = TJBig2State::MPSRun(R2, C2, Max);
    ASSERT_LE(K, Max);
    if (K > 0) {
      for (int32_t k = 0; k < K; ++k) {
        const uint8_t Before = C1;
        const int D = One.DecodeBit(R1, C1);
        ASSERT_EQ(C1, Before) << "decision " << i + size_t(k);
        ASSERT_EQ(D, C1 >> 7);
        ASSERT_EQ(Bits[i + size_t(k)], D);
      }
      TJBig2State::TakeMPSRun(R2, C2, K);
      Taken += K;
      i += size_t(K);
    } else {
      ASSERT_EQ(One.DecodeBit(R1, C1), Bits[i]);
      ASSERT_EQ(Runs.DecodeBit(R2, C2), Bits[i]);
      ++i;
    }
    ASSERT_EQ(R1.A, R2.A);
    ASSERT_EQ(R1.C, R2.C);
    ASSERT_EQ(R1.CT, R2.CT);
    ASSERT_EQ(C1, C2);
  }
  // Most decisions of such data go in runs.
  EXPECT_GT(Taken, int(Bits.size()) / 2);
}

TEST(PDFJBIG2, IntegersAndOutOfBand) {
  TCoder K;
  const std::vector<int64_t> Values = {0, 1, -1, 3, 4, 19, 20, -83, 84, 339, 340, 4435, 4436, 100000, -2000000000};
  for (int64_t V : Values) K.Int(dw, V);
  K.Int(dw, 0, true);
  K.SetSymbols(37);
  K.ID(0);
  K.ID(36);
  TBytes Data = K.E.Finish();
  TJBIG2Decoder D(Data.data(), int64_t(Data.size()), 37);
  for (int64_t V : Values) {
    EXPECT_EQ(D.DecodeInt(dw), V);
    EXPECT_FALSE(D.OOB);
  }
  D.DecodeInt(dw);
  EXPECT_TRUE(D.OOB);
  EXPECT_EQ(D.SymCodeLen, 6);
  EXPECT_EQ(D.DecodeID(), 0u);
  EXPECT_EQ(D.DecodeID(), 36u);
}

// ---- generic regions ----

TEST(PDFJBIG2, WhitePageIsPaddedAndInverted) {
  TPicture White(5, std::vector<int>(13, 0));
  TBytes Data = Cat({PageInfo(13, 5), GenericRegion(1, White, 0, 0, 0, NominalAT(0), false)});
  int32_t W = 0, H = 0;
  EXPECT_EQ(DecodeJBIG2(Data, nullptr, &W, &H), TBytes(20, 0xFF));
  EXPECT_EQ(W, 13);
  EXPECT_EQ(H, 5);
}

TEST(PDFJBIG2, GenericRegionsOfEveryTemplate) {
  struct {
    int Template;
    bool Moved, TPGDON, OnRow;  // OnRow: the first adaptive pixel moved onto the current row
  } Cases[] = {{0, false, false, false}, {0, true, false, false}, {0, false, true, false}, {0, true, false, true},
               {1, false, false, false}, {1, true, true, false},  {1, false, false, true}, {2, false, false, false},
               {2, true, false, false},  {2, false, true, false}, {3, false, false, false}, {3, true, true, true}};
  for (const auto& C : Cases) {
    std::vector<int> AT = NominalAT(C.Template);
    if (C.Moved)
      for (size_t i = 0; i < AT.size(); i += 2) AT[i] -= 1 + int(i);
    if (C.OnRow) AT[0] = -5, AT[1] = 0;
    TPicture P = RandomPicture(45, 23, uint32_t(C.Template * 10 + C.Moved));
    TPicture Page(30, std::vector<int>(60, 0));
    Paste(Page, P, 9, 4);
    TBytes Data = Cat({PageInfo(60, 30), GenericRegion(1, P, 9, 4, C.Template, AT, C.TPGDON)});
    EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page))
        << "template " << C.Template << (C.Moved ? " moved" : "") << (C.TPGDON ? " tpgdon" : "")
        << (C.OnRow ? " on the row" : "");
  }
}

// Scanned text: long white stretches, black dots and strokes at every bit position of a byte,
// on rows of several hundred pixels, so that the white runs taken at once start and end
// everywhere, cross bytes, and end on pixels entering from the rows above.
TEST(PDFJBIG2, SparsePicturesOfEveryTemplateWithLongWhiteRuns) {
  for (int T = 0; T <= 3; ++T)
    for (bool TPGDON : {false, true}) {
      std::mt19937 R(uint32_t(T * 2 + TPGDON));
      const int32_t W = 611, H = 40;
      TPicture P(size_t(H), std::vector<int>(size_t(W), 0));
      for (int32_t y = 0; y < H; ++y) {
        if (y % 9 == 4) continue;  // white rows
        for (int32_t x = 0; x < W; ++x) P[size_t(y)][size_t(x)] = R() % 97 == 0;
        // A stroke whose ends move along the row.
        for (int32_t x = (y * 37) % 500; x < (y * 37) % 500 + 3 + y % 11; ++x) P[size_t(y)][size_t(x)] = 1;
      }
      P[size_t(H - 1)][size_t(W - 1)] = 1;  // the last pixel of the region
      TPicture Page(H, std::vector<int>(size_t(W), 0));
      Paste(Page, P, 0, 0);
      TBytes Data = Cat({PageInfo(uint32_t(W), uint32_t(H)), GenericRegion(1, P, 0, 0, T, NominalAT(T), TPGDON)});
      EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page)) << "template " << T << (TPGDON ? " tpgdon" : "");
    }
}

TEST(PDFJBIG2, CombinationOperatorsAndSegmentsAfterARegion) {
  TPicture A = RandomPicture(20, 10, 1), B = RandomPicture(20, 10, 2);
  // At 6 pixel by pixel, at 8 a byte at a time (the region's last byte in part).
  for (uint32_t X : {6, 8})
  for (uint8_t Op = 0; Op <= 4; ++Op) {
    TPicture Page(16, std::vector<int>(32, 0));
    Paste(Page, A, 0, 0);
    Paste(Page, B, int32_t(X), 3, Op);
    // The second region is found after the first one's data, the end of file stops reading.
    TBytes Data = Cat({PageInfo(32, 16), GenericRegion(1, A, 0, 0, 2, NominalAT(2), false),
                       GenericRegion(2, B, X, 3, 0, NominalAT(0), false, Op), Segment(3, 51, {}),
                       GenericRegion(4, RandomPicture(32, 16, 9), 0, 0, 0, NominalAT(0), false)});
    EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page)) << X << " " << int(Op);
  }
}

TEST(PDFJBIG2, LongFormReferredSegments) {
  TPicture P = RandomPicture(16, 8, 3);
  // Six referred-to segments in the long form: a count of 29 bits and a byte of retention bits.
  TBytes Header;
  Put32(Header, 7);
  Header.push_back(62);  // an extension segment, skipped
  Put32(Header, 0xE0000006u);
  Header.push_back(0);
  for (uint8_t R = 1; R <= 6; ++R) Header.push_back(R);
  Header.push_back(1);
  Put32(Header, 3);
  Header.insert(Header.end(), {9, 9, 9});
  TPicture Page(8, std::vector<int>(16, 0));
  Paste(Page, P, 0, 0);
  TBytes Data = Cat({PageInfo(16, 8), Header, GenericRegion(8, P, 0, 0, 0, NominalAT(0), false)});
  EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page));
}

TEST(PDFJBIG2, StripedPageGrowsByItsStripes) {
  TPicture A = RandomPicture(24, 6, 4), B = RandomPicture(24, 5, 5);
  TBytes Stripe;
  Put32(Stripe, 9);  // the first stripe ends at row 9
  TBytes Data = Cat({PageInfo(24, 0xFFFFFFFF), GenericRegion(1, A, 0, 0, 0, NominalAT(0), false),
                     Segment(2, 50, Stripe), GenericRegion(3, B, 0, 10, 0, NominalAT(0), false)});
  TPicture Page(15, std::vector<int>(24, 0));
  Paste(Page, A, 0, 0);
  Paste(Page, B, 0, 10);
  int32_t H = 0;
  EXPECT_EQ(DecodeJBIG2(Data, nullptr, nullptr, &H), PageBytes(Page));
  EXPECT_EQ(H, 15);
}

// ---- symbols and text ----

// A symbol dictionary of the pictures (one height class each, generic template 0), all exported.
TBytes SymbolDictionary(uint32_t Number, const std::vector<TPicture>& Symbols, const std::vector<uint32_t>& Referred = {},
                        int32_t InputCount = 0) {
  TBytes D;
  Put16(D, 0);
  for (int v : NominalAT(0)) D.push_back(uint8_t(int8_t(v)));
  Put32(D, uint32_t(InputCount + Symbols.size()));
  Put32(D, uint32_t(Symbols.size()));
  TCoder K;
  int64_t Height = 0;
  for (const auto& S : Symbols) {
    K.Int(dh, int64_t(S.size()) - Height);
    Height = int64_t(S.size());
    K.Int(dw, int64_t(S[0].size()));
    EncodeGeneric(K, S, 0, NominalAT(0), false);
    K.Int(dw, 0, true);
  }
  K.Int(ex, 0);  // none left out
  K.Int(ex, InputCount + int64_t(Symbols.size()));
  TBytes Coded = K.E.Finish();
  D.insert(D.end(), Coded.begin(), Coded.end());
  return Segment(Number, 0, D, Referred);
}

struct TInstance {
  uint32_t ID;
  int32_t S, T;  // left and top edge (top-left corner, one strip)
};

TBytes TextRegion(uint32_t Number, int32_t W, int32_t H, const std::vector<TPicture>& Symbols,
                  const std::vector<TInstance>& Instances, const std::vector<uint32_t>& Referred) {
  TBytes D = RegionInfo(uint32_t(W), uint32_t(H), 0, 0);
  Put16(D, uint16_t(1 << 4));  // REFCORNER top-left, one strip, OR
  Put32(D, uint32_t(Instances.size()));
  TCoder K;
  K.SetSymbols(int64_t(Symbols.size()));
  // One strip per instance: each strip starts with its T and first S.
  int64_t StripT = 0, FirstS = 0;
  K.Int(dt, 0);
  for (const auto& I : Instances) {
    K.Int(dt, I.T - StripT);
    StripT = I.T;
    K.Int(fs, I.S - FirstS);
    FirstS = I.S;
    K.ID(I.ID);
    K.Int(ds, 0, true);
  }
  TBytes Coded = K.E.Finish();
  D.insert(D.end(), Coded.begin(), Coded.end());
  return Segment(Number, 6, D, Referred);
}

TEST(PDFJBIG2, GlobalSymbolsWithATextRegion) {
  std::vector<TPicture> Symbols = {RandomPicture(7, 9, 11), RandomPicture(5, 9, 12), RandomPicture(12, 4, 13)};
  const std::vector<TInstance> Instances = {{0, 2, 1}, {1, 10, 1}, {2, 3, 14}, {0, 20, 8}, {2, -4, 18}};
  TBytes Globals = SymbolDictionary(1, Symbols);
  TBytes Data = Cat({PageInfo(40, 20), TextRegion(2, 40, 20, Symbols, Instances, {1})});
  TPicture Page(20, std::vector<int>(40, 0));
  for (const auto& I : Instances) Paste(Page, Symbols[I.ID], I.S, I.T);
  EXPECT_EQ(DecodeJBIG2(Data, &Globals), PageBytes(Page));
  // Without the globals the text region names symbols that are not there.
  EXPECT_THROW(DecodeJBIG2(Data, nullptr), EHtOfficeException);
}

TEST(PDFJBIG2, RefinedSymbolFromAnInputSymbol) {
  TPicture Base = RandomPicture(9, 8, 21);
  TPicture Changed = Base;
  Changed[2][3] ^= 1;
  Changed[5][7] ^= 1;
  // A second dictionary refines the first one's symbol (one instance per aggregate).
  TBytes D;
  Put16(D, uint16_t(2));  // SDREFAGG, template 0, refinement template 0
  for (int v : NominalAT(0)) D.push_back(uint8_t(int8_t(v)));
  const std::vector<int> RAT = {-1, -1, -1, -1};
  for (int v : RAT) D.push_back(uint8_t(int8_t(v)));
  Put32(D, 1);
  Put32(D, 1);
  TCoder K;
  K.SetSymbols(2);
  K.Int(dh, 8);
  K.Int(dw, 9);
  K.Int(ai, 1);
  K.ID(0);
  K.Int(rdx, 0);
  K.Int(rdy, 0);
  EncodeRefine(K, Changed, Base, 0, 0, 0, RAT);
  K.Int(dw, 0, true);
  K.Int(ex, 1);  // the input symbol not exported
  K.Int(ex, 1);
  TBytes Coded = K.E.Finish();
  D.insert(D.end(), Coded.begin(), Coded.end());
  TBytes Data = Cat({PageInfo(20, 10), SymbolDictionary(1, {Base}), Segment(2, 0, D, {1}),
                     TextRegion(3, 20, 10, {Changed}, {{0, 4, 1}}, {2})});
  TPicture Page(10, std::vector<int>(20, 0));
  Paste(Page, Changed, 4, 1);
  EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page));
}

TEST(PDFJBIG2, RefinementRegionRefinesThePage) {
  TPicture P = RandomPicture(20, 12, 31);
  TPicture Better = P;
  for (int k = 0; k < 6; ++k) Better[size_t(k * 2)][size_t(k * 3)] ^= 1;
  TBytes R = RegionInfo(20, 12, 0, 0, 4);  // REPLACE
  R.push_back(1);                           // template 1
  TCoder K;
  EncodeRefine(K, Better, P, 0, 0, 1, {});
  TBytes Coded = K.E.Finish();
  R.insert(R.end(), Coded.begin(), Coded.end());
  TBytes Data = Cat({PageInfo(20, 12), GenericRegion(1, P, 0, 0, 0, NominalAT(0), false), Segment(2, 42, R)});
  TPicture Page(12, std::vector<int>(20, 0));
  Paste(Page, Better, 0, 0);
  EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page));
  // An intermediate refinement changes nothing on the page.
  TPicture Unrefined(12, std::vector<int>(20, 0));
  Paste(Unrefined, P, 0, 0);
  Data = Cat({PageInfo(20, 12), GenericRegion(1, P, 0, 0, 0, NominalAT(0), false), Segment(2, 40, R)});
  EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Unrefined));
}

struct TPlaced {
  uint32_t ID;
  int32_t X, Y;  // the symbol's top-left corner in the region
};

struct TTextLayout {
  int Corner = 1;  // 0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right
  bool Transposed = false;
  int DSOffset = 0;
  int LogStrips = 0;
  bool Refine = false;  // every instance then says it is not refined
};

// The instances of a text region, one strip per group, coded as a text region places them:
// along S by the symbols' extent plus each gap, across T from the strip's base by the corner.
void EncodeInstances(TCoder& K, const std::vector<TPicture>& Symbols, const std::vector<std::vector<TPlaced>>& Groups,
                     const TTextLayout& L) {
  const int64_t Strips = int64_t(1) << L.LogStrips;
  const bool Right = L.Corner == 2 || L.Corner == 3, Bottom = L.Corner == 0 || L.Corner == 2;
  auto W = [&](const TPlaced& I) { return int64_t(Symbols[I.ID][0].size()); };
  auto H = [&](const TPlaced& I) { return int64_t(Symbols[I.ID].size()); };
  auto TOf = [&](const TPlaced& I) {
    return !L.Transposed ? (Bottom ? I.Y + H(I) - 1 : I.Y) : (Right ? I.X + W(I) - 1 : I.X);
  };
  auto SOf = [&](const TPlaced& I) { return int64_t(!L.Transposed ? I.X : I.Y); };
  auto Extent = [&](const TPlaced& I) { return !L.Transposed ? W(I) : H(I); };
  int64_t StripT = 0, FirstS = 0;
  K.Int(dt, 0);
  for (const auto& G : Groups) {
    int64_t T0 = TOf(G[0]);
    int64_t Base = (T0 >= 0 ? T0 / Strips : -((-T0 + Strips - 1) / Strips)) * Strips;
    K.Int(dt, (Base - StripT) / Strips);
    StripT = Base;
    int64_t Cur = 0;
    for (size_t i = 0; i < G.size(); ++i) {
      if (i == 0) {
        K.Int(fs, SOf(G[0]) - FirstS);
        FirstS = SOf(G[0]);
      } else {
        K.Int(ds, SOf(G[i]) - Cur - L.DSOffset);
      }
      if (Strips > 1) K.Int(it, TOf(G[i]) - Base);
      K.ID(G[i].ID);
      if (L.Refine) K.Int(ri, 0);
      Cur = SOf(G[i]) + Extent(G[i]) - 1;
    }
    K.Int(ds, 0, true);
  }
}

TEST(PDFJBIG2, TextRegionCornersStripsAndOffsets) {
  std::vector<TPicture> Symbols = {RandomPicture(6, 9, 51), RandomPicture(4, 3, 52), RandomPicture(11, 5, 53)};
  const TTextLayout Layouts[] = {
      {1, false, 0, 0}, {0, false, 2, 1}, {2, false, -3, 0}, {3, false, 5, 2},
      {1, true, 0, 0},  {0, true, -1, 2}, {2, true, 4, 1},  {3, true, 0, 0},
  };
  for (const auto& L : Layouts) {
    // Each instance as its S, its strip and its T within the strip (below the strip count); its
    // corner then says where its top-left corner lies.
    struct {
      uint32_t ID;
      int32_t S, Strip, DT;
    } Given[2][3] = {{{0, 1, 0, 0}, {1, 9, 0, 1}, {2, 16, 0, 3}}, {{2, 3, 3, 2}, {0, 20, 3, 0}, {1, 30, 3, 1}}};
    const int32_t Strips = 1 << L.LogStrips;
    const bool Right = L.Corner == 2 || L.Corner == 3, Bottom = L.Corner == 0 || L.Corner == 2;
    std::vector<std::vector<TPlaced>> Groups;
    for (const auto& G : Given) {
      Groups.emplace_back();
      for (const auto& I : G) {
        int32_t T = 4 * I.Strip + I.DT % Strips + (Bottom || Right ? 10 : 0);
        int32_t W = int32_t(Symbols[I.ID][0].size()), H = int32_t(Symbols[I.ID].size());
        if (!L.Transposed)
          Groups.back().push_back({I.ID, I.S, Bottom ? T - H + 1 : T});
        else
          Groups.back().push_back({I.ID, Right ? T - W + 1 : T, I.S});
      }
    }
    TCoder K;
    K.SetSymbols(3);
    EncodeInstances(K, Symbols, Groups, L);
    TBytes D = RegionInfo(40, 26, 0, 0);
    Put16(D, uint16_t(L.LogStrips << 2 | L.Corner << 4 | (L.Transposed ? 0x40 : 0) | (L.DSOffset & 0x1F) << 10));
    Put32(D, 6);
    TBytes Coded = K.E.Finish();
    D.insert(D.end(), Coded.begin(), Coded.end());
    TBytes Data = Cat({PageInfo(40, 26), SymbolDictionary(1, Symbols), Segment(2, 6, D, {1})});
    TPicture Page(26, std::vector<int>(40, 0));
    for (const auto& G : Groups)
      for (const auto& I : G) Paste(Page, Symbols[I.ID], I.X, I.Y);
    EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page))
        << "corner " << L.Corner << (L.Transposed ? " transposed" : "") << " offset " << L.DSOffset;
  }
}

TEST(PDFJBIG2, AggregatedSymbolOfSeveralInstances) {
  std::vector<TPicture> Parts = {RandomPicture(5, 7, 61), RandomPicture(6, 7, 62)};
  // A new symbol of 12 x 7 made of both parts side by side.
  const std::vector<std::vector<TPlaced>> Groups = {{{0, 0, 0}, {1, 6, 0}}};
  TPicture Word(7, std::vector<int>(12, 0));
  for (const auto& I : Groups[0]) Paste(Word, Parts[I.ID], I.X, I.Y);
  TBytes D;
  Put16(D, uint16_t(2 | 1 << 12));  // SDREFAGG, refinement template 1
  for (int v : NominalAT(0)) D.push_back(uint8_t(int8_t(v)));
  Put32(D, 1);
  Put32(D, 1);
  TCoder K;
  K.SetSymbols(3);
  K.Int(dh, 7);
  K.Int(dw, 12);
  K.Int(ai, 2);
  TTextLayout L;
  L.Refine = true;
  EncodeInstances(K, Parts, Groups, L);
  K.Int(dw, 0, true);
  K.Int(ex, 2);
  K.Int(ex, 1);
  TBytes Coded = K.E.Finish();
  D.insert(D.end(), Coded.begin(), Coded.end());
  TBytes Data = Cat({PageInfo(20, 10), SymbolDictionary(1, Parts), Segment(2, 0, D, {1}),
                     TextRegion(3, 20, 10, {Word}, {{0, 5, 2}}, {2})});
  TPicture Page(10, std::vector<int>(20, 0));
  Paste(Page, Word, 5, 2);
  EXPECT_EQ(DecodeJBIG2(Data, nullptr), PageBytes(Page));
}

// ---- refused and malformed data ----

TEST(PDFJBIG2, RefusedCodingsRaise) {
  TBytes Mmr = RegionInfo(8, 8, 0, 0);
  Mmr.push_back(1);
  TBytes HuffDict;
  Put16(HuffDict, 1);
  Put32(HuffDict, 1);
  Put32(HuffDict, 1);
  TBytes HuffText = RegionInfo(8, 8, 0, 0);
  Put16(HuffText, 1);
  Put16(HuffText, 0);
  Put32(HuffText, 1);
  TBytes ManyInstances = RegionInfo(8, 8, 0, 0);
  Put16(ManyInstances, 1 << 4);
  Put32(ManyInstances, 65);  // more instances than the region has pixels
  TBytes ManySymbols;
  Put16(ManySymbols, 0);
  for (int v : NominalAT(0)) ManySymbols.push_back(uint8_t(int8_t(v)));
  Put32(ManySymbols, 1);
  Put32(ManySymbols, 0xFFFFFFF0u);  // new symbols far beyond what the data could hold
  TBytes TooLarge = RegionInfo(1 << 20, 1 << 20, 0, 0);
  TooLarge.insert(TooLarge.end(), {0, 3, 0xFF, 0, 0, 0, 0, 0, 0});
  const std::pair<const char*, TBytes> Cases[] = {
      {"mmr", Cat({PageInfo(8, 8), Segment(1, 38, Mmr)})},
      {"huffman dictionary", Segment(1, 0, HuffDict)},
      {"huffman text", Cat({PageInfo(8, 8), Segment(1, 6, HuffText)})},
      {"halftone", Cat({PageInfo(8, 8), Segment(1, 22, RegionInfo(8, 8, 0, 0))})},
      {"pattern dictionary", Segment(1, 16, {0, 8, 8, 0, 0, 0, 1})},
      {"page beyond the budget", PageInfo(100000, 100000)},
      {"region beyond the budget", Cat({PageInfo(8, 8), Segment(1, 38, TooLarge)})},
      {"instances beyond the area", Cat({PageInfo(8, 8), Segment(1, 6, ManyInstances)})},
      {"symbols beyond the data", Segment(1, 0, ManySymbols)},
      {"referred count beyond the data", TBytes({0, 0, 0, 1, 38, 0xE0, 0, 0x10, 0, 1, 0, 0, 0, 0})},
  };
  for (const auto& [Name, Data] : Cases) {
    try {
      DecodeJBIG2(Data, nullptr);
      ADD_FAILURE() << Name << " decoded";
    } catch (const EHtOfficeException& E) {
      EXPECT_STREQ(E.what(), "Invalid JBIG2 image") << Name;
    }
  }
}

TEST(PDFJBIG2, InstancesPiledFarBeyondAnyTextAreRefused) {
  std::vector<TPicture> Symbols = {RandomPicture(40, 25, 71)};
  auto Region = [&](int32_t Count) {
    std::vector<std::vector<TPlaced>> Groups(1);
    for (int32_t i = 0; i < Count; ++i) Groups[0].push_back({0, 0, 0});
    TCoder K;
    K.SetSymbols(1);
    EncodeInstances(K, Symbols, Groups, TTextLayout());
    TBytes D = RegionInfo(40, 25, 0, 0);
    Put16(D, uint16_t(1 << 4));
    Put32(D, uint32_t(Count));
    TBytes Coded = K.E.Finish();
    D.insert(D.end(), Coded.begin(), Coded.end());
    return Cat({PageInfo(40, 25), SymbolDictionary(1, Symbols), Segment(2, 6, D, {1})});
  };
  TPicture Page(25, std::vector<int>(40, 0));
  Paste(Page, Symbols[0], 0, 0);
  // The same symbol a few times over is text; a thousand times over the whole region is not.
  EXPECT_EQ(DecodeJBIG2(Region(3), nullptr), PageBytes(Page));
  EXPECT_THROW(DecodeJBIG2(Region(1000), nullptr), EHtOfficeException);
}

TEST(PDFJBIG2, HeightClassesWithoutSymbolsAreBounded) {
  TPicture Sym = RandomPicture(6, 5, 81);
  auto Dictionary = [&](int Empty) {
    TBytes D;
    Put16(D, 0);
    for (int v : NominalAT(0)) D.push_back(uint8_t(int8_t(v)));
    Put32(D, 1);
    Put32(D, 1);
    TCoder K;
    for (int i = 0; i < Empty; ++i) {
      K.Int(dh, 0);
      K.Int(dw, 0, true);
    }
    K.Int(dh, 5);
    K.Int(dw, 6);
    EncodeGeneric(K, Sym, 0, NominalAT(0), false);
    K.Int(dw, 0, true);
    K.Int(ex, 0);
    K.Int(ex, 1);
    TBytes Coded = K.E.Finish();
    D.insert(D.end(), Coded.begin(), Coded.end());
    return Cat({PageInfo(10, 8), Segment(1, 0, D), TextRegion(2, 10, 8, {Sym}, {{0, 2, 1}}, {1})});
  };
  TPicture Page(8, std::vector<int>(10, 0));
  Paste(Page, Sym, 2, 1);
  // A few empty classes are read through; an endless run of them, which makes no progress, is not.
  EXPECT_EQ(DecodeJBIG2(Dictionary(10), nullptr), PageBytes(Page));
  EXPECT_THROW(DecodeJBIG2(Dictionary(40), nullptr), EHtOfficeException);
}

TEST(PDFJBIG2, RegionReadingFarPastItsDataEnds) {
  // A region larger than its data: bytes past the end read as 0xFF, but only so far.
  TBytes D = RegionInfo(4000, 4000, 0, 0);
  D.push_back(0);
  for (int v : NominalAT(0)) D.push_back(uint8_t(int8_t(v)));
  D.insert(D.end(), {0x12, 0x34});
  EXPECT_THROW(DecodeJBIG2(Cat({PageInfo(4000, 4000), Segment(1, 38, D)}), nullptr), EHtOfficeException);
}

TEST(PDFJBIG2, FilterGivesByteRowsOfTheImageSize) {
  TPicture P = RandomPicture(13, 3, 41);
  TBytes Data = Cat({PageInfo(13, 3), GenericRegion(1, P, 0, 0, 0, NominalAT(0), false)});
  // Rows of two bytes, 0 black; the image's larger size padded white, a smaller one cut.
  TBytes Rows = DecodeJBIG2Filter(Data, nullptr, 0, 0, 1 << 20);
  ASSERT_EQ(Rows.size(), 6u);
  TBytes Wide = DecodeJBIG2Filter(Data, nullptr, 20, 4, 1 << 20);
  ASSERT_EQ(Wide.size(), 12u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      int Black = y < 3 && x < 13 ? P[size_t(y)][size_t(x)] : 0;
      EXPECT_EQ((Wide[size_t(y * 3 + x / 8)] >> (7 - x % 8)) & 1, 1 - Black) << x << "," << y;
      if (y < 3 && x < 13) {
        EXPECT_EQ((Rows[size_t(y * 2 + x / 8)] >> (7 - x % 8)) & 1, 1 - Black);
      }
    }
  EXPECT_EQ(DecodeJBIG2Filter(Data, nullptr, 8, 2, 1 << 20), TBytes({Rows[0], Rows[2]}));
  // A page or region without width has no rows, however tall it says it is.
  EXPECT_TRUE(DecodeJBIG2Filter(PageInfo(0, 0x7FFFFFFF), nullptr, 0, 0, 1 << 20).empty());
  TBytes Thin = RegionInfo(0, 0x7FFFFFFF, 0, 0);
  Thin.push_back(8);  // typical prediction: a decision for every row
  for (int v : NominalAT(0)) Thin.push_back(uint8_t(int8_t(v)));
  EXPECT_EQ(DecodeJBIG2(Cat({PageInfo(8, 2), Segment(1, 38, Thin)}), nullptr), TBytes(8, 0xFF));
}

// ---- the corpus ----

// MMR-coded regions and halftones are refused: such an image has no rows, the file opens.
TEST(PDFJBIG2Corpus, ImagesEqualPdfimagesPixelForPixel) {
  CheckBilevelCorpus(u"JBIG2Decode", {"bitmap-mmr.pdf", "bitmap-halftone.pdf"});
}

}  // namespace
}  // namespace qv
