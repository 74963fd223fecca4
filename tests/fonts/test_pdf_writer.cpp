// The PDF token writer, byte for byte: header, numbers, names, strings, colours, path
// operators, cross-reference runs and the trailer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fonts/pdf_writer.h"

using namespace qv;

namespace {

// Runs the given calls on a fresh writer over a memory stream and returns every byte written. Each
// call has its own writer, so no cross-reference entry carries over, and the iterator pair keeps
// zero bytes that a C string would end at.
std::string Out(const std::function<void(THtPDFWriter&)>& F) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  F(W);
  TBytes B = S.Bytes();
  return std::string(B.begin(), B.end());
}

TEST(PDFWriter, HeaderIsTheSixteenBytes) {
  std::string H = Out([](THtPDFWriter& W) { W.WriteHeader(); });
  // Nine bytes up to the first CR, then a comment line of "%", four bytes above 127 and CR LF: 9 +
  // 5 + 2 = 16. The high bytes mark the file as binary for tools that guess.
  EXPECT_EQ(H, std::string("%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n"));
}

TEST(PDFWriter, Integers) {
  struct Case {
    // 64 bits wide, so that the case of ten thousand million is not cut before it reaches the
    // writer.
    int64_t V;
    const char* Want;
  } Cases[] = {{-42, "-42 "}, {0, "0 "}, {2147483647, "2147483647 "}, {-2147483647 - 1, "-2147483648 "},
               {10000000000LL, "10000000000 "}};
  for (const Case& C : Cases) EXPECT_EQ(Out([&](THtPDFWriter& W) { W.Int(C.V); }), C.Want) << C.V;
}

TEST(PDFWriter, PaddedIntegers) {
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.PaddedInt(7, 10); }), "0000000007 ");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.PaddedInt(65535, 5); }), "65535 ");
  // The width is exact, not a minimum: a longer number loses its leading digits. A minus sign
  // comes on top of the width, so -12 in four digits takes five characters.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.PaddedInt(123456, 5); }), "23456 ");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.PaddedInt(-12, 4); }), "-0012 ");
}

TEST(PDFWriter, RealsAreTruncatedToFiveDecimals) {
  const double Inf = std::numeric_limits<double>::infinity();
  // Truncation shows where the stored double lies just below its decimal: 2.675 gives 2.67499. The
  // sign follows a comparison with zero, so -0.0 has none while -0.000001 keeps it as "-0".
  // Clamping drops the fraction, but 2147483647.5 still has an integer part in range and keeps its
  // own.
  struct Case {
    double V;
    const char* Want;
  } Cases[] = {{0.1, "0.1 "},          {0.00001, "0.00001 "},   {-1.5, "-1.5 "},       {-0.0, "0 "},
               {2.675, "2.67499 "},    {1.999999, "1.99999 "},  {123.456, "123.456 "}, {10, "10 "},
               {0.000001, "0 "},       {-0.000001, "-0 "},      {842.25, "842.25 "},   {0.75, "0.75 "},
               // Not finite or beyond the integer range: never "nan" or "inf", never wrapped digits.
               {std::nan(""), "0 "},   {Inf, "2147483647 "},    {-Inf, "-2147483647 "},
               {1e300, "2147483647 "}, {-3e10, "-2147483647 "}, {2147483647.5, "2147483647.5 "}};
  for (const Case& C : Cases) EXPECT_EQ(Out([&](THtPDFWriter& W) { W.Float(C.V); }), C.Want) << C.V;
}

TEST(PDFWriter, BooleansAndColours) {
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Bool(true).Bool(false); }), "true false ");
  // The top byte, alpha, is not written. Each other byte is divided by 255 and truncated: 0x80 is
  // 128 / 255 = 0.501960..., shown as 0.50196.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Color(0xFF804020); }), "0.50196 0.25098 0.12549 ");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Color(0x00FFFFFF).Color(0xFF000000); }), "1 1 1 0 0 0 ");
}

// The decimals are the fraction times 100000 in extended precision, truncated, for every value:
// around each step of a hundred-thousandth (where a double product would round across it), for
// values that come from floats, and for large coordinates.
TEST(PDFWriter, RealsTruncateAsInExtendedPrecision) {
  auto want = [](double V) {
    const long double A = std::fabs(static_cast<long double>(V));
    const long double I = std::trunc(A);
    // The cap keeps a product that rounds up to 100000 from needing a sixth digit.
    uint64_t F = std::min<uint64_t>(uint64_t((A - I) * 100000.0L), 99999);
    int n = 5;
    while (F != 0 && F % 10 == 0) F /= 10, --n;
    std::string s = (V < 0 ? "-" : "") + std::to_string(uint64_t(I));
    if (F != 0) {
      // n is the count of decimals left once trailing zeros are stripped, so the gap up to n is
      // filled with leading zeros: 0.05 gives F = 5000, then 5 with n = 2, written "05".
      std::string d = std::to_string(F);
      s += "." + std::string(size_t(n) - d.size(), '0') + d;
    }
    return s + " ";
  };
  std::vector<double> values;
  // A step of 7 shares no factor with 10, so the last decimal runs through all ten digits. Each
  // value is joined by its nearest doubles below and above, where truncation and rounding part.
  for (int64_t k = 0; k <= 400000; k += 7) {
    const double v = double(k) / 100000.0;
    values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, 10.0), -v, double(float(v)),
                                 v + 842.0, std::nextafter(v + 65536.0, 0.0)});
  }
  // Growing by a constant factor samples small and large magnitudes equally densely.
  for (float f = 0.001f; f < 2000.0f; f *= 1.0173f) values.insert(values.end(), {f, -f, f * 0.75f});
  size_t bad = 0;
  for (double v : values) {
    const std::string got = Out([&](THtPDFWriter& W) { W.Float(v); });
    // Every mismatch is counted but only the first five are printed, in hexadecimal so that the
    // exact double can be reproduced.
    if (got != want(v) && ++bad <= 5) ADD_FAILURE() << std::hexfloat << v << ": " << got << " want " << want(v);
  }
  EXPECT_EQ(bad, 0u) << values.size() << " values";
}

TEST(PDFWriter, HexStrings) {
  // Text gives four digits per UTF-16 unit, high byte first. Unlike numbers, a hex string has no
  // space after it.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.HexString(String(u"AB")); }), "<00410042>");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.HexString(TBytes{0x0F, 0xA0}); }), "<0FA0>");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.HexString(std::vector<uint16_t>{0x1234, 0xFFFF}); }), "<1234FFFF>");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.HexString(TBytes{}); }), "<>");
}

TEST(PDFWriter, LongHexStringsAreWrittenWhole) {
  // Far more than one buffer holds; every digit comes out once, in order, also where a piece ends.
  std::vector<uint16_t> G(40000);
  // Each unit holds its own index, so a lost or repeated digit shows at every later position
  // checked.
  for (size_t i = 0; i < G.size(); ++i) G[i] = uint16_t(i);
  std::string S = Out([&](THtPDFWriter& W) { W.HexString(G); });
  ASSERT_EQ(S.size(), G.size() * 4 + 2);
  EXPECT_EQ(S.front(), '<');
  EXPECT_EQ(S.back(), '>');
  for (size_t i : {size_t(0), size_t(254), size_t(255), size_t(256), size_t(16383), size_t(16384), size_t(39999)}) {
    char Want[8];
    std::snprintf(Want, sizeof Want, "%04X", unsigned(i));
    EXPECT_EQ(S.substr(1 + 4 * i, 4), Want) << i;
  }
}

TEST(PDFWriter, LiteralStringsEscapeParenthesesBackslashCRAndLF) {
  // CR and LF must be escaped because a PDF reader takes a raw CR in a literal string as LF.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.LiteralString(String(u"a(b)\\c\r\n")); }), "(a\\(b\\)\\\\c\\r\\n)");
  // Other bytes pass unchanged; text gives the low byte of each code unit.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.LiteralString(TBytes{0x01, 0xE9, 0x09}); }), std::string("(\x01\xE9\t)"));
  // U+0141 keeps only 0x41, which is "A"; text above U+00FF does not survive this form.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.LiteralString(String(u"\u0141")); }), "(A)");
}

TEST(PDFWriter, LongNamesAreWrittenInChunksWithNothingLost) {
  String Long;
  for (int i = 0; i < 200000; ++i) Long += Char(u'a' + i % 26);
  std::string S = Out([&](THtPDFWriter& W) { W.Name(Long); });
  // Equal sizes also show that Name adds neither a leading slash nor a trailing space.
  ASSERT_EQ(S.size(), Long.size());
  for (size_t i = 0; i < S.size(); i += 9973) EXPECT_EQ(S[i], char('a' + i % 26)) << i;
  EXPECT_EQ(S.back(), char('a' + (Long.size() - 1) % 26));
}

TEST(PDFWriter, EscapedNamesUseNumberSignCodes) {
  struct Case {
    // Names are escaped as UTF-8 bytes, so one character can give two codes. The case with a zero
    // character passes its length of 5, as the literal would otherwise end there.
    String In;
    const char* Want;
  } Cases[] = {{u"Liberation-Sans", "Liberation-Sans"},
               {u"A B", "A#20B"},
               {u"x/(y)#%", "x#2F#28y#29#23#25"},
               {u"<[{}]>", "#3C#5B#7B#7D#5D#3E"},
               {u"\u00E9", "#C3#A9"},
               {String(u"a\nb\0c", 5), "a#0Ab#00c"}};
  for (const Case& C : Cases) EXPECT_EQ(Out([&](THtPDFWriter& W) { W.EscapedName(C.In); }), C.Want);
}

TEST(PDFWriter, PathOperators) {
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Moveto(1, 2).Lineto(3.5f, -4); }), "1 2 m 3.5 -4 l ");
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Curveto(1, 2, 3, 4, 5, 6); }), "1 2 3 4 5 6 c ");
  // The unit circle in (0, 0, 2, 2): k = 0.5522848 in single precision.
  EXPECT_EQ(Out([](THtPDFWriter& W) { W.Ellipse(0, 0, 2, 2); }),
            "0 1 m 0 0.44771 0.44771 0 1 0 c 1.55228 0 2 0.44771 2 1 c 2 1.55228 1.55228 2 1 2 c "
            "0.44771 2 0 1.55228 0 1 c h ");
}

TEST(PDFWriter, AddXRefKeepsEntriesSortedAndReplacesByID) {
  rtl::TBytesStream S;
  THtPDFWriter W(S);
  W.AddXRef(5, 0, 100);
  W.AddXRef(2, 0, 50);
  W.AddXRef(5, 1, 200);
  ASSERT_EQ(W.XRef().size(), 2u);
  EXPECT_EQ(W.XRef()[0].ID, 2);
  EXPECT_EQ(W.XRef()[1].ID, 5);
  EXPECT_EQ(W.XRef()[1].Gen, 1);
  EXPECT_EQ(W.XRef()[1].Offset, 200);
  // Number 0 belongs to the free entry that WriteTrailer adds itself.
  EXPECT_THROW(W.AddXRef(0, 0, 1), EHtPDFWriterError);
  EXPECT_THROW(W.AddXRef(3, 0, THtPDFWriter::MaxOffset + 1), EHtPDFWriterError);
  // A ten-digit offset beyond 2 GiB is kept whole.
  W.AddXRef(3, 0, 3000000000LL);
  // Object 3 is sorted in between 2 and 5, hence index 1.
  EXPECT_EQ(W.XRef()[1].Offset, 3000000000LL);
}

TEST(PDFWriter, TrailerWritesRunsAndTheSizeOfTheHighestNumber) {
  struct Case {
    std::vector<int32_t> IDs;
    const char* Want;
  } Cases[] = {
      // Objects 1, 2, 3 and 5: two runs; /Size is 6 (highest number + 1).
      {{1, 2, 3, 5},
       "xref\n0 4 \n0000000000 65535 f \n0000000010 00000 n \n0000000020 00000 n \n0000000030 00000 n \n"
       "5 1 \n0000000050 00000 n \ntrailer\n<</Size 6\n/Root 1 0 R>>\nstartxref\n16\n%%EOF"},
      // A first run that does not start at 1: the free entry is a subsection of its own.
      {{3, 4},
       "xref\n0 1 \n0000000000 65535 f \n3 2 \n0000000030 00000 n \n0000000040 00000 n \n"
       "trailer\n<</Size 5\n/Root 1 0 R>>\nstartxref\n16\n%%EOF"},
      // No objects: still the free entry.
      {{}, "xref\n0 1 \n0000000000 65535 f \ntrailer\n<</Size 1\n/Root 1 0 R>>\nstartxref\n16\n%%EOF"},
  };
  for (const Case& C : Cases) {
    std::string S = Out([&](THtPDFWriter& W) {
      W.WriteHeader();
      // The offsets are invented, ten times the number, so each expected line shows which object
      // it came from. AddXRef writes nothing, so the table starts right after the 16 header bytes
      // and startxref is 16.
      for (int32_t ID : C.IDs) W.AddXRef(ID, 0, ID * 10);
      // The root number is written as given, even where no entry carries it.
      W.WriteTrailer(1);
    });
    EXPECT_EQ(S.substr(16), C.Want);
  }
}

}  // namespace
