// The fax decoder against an encoder written here (Group 4, Group 3 one-dimensional and mixed,
// with and without EOLs and byte alignment), the code tables against rows of the standard,
// damaged data, the pixel budget and the corpus's fax images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_ccitt.h"
#include "formats/pdf/pdf_ccitt_tables.h"
#include "formats/pdf/pdf_filters.h"
#include "formats/pdf/pdf_objects.h"
#include "office/office_exceptions.h"
#include "ccitt_encoder.h"
#include "pdf_bilevel_corpus.h"

namespace qv {
namespace {

using namespace faxtest;

// Blocky random pictures: runs of both colours that shift from row to row, so every mode of
// two-dimensional coding occurs.
TPicture RandomPicture(int32_t Width, int32_t Height, uint32_t Seed) {
  std::mt19937 R(Seed);
  TPicture P(size_t(Height), std::vector<bool>(size_t(Width), false));
  for (int32_t y = 0; y < Height; ++y) {
    if (y > 0 && R() % 3 == 0) {
      P[size_t(y)] = P[size_t(y) - 1];
      for (int k = 0; k < 2; ++k) {
        int32_t x = int32_t(R() % uint32_t(Width));
        P[size_t(y)][size_t(x)] = !P[size_t(y)][size_t(x)];
      }
      continue;
    }
    bool Black = R() % 2;
    for (int32_t x = 0; x < Width;) {
      int32_t Run = 1 + int32_t(R() % (R() % 4 == 0 ? 200u : 9u));
      for (int32_t k = 0; k < Run && x < Width; ++k, ++x) P[size_t(y)][size_t(x)] = Black;
      Black = !Black;
    }
  }
  return P;
}

// The packed rows the decoder must give for a picture: 1 white, 0 black (inverted with BlackIs1).
TBytes Packed(const TPicture& P, bool BlackIs1 = false) {
  TBytes Out;
  for (const auto& Row : P) {
    size_t At = Out.size();
    Out.resize(At + (Row.size() + 7) / 8, 0);
    for (size_t x = 0; x < Row.size(); ++x)
      if (Row[x] == BlackIs1) Out[At + x / 8] |= uint8_t(0x80 >> (x % 8));
    // Padding bits are white.
    for (size_t x = Row.size(); x % 8 != 0; ++x)
      if (!BlackIs1) Out[At + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return Out;
}

std::unique_ptr<TPDFObject> Parms(const std::string& Text) {
  TBytes B(Text.begin(), Text.end());
  TPDFTokenizer Tk(B);
  Tk.NextToken();
  return TPDFObject::ReadObject(Tk, nullptr);
}

TBytes Decode(const std::string& ParmText, TBytes Data, bool* Failed = nullptr) {
  auto P = Parms(ParmText);
  TPDFCCITTFaxDecoder D(P.get());
  D.Decode(Data);
  if (Failed) *Failed = D.Failed();
  return Data;
}

// ---- tables ----

TEST(PDFCCITTTables, RowsOfTheStandard) {
  struct {
    const TCCITTCode* Table;
    int32_t Index;
    const char* Bits;
    int32_t Run;
  } Cases[] = {
      {CCITTWhiteCodes, 0, "00110101", 0},    {CCITTWhiteCodes, 2, "0111", 2},
      {CCITTWhiteCodes, 63, "00110100", 63},  {CCITTWhiteCodes, 64, "11011", 64},
      {CCITTWhiteCodes, 90, "010011011", 1728}, {CCITTBlackCodes, 0, "0000110111", 0},
      {CCITTBlackCodes, 2, "11", 2},          {CCITTBlackCodes, 19, "00001100111", 19},
      {CCITTBlackCodes, 64, "0000001111", 64}, {CCITTBlackCodes, 90, "0000001100101", 1728},
      {CCITTWhiteCodes, 91, "00000001000", 1792}, {CCITTBlackCodes, 103, "000000011111", 2560},
      {CCITTBlackCodes, 104, "000000000001", -1},
  };
  for (const auto& C : Cases) {
    EXPECT_STREQ(C.Table[C.Index].Bits, C.Bits) << C.Index;
    EXPECT_EQ(C.Table[C.Index].Run, C.Run) << C.Index;
  }
}

TEST(PDFCCITTTables, EachTableIsAPrefixCodeWithEveryRun) {
  for (const TCCITTCode* T : {CCITTWhiteCodes, CCITTBlackCodes}) {
    for (int32_t i = 0; i < CCITTCodeCount; ++i) {
      int32_t Want = i < 64 ? i : i < 91 ? (i - 63) * 64 : i < 104 ? 1792 + (i - 91) * 64 : -1;
      EXPECT_EQ(T[i].Run, Want) << i;
      for (int32_t j = 0; j < CCITTCodeCount; ++j) {
        if (i == j) continue;
        EXPECT_NE(std::string(T[j].Bits).rfind(T[i].Bits, 0), 0u) << T[i].Bits << " " << T[j].Bits;
      }
    }
    // The make-up and terminating codes leave room only for the end-of-line code's prefix.
    double Kraft = 0;
    for (int32_t i = 0; i < CCITTCodeCount; ++i) Kraft += std::ldexp(1.0, -int(std::strlen(T[i].Bits)));
    EXPECT_LE(Kraft, 1.0);
    EXPECT_GT(Kraft, 0.99);
  }
}

// ---- decoding ----

TEST(PDFCCITT, AllWhiteGroup4Row) {
  TBytes Data = {0x80};  // V0 against the white reference
  EXPECT_EQ(Decode("<< /K -1 /Columns 8 /Rows 1 >>", Data), TBytes({0xFF}));
  EXPECT_EQ(Decode("<< /K -1 /Columns 8 /Rows 1 /BlackIs1 true >>", Data), TBytes({0x00}));
  // Ten columns give rows of two bytes, the padding white.
  EXPECT_EQ(Decode("<< /K -1 /Columns 10 /Rows 2 >>", TBytes({0xC0})), TBytes({0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PDFCCITT, RoundTrips) {
  struct {
    const char* Name;
    int32_t K;
    bool EOLs, ByteAlign, BlackIs1, KnownRows;
    int32_t Width;
  } Cases[] = {
      {"g4", -1, false, false, false, true, 173},   {"g4-rows-unknown", -1, false, false, false, false, 64},
      {"g4-aligned", -1, false, true, false, true, 41}, {"g4-black-is-1", -1, false, false, true, true, 300},
      {"g3", 0, false, false, false, true, 97},     {"g3-eol", 0, true, false, false, false, 97},
      {"g3-eol-aligned", 0, true, true, false, true, 33}, {"g3-aligned", 0, false, true, true, true, 200},
      {"mixed", 4, true, false, false, true, 150},  {"mixed-aligned", 2, true, true, false, false, 77},
  };
  for (const auto& C : Cases) {
    for (uint32_t Seed = 1; Seed <= 3; ++Seed) {
      TPicture P = RandomPicture(C.Width, 37, Seed * 7 + uint32_t(C.K + 2));
      std::vector<bool> Is2D;
      std::mt19937 R(Seed);
      for (size_t y = 0; y < P.size(); ++y) Is2D.push_back(y > 0 && R() % 3 != 0);
      TBytes Data = C.K < 0 ? EncodeGroup4(P, C.ByteAlign) : EncodeGroup3(P, C.K, C.EOLs, Is2D, C.ByteAlign);
      std::string Text = "<< /K " + std::to_string(C.K) + " /Columns " + std::to_string(C.Width) +
                         (C.KnownRows ? " /Rows 37" : "") + (C.ByteAlign ? " /EncodedByteAlign true" : "") +
                         (C.BlackIs1 ? " /BlackIs1 true" : "") + (C.EOLs ? " /EndOfLine true" : "") + " >>";
      bool Failed = true;
      EXPECT_EQ(Decode(Text, Data, &Failed), Packed(P, C.BlackIs1)) << C.Name << " " << Seed;
      EXPECT_FALSE(Failed) << C.Name;
    }
  }
}

TEST(PDFCCITT, OneDimensionalEndsAtSixEOLsAndTakesEOLsBeforeRows) {
  TPicture P = RandomPicture(60, 9, 5);
  TBytes WithEOLs = EncodeGroup3(P, 0, true);
  // Whatever follows the return-to-control sequence is not read.
  TBytes Trailing = WithEOLs;
  Trailing.insert(Trailing.end(), {0x35, 0x99, 0x12, 0xF0});
  for (const TBytes& Data : {WithEOLs, Trailing, EncodeGroup3(P, 0, false)}) {
    bool Failed = true;
    EXPECT_EQ(Decode("<< /Columns 60 >>", Data, &Failed), Packed(P));
    EXPECT_FALSE(Failed);
  }
}

TEST(PDFCCITT, LongRunIsMakeUpCodesAndATerminatingCode) {
  TPicture P(2, std::vector<bool>(5300, false));
  for (int32_t x = 5220; x < 5300; ++x) P[0][size_t(x)] = true;
  TBitWriter W;
  PutRow1D(W, P[0]);
  std::string Want = CodeOf(CCITTWhiteCodes, 2560) + CodeOf(CCITTWhiteCodes, 2560) + CodeOf(CCITTWhiteCodes, 64) +
                     CodeOf(CCITTWhiteCodes, 36);
  std::string Got;
  for (int64_t i = 0; i < int64_t(Want.size()); ++i) Got += (W.Bytes[size_t(i / 8)] >> (7 - i % 8)) & 1 ? '1' : '0';
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(Decode("<< /Columns 5300 /Rows 2 >>", EncodeGroup3(P, 0, false)), Packed(P));
}

TEST(PDFCCITT, MixedModeTakesFewerTwoDimensionalRowsThanK) {
  // K 4 allows up to three two-dimensional rows after each one-dimensional one; fewer are valid.
  TPicture P = RandomPicture(90, 8, 11);
  std::vector<bool> Is2D = {false, true, false, false, true, true, true, false};
  bool Failed = true;
  EXPECT_EQ(Decode("<< /K 4 /Columns 90 >>", EncodeGroup3(P, 4, true, Is2D), &Failed), Packed(P));
  EXPECT_FALSE(Failed);
}

TEST(PDFCCITT, DamageKeepsTheRowsBeforeIt) {
  TPicture P = RandomPicture(80, 6, 21);
  P[3] = std::vector<bool>(80, false);
  P[3][40] = true;
  // Rows 0 to 2 coded, then a row whose vertical mode lands beyond the row.
  TBitWriter W;
  std::vector<bool> Ref(80, false);
  for (int y = 0; y < 3; ++y) {
    PutRow2D(W, P[size_t(y)], Ref);
    Ref = P[size_t(y)];
  }
  TBytes Good = W.Bytes;
  W.Put("001");
  PutRun(W, 79, false);
  PutRun(W, 5, true);  // past the 80 columns
  bool Failed = false;
  TBytes Got = Decode("<< /K -1 /Columns 80 /Rows 6 >>", W.Bytes, &Failed);
  EXPECT_TRUE(Failed);
  TPicture Want(P.begin(), P.begin() + 3);
  Want.resize(6, std::vector<bool>(80, false));
  EXPECT_EQ(Got, Packed(Want));
  // Unknown Rows: only the rows decoded before the fault.
  Got = Decode("<< /K -1 /Columns 80 >>", W.Bytes, &Failed);
  EXPECT_TRUE(Failed);
  EXPECT_EQ(Got, Packed(TPicture(P.begin(), P.begin() + 3)));
}

TEST(PDFCCITT, SizesAreCheckedAgainstThePixelBudget) {
  for (const char* Text : {"<< /K -1 /Columns 0 >>", "<< /K -1 /Columns -8 /Rows 2 >>",
                           "<< /K -1 /Columns 100000 /Rows 100000 >>"})
    EXPECT_THROW(Decode(Text, TBytes({0x80})), EHtOfficeException) << Text;
  // Without Rows the decoding stops at the budget.
  const int64_t Old = fmx::ImagePixelBudget();
  fmx::SetImagePixelBudget(64 * 10);
  TBytes AllWhite(100, 0xFF);  // 800 V0 codes: 800 white rows of 64 columns
  TBytes Got = Decode("<< /K -1 /Columns 64 >>", AllWhite);
  fmx::SetImagePixelBudget(Old);
  EXPECT_EQ(Got, TBytes(80, 0xFF));
}

TEST(PDFCCITT, ParametersFromDictionaryOrArray) {
  auto A = Parms("[null << /K -1 /Columns 16 /Rows 3 /BlackIs1 true /EncodedByteAlign true >>]");
  TPDFCCITTFaxDecoder D(A.get());
  EXPECT_EQ(D.K, -1);
  EXPECT_EQ(D.Columns, 16);
  EXPECT_EQ(D.Rows, 3);
  EXPECT_TRUE(D.BlackIs1);
  EXPECT_TRUE(D.EncodedByteAlign);
  TPDFCCITTFaxDecoder None(nullptr);
  EXPECT_EQ(None.K, 0);
  EXPECT_EQ(None.Columns, 1728);
  EXPECT_EQ(None.Rows, 0);
  EXPECT_FALSE(None.BlackIs1);
  EXPECT_TRUE(None.EndOfBlock);
}

TEST(PDFCCITT, FilterFitsTheRowsToTheImage) {
  TPicture P = RandomPicture(12, 4, 31);
  TBytes Data = EncodeGroup4(P);
  auto Parm = Parms("<< /K -1 /Columns 12 >>");
  // The image's own size: as decoded.
  EXPECT_EQ(DecodeCCITTFax(Data, Parm.get(), 12, 4, 1 << 20), Packed(P));
  // Wider and taller: padded white; narrower and shorter: cut.
  TPicture Wide(6, std::vector<bool>(20, false)), Narrow(2, std::vector<bool>(5, false));
  for (size_t y = 0; y < 4; ++y)
    for (size_t x = 0; x < 12; ++x) {
      Wide[y][x] = P[y][x];
      if (y < 2 && x < 5) Narrow[y][x] = P[y][x];
    }
  EXPECT_EQ(DecodeCCITTFax(Data, Parm.get(), 20, 6, 1 << 20), Packed(Wide));
  EXPECT_EQ(DecodeCCITTFax(Data, Parm.get(), 5, 2, 1 << 20), Packed(Narrow));
  // Without a size: the rows of Columns pixels; an image beyond the budget raises.
  EXPECT_EQ(DecodeCCITTFax(Data, Parm.get(), 0, 0, 1 << 20), Packed(P));
  EXPECT_THROW(DecodeCCITTFax(Data, Parm.get(), 1 << 20, 1 << 20, int64_t(1) << 40), EHtOfficeException);
}

TEST(PDFCCITTCorpus, ImagesEqualPdfimagesPixelForPixel) {
  CheckBilevelCorpus(u"CCITTFaxDecode", {});
}

}  // namespace
}  // namespace qv
