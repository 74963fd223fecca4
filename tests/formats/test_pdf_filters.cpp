// The stream decoders: ASCII85, ASCIIHex, RunLength, LZW (against an encoder written here),
// Flate (against zlib), the PNG predictors (against the PNG row filters written here) and the
// TIFF predictor, each with its output bound.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "formats/pdf/pdf_filters.h"
#include "foundation/zip_stream.h"
#include "rtl/exceptions.h"

namespace qv {
namespace {

TBytes B(const std::string& s) { return TBytes(s.begin(), s.end()); }

TBytes RandomBytes(size_t n, uint32_t Seed, int Alphabet = 256) {
  std::mt19937 R(Seed);
  TBytes Out(n);
  for (auto& b : Out) b = uint8_t(R() % uint32_t(Alphabet));
  return Out;
}

constexpr int64_t NoLimit = PDFStreamOutputLimit;

// ---- ASCII85 ----

std::string EncodeASCII85(const TBytes& In) {
  std::string S;
  for (size_t i = 0; i < In.size(); i += 4) {
    size_t n = std::min<size_t>(4, In.size() - i);
    uint32_t V = 0;
    for (size_t k = 0; k < 4; ++k) V = V << 8 | (k < n ? In[i + k] : 0);
    if (n == 4 && V == 0) {
      S += 'z';
      continue;
    }
    char G[5];
    for (int k = 4; k >= 0; --k) {
      G[k] = char('!' + V % 85);
      V /= 85;
    }
    S.append(G, n + 1);
  }
  return S + "~>";
}

TEST(PdfASCII85, DecodesWhatWasEncoded) {
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u}) {
    TBytes In = RandomBytes(n, uint32_t(n));
    if (n > 8) std::fill(In.begin() + 4, In.begin() + 8, 0);  // a "z" group
    EXPECT_EQ(DecodeASCII85(B(EncodeASCII85(In)), NoLimit), In) << n;
  }
}

TEST(PdfASCII85, Cases) {
  struct Case {
    std::string In, Out;
  } Cases[] = {
      {"87cURDZ~>", "Hello"},
      {"87cURDZ", "Hello"},                     // no end marker
      {"87c UR\tD\fZ~>", "Hello"},               // white space inside is skipped
      {"87cU\r\nRD\nZ~>", "Hello"},              // so are line breaks
      {std::string("87cU\0RDZ~>", 10), "Hello"},  // and NUL
      {"87cU~RDZ", "Hel"},                       // the end marker ends the data
      {"87cUvRDZ", "Hel"},                       // so does any byte outside the alphabet
      {"z~>", std::string(4, '\0')},
      {"!!~>", std::string(1, '\0')},
      {"!~>", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(DecodeASCII85(B(C.In), NoLimit), B(C.Out)) << C.In;
}

TEST(PdfASCII85, OutputStaysWithinTheLimit) {
  TBytes Out = DecodeASCII85(B(std::string(1000, 'z')), 10);
  EXPECT_EQ(Out, TBytes(10, 0));
}

// ---- ASCIIHex ----

TEST(PdfASCIIHex, Cases) {
  struct Case {
    std::string In, Out;
  } Cases[] = {
      {"48656C6C6F>", "Hello"}, {"48 65\r\n6c\t6C6F>", "Hello"}, {"414>", "\x41\x40"},
      {"41 4>", "\x41\x40"},    {">", ""},                       {"4142>4344", "AB"},
      {"4142", "AB"},           {"41x42", "A"},
  };
  for (const auto& C : Cases) EXPECT_EQ(DecodeASCIIHex(B(C.In), NoLimit), B(C.Out)) << C.In;
  EXPECT_EQ(DecodeASCIIHex(B("414243"), 2), B("AB"));
}

// ---- RunLength ----

TEST(PdfRunLength, Cases) {
  struct Case {
    TBytes In;
    std::string Out;
  } Cases[] = {
      {{2, 97, 98, 99, 254, 120, 128}, "abcxxx"},
      {{2, 97, 98, 99, 254, 120}, "abcxxx"},      // no end marker
      {{2, 97, 98, 99, 128, 0, 65}, "abc"},       // the end marker ends the data
      {{5, 97, 98}, "ab"},                        // a literal run cut by the end
      {{129}, ""},                                // a repeat without its byte
      {{129, 65}, std::string(128, 'A')},
  };
  for (const auto& C : Cases) EXPECT_EQ(DecodeRunLength(C.In, NoLimit), B(C.Out));
  EXPECT_EQ(DecodeRunLength({129, 65, 1, 66, 67}, 100), B(std::string(100, 'A')));
}

// ---- LZW ----

// Packs codes, each with its width, most significant bit first.
TBytes PackCodes(const std::vector<std::pair<int, int>>& Codes) {
  TBytes Out;
  uint64_t Acc = 0;
  int Bits = 0;
  for (auto [Code, Width] : Codes) {
    Acc = Acc << Width | uint64_t(Code);
    Bits += Width;
    while (Bits >= 8) {
      Out.push_back(uint8_t(Acc >> (Bits - 8)));
      Bits -= 8;
    }
  }
  if (Bits) Out.push_back(uint8_t(Acc << (8 - Bits)));
  return Out;
}

// An LZW encoder: codes widen as the decoder's table grows (one entry early for EarlyChange 1);
// when the table is full it either clears it or keeps it frozen.
TBytes EncodeLZW(const TBytes& In, int EarlyChange, bool ClearWhenFull) {
  std::vector<std::pair<int, int>> Codes;
  std::map<std::string, int> Dict;
  int Next = 258, Since = 0;  // codes emitted since the last clear
  auto Width = [&] {
    int DecoderNext = std::min(4096, 258 + std::max(0, Since - 1));
    int W = 9;
    while (W < 12 && DecoderNext + EarlyChange >= (1 << W)) ++W;
    return W;
  };
  auto Emit = [&](int Code) {
    Codes.emplace_back(Code, Width());
    ++Since;
  };
  auto CodeOf = [&](const std::string& S) { return S.size() == 1 ? int(uint8_t(S[0])) : Dict[S]; };
  Emit(256);
  Since = 0;
  std::string W;
  for (uint8_t c : In) {
    std::string WC = W + char(c);
    if (W.empty() || WC.size() == 1 || Dict.count(WC)) {
      W = WC;
      continue;
    }
    Emit(CodeOf(W));
    if (Next < 4096) Dict[WC] = Next++;
    if (Next == 4096 && ClearWhenFull) {
      Emit(256);
      Since = 0;
      Dict.clear();
      Next = 258;
    }
    W = std::string(1, char(c));
  }
  if (!W.empty()) Emit(CodeOf(W));
  Emit(257);
  return PackCodes(Codes);
}

TBytes DecodeLZW(const TBytes& In, int EarlyChange = 1, int64_t Limit = NoLimit) {
  TBytes Out;
  TLZWDecoder(EarlyChange).Decode(In, Out, Limit);
  return Out;
}

TEST(PdfLZW, DecodesWhatWasEncoded) {
  // A small alphabet makes long strings; 60000 bytes fill the table more than once.
  for (int Alphabet : {3, 40, 256})
    for (int Early : {0, 1})
      for (bool Clear : {true, false}) {
        TBytes In = RandomBytes(60000, uint32_t(Alphabet * 4 + Early * 2 + Clear), Alphabet);
        EXPECT_EQ(DecodeLZW(EncodeLZW(In, Early, Clear), Early), In)
            << "alphabet " << Alphabet << " early " << Early << " clear " << Clear;
      }
}

TEST(PdfLZW, CodeEqualToTheNextFreeOneAndNoEndCode) {
  EXPECT_EQ(DecodeLZW(PackCodes({{256, 9}, {65, 9}, {258, 9}})), B("AAA"));
  EXPECT_EQ(DecodeLZW(PackCodes({{65, 9}, {66, 9}, {257, 9}, {67, 9}})), B("AB"));
}

TEST(PdfLZW, CodesWidenAt511ForEarlyChange1And512ForEarlyChange0) {
  // After a clear, the n-th literal makes the next free code 258 + n - 1.
  for (int Early : {1, 0}) {
    int NineBitLiterals = Early ? 254 : 255;  // the one that makes the next free code 511 or 512
    std::vector<std::pair<int, int>> Codes{{256, 9}};
    std::string Expected;
    for (int i = 0; i < NineBitLiterals; ++i) {
      Codes.emplace_back('a' + i % 26, 9);
      Expected += char('a' + i % 26);
    }
    Codes.emplace_back('Z', 10);
    Codes.emplace_back(257, 10);
    Expected += 'Z';
    EXPECT_EQ(DecodeLZW(PackCodes(Codes), Early), B(Expected)) << Early;
  }
}

TEST(PdfLZW, OutputStaysWithinTheLimit) {
  TBytes In = RandomBytes(5000, 7, 2);
  TBytes Full = DecodeLZW(EncodeLZW(In, 1, true));
  TBytes Cut = DecodeLZW(EncodeLZW(In, 1, true), 1, 1000);
  ASSERT_EQ(Cut.size(), 1000u);
  EXPECT_TRUE(std::equal(Cut.begin(), Cut.end(), Full.begin()));
}

// ---- Flate ----

TEST(PdfFlate, InflatesAndBoundsItsOutput) {
  TBytes In = RandomBytes(300000, 3, 4), Z;
  THtZIP::ZCompress(In, Z, false);
  EXPECT_EQ(DecodeFlate(Z, NoLimit), In);
  // A wrong size hint changes nothing.
  EXPECT_EQ(DecodeFlate(Z, NoLimit, int64_t(1) << 40), In);
  TBytes Cut = DecodeFlate(Z, 1000);
  EXPECT_EQ(Cut, TBytes(In.begin(), In.begin() + 1000));
  // Truncated data gives what it holds.
  TBytes Short(Z.begin(), Z.begin() + std::ptrdiff_t(Z.size() / 2));
  TBytes Half = DecodeFlate(Short, NoLimit);
  EXPECT_GT(Half.size(), 0u);
  EXPECT_LT(Half.size(), In.size());
  EXPECT_TRUE(std::equal(Half.begin(), Half.end(), In.begin()));
  TBytes Bad = Z;
  Bad[0] = 0x12;  // no zlib header
  EXPECT_THROW(DecodeFlate(Bad, NoLimit), rtl::EZDecompressionError);
}

// ---- predictors ----

// The PNG row filter of one type, as an encoder writes it (each row prefixed by its type).
TBytes PNGFilter(const TBytes& Raw, size_t RowLength, size_t Bpp, const std::vector<uint8_t>& Types) {
  TBytes Out;
  size_t Rows = Raw.size() / RowLength;
  for (size_t r = 0; r < Rows; ++r) {
    uint8_t T = Types[r % Types.size()];
    Out.push_back(T);
    for (size_t k = 0; k < RowLength; ++k) {
      auto At = [&](size_t Row, size_t Col) { return int(Raw[Row * RowLength + Col]); };
      int x = At(r, k), a = k >= Bpp ? At(r, k - Bpp) : 0, b = r ? At(r - 1, k) : 0;
      int c = r && k >= Bpp ? At(r - 1, k - Bpp) : 0, Pred = 0;
      if (T == 1) Pred = a;
      if (T == 2) Pred = b;
      if (T == 3) Pred = (a + b) / 2;
      if (T == 4) {
        int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        Pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      Out.push_back(uint8_t(x - Pred));
    }
  }
  return Out;
}

TEST(PdfPredictor, PNGRowsDecodeToWhatWasFiltered) {
  struct Case {
    int Colors, Bpc, Columns;
  } Cases[] = {{3, 8, 2}, {1, 8, 7}, {4, 8, 5}, {1, 16, 6}, {3, 16, 3}, {1, 4, 9}, {2, 2, 5}, {1, 1, 13}};
  for (const auto& C : Cases) {
    size_t RowLength = (size_t(C.Colors) * C.Columns * C.Bpc + 7) / 8;
    size_t Bpp = std::max(1, C.Colors * C.Bpc / 8);
    TBytes Raw = RandomBytes(RowLength * 12, uint32_t(RowLength));
    TBytes Filtered = PNGFilter(Raw, RowLength, Bpp, {0, 1, 2, 3, 4, 4, 3, 2, 1});
    EXPECT_EQ(TPDFPredictor::Decode(Filtered, 12, C.Colors, C.Columns, C.Bpc, NoLimit), Raw)
        << C.Colors << " " << C.Bpc << " " << C.Columns;
  }
}

TEST(PdfPredictor, PNGRowOfTypeNoneAndUnknownTypes) {
  // Colors 3, Columns 2: rows of 7 bytes become rows of 6.
  TBytes In{0, 1, 2, 3, 4, 5, 6, 9, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(TPDFPredictor::Decode(In, 15, 3, 2, 8, NoLimit), (TBytes{1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7}));
  // A last row cut short keeps its decoded bytes, the rest stays zero.
  EXPECT_EQ(TPDFPredictor::Decode({1, 5, 1, 1, 1}, 10, 1, 2, 8, NoLimit), (TBytes{5, 6, 1, 0}));
}

TEST(PdfPredictor, LeavesDataItCannotDecodeAsItIs) {
  TBytes In{2, 1, 2, 3, 4, 5, 6};
  struct Case {
    int Predictor, Colors, Columns, Bpc;
  } Cases[] = {{1, 1, 1, 8}, {12, 1, 3, 3}, {12, 1, 3, 0}, {12, 1, 3, 12}, {12, 0, 3, 8},
               {12, 1, 0, 8}, {12, 1, 2147483647, 8}, {2, 2147483647, 2147483647, 16}};
  for (const auto& C : Cases)
    EXPECT_EQ(TPDFPredictor::Decode(In, C.Predictor, C.Colors, C.Columns, C.Bpc, NoLimit), In)
        << C.Predictor << " " << C.Colors << " " << C.Columns << " " << C.Bpc;
}

TEST(PdfPredictor, TIFF) {
  struct Case {
    int Colors, Bpc, Columns;
    TBytes In, Out;
  } Cases[] = {
      {1, 8, 3, {1, 1, 1}, {1, 2, 3}},
      {1, 8, 3, {1, 1, 1, 5, 1, 1, 9}, {1, 2, 3, 5, 6, 7}},  // rows independent, partial row dropped
      {3, 8, 2, {1, 2, 3, 1, 1, 1}, {1, 2, 3, 2, 3, 4}},
      {1, 16, 2, {0x00, 0xFF, 0x00, 0x01}, {0x00, 0xFF, 0x01, 0x00}},  // big-endian samples
      {1, 4, 2, {0x1F}, {0x10}},                                       // 1 + 15 wraps to 0
      {1, 1, 8, {0xFF}, {0xAA}},
  };
  for (const auto& C : Cases) EXPECT_EQ(TPDFPredictor::Decode(C.In, 2, C.Colors, C.Columns, C.Bpc, NoLimit), C.Out);
}

TEST(PdfPredictor, OutputStaysWithinTheLimit) {
  TBytes In(1100, 0);
  EXPECT_EQ(TPDFPredictor::Decode(In, 12, 1, 10, 8, 100).size(), 100u);
  EXPECT_EQ(TPDFPredictor::Decode(In, 2, 1, 10, 8, 100).size(), 100u);
}

}  // namespace
}  // namespace qv
