// PDF colour spaces: what the factory makes of names and arrays, the packing of components,
// the Indexed palette, the CIE-based spaces keeping white white, Lab, DeviceN without a tint
// transform, and unreadable or self-referring arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "formats/pdf/pdf_colorspace.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

// Builds colour spaces from short pieces of PDF syntax and compares the colours they give with
// expected 32-bit values. Parse turns text into an object, and Space passes that object to
// CreateColorSpace without a document, so the texts it is given hold direct objects; the
// self-reference test loads a small file instead. Results carry alpha in the top byte and red in
// bits 16 to 23, while packed input holds its first component in the lowest byte, so red enters as
// 0x0000FF and leaves as 0xFFFF0000.
std::unique_ptr<TPDFObject> Parse(const std::string& Text) {
  TPDFTokenizer Tk(TBytes(Text.begin(), Text.end()));
  // ReadObject starts from the token already read, so the first one has to be fetched here.
  Tk.NextToken();
  return TPDFObject::ReadObject(Tk, nullptr);
}

// The parsed object is destroyed on return while the space lives on, so later conversions run
// without the source tree.
std::unique_ptr<TPDFColorSpace> Space(const std::string& Text) {
  auto O = Parse(Text);
  return CreateColorSpace(nullptr, O.get());
}

// Shift 16 picks red, 8 green and 0 blue: 0xFFFF0000 with 16 gives 255.
uint32_t Channel(uint32_t C, int Shift) { return (C >> Shift) & 0xFF; }

// A count of three does not tell a fallback from a real space, since ICCBased, CalRGB and Lab take
// three as well. The class is therefore checked beside the count.
TEST(PdfColorSpace, FactoryChoosesTheClassOfNamesArraysAndDefaults) {
  struct {
    const char* Text;
    int32_t In;
    bool RGB;  // DeviceRGB itself
  } Cases[] = {
      {"/DeviceGray", 1, false},     {"/DeviceRGB", 3, true},        {"/DeviceCMYK", 4, false},
      {"/Pattern", 1, false},        {"/Unknown", 3, true},          {"[/ICCBased]", 3, false},
      {"[/CalGray <<>>]", 1, false}, {"[/CalRGB <<>>]", 3, false},   {"[/Lab <<>>]", 3, false},
      {"[/Separation /Spot /DeviceCMYK 1]", 1, false},              {"[/DeviceN [/A /B /C /D /E] /DeviceCMYK 1]", 5, false},
      {"[/Nonsense 1 2]", 3, true},  {"[/DeviceN /NotAnArray]", 3, true}, {"(a string)", 3, true},
  };
  for (const auto& C : Cases) {
    auto S = Space(C.Text);
    EXPECT_EQ(S->InComponentCount(), C.In) << C.Text;
    EXPECT_EQ(dynamic_cast<TPDFDeviceRGBColorSpace*>(S.get()) != nullptr, C.RGB) << C.Text;
  }
  // With no object at all, the third argument decides the space; pcsUnknown ends in DeviceRGB.
  EXPECT_EQ(CreateColorSpace(nullptr, nullptr, pcsDeviceCMYK)->InComponentCount(), 4);
  EXPECT_EQ(CreateColorSpace(nullptr, nullptr, pcsDeviceGray)->InComponentCount(), 1);
  EXPECT_NE(dynamic_cast<TPDFDeviceRGBColorSpace*>(CreateColorSpace(nullptr, nullptr, pcsUnknown).get()), nullptr);
}

TEST(PdfColorSpace, DeviceSpacesConvertArraysAndPackedComponents) {
  // The cast is unchecked, so the text given to Arr must be an array. The release hands ownership
  // to the new pointer.
  auto Arr = [](const std::string& T) { return std::unique_ptr<TPDFArray>(static_cast<TPDFArray*>(Parse(T).release())); };
  auto RGB = Space("/DeviceRGB");
  EXPECT_EQ(RGB->ColorFromArray(Arr("[1 0 0]").get()), 0xFFFF0000u);
  // 0.5 of 255 is 127.5 and 0x80 is expected, so components are rounded up here and not cut off.
  EXPECT_EQ(RGB->ColorFromArray(Arr("[0 0.5 1]").get()), 0xFF0080FFu);
  // The answer is 0 with alpha 0 too, which keeps it apart from opaque black, 0xFF000000.
  EXPECT_EQ(RGB->ColorFromArray(Arr("[1 0]").get()), 0u);  // too few numbers
  // Image order: the first byte lowest.
  EXPECT_EQ(RGB->ConvertColor(0xFF0000FFu), 0xFFFF0000u);
  auto Gray = Space("/DeviceGray");
  EXPECT_EQ(Gray->ColorFromArray(Arr("[0.5]").get()), 0xFF808080u);
  auto CMYK = Space("/DeviceCMYK");
  // CMYKToColor takes cyan in the lowest byte and black in the highest, so full black alone is
  // 0xFF000000.
  EXPECT_EQ(CMYK->ColorFromArray(Arr("[0 0 0 1]").get()), CMYKToColor(0xFF000000u));
  EXPECT_EQ(CMYK->ColorFromArray(Arr("[1 0 0 0]").get()), CMYKToColor(0x000000FFu));
  EXPECT_EQ(CMYK->ColorFromArray(Arr("[0 0 0 0]").get()), 0xFFFFFFFFu);
}

TEST(PdfColorSpace, IndexedPaletteFillsFromEntryZeroAndReadsTheLowByte) {
  // The highest index is 1, so the string holds two entries of three bytes each.
  auto S = Space("[/Indexed /DeviceRGB 1 <FF0000 00FF00>]");
  auto* I = dynamic_cast<TPDFIndexedColorSpace*>(S.get());
  ASSERT_NE(I, nullptr);
  ASSERT_EQ(I->Palette.size(), 256u);
  EXPECT_EQ(I->Palette[0], 0xFFFF0000u);
  EXPECT_EQ(I->Palette[1], 0xFF00FF00u);
  // Entries past the given data repeat entry 0 and are not black.
  for (size_t i = 2; i < 256; ++i) ASSERT_EQ(I->Palette[i], I->Palette[0]) << i;
  // 300 is 0x12C; its low byte 0x2C is 44.
  EXPECT_EQ(I->ConvertColor(300), I->Palette[44]);
  // A colour operand is the index itself.
  const double One = 1;
  // The operand is not scaled by 255 as a device component would be: 1 selects entry 1, green.
  EXPECT_EQ(I->ColorFromNumbers(&One, 1), 0xFF00FF00u);
  uint8_t Row[3] = {1, 0, 1};
  uint32_t Out[3] = {};
  EXPECT_TRUE(I->Convert8to32(Row, Out, 3, 1, 4));
  EXPECT_EQ(Out[0], 0xFF00FF00u);
  EXPECT_EQ(Out[1], 0xFFFF0000u);
  // A gray base converts each byte through the base.
  auto G = Space("[/Indexed /DeviceGray 1 <80FF>]");
  EXPECT_EQ(G->ConvertColor(0), 0xFF808080u);
  EXPECT_EQ(G->ConvertColor(1), 0xFFFFFFFFu);
}

TEST(PdfColorSpace, UnreadableIndexedArraysFallBackWithoutFailing) {
  // A name where the highest index belongs, and too short an array: DeviceRGB.
  for (const char* T : {"[/Indexed /DeviceRGB /Hi <FF0000>]", "[/Indexed /DeviceRGB 1]"}) {
    auto S = Space(T);
    EXPECT_NE(dynamic_cast<TPDFDeviceRGBColorSpace*>(S.get()), nullptr) << T;
  }
  // A lookup of another kind leaves the palette black.
  auto S = Space("[/Indexed /DeviceRGB 1 42]");
  ASSERT_NE(dynamic_cast<TPDFIndexedColorSpace*>(S.get()), nullptr);
  EXPECT_EQ(S->ConvertColor(7), 0xFF000000u);
}

TEST(PdfColorSpace, IndexedOverItselfStopsAtTheDepthBound) {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R>>")
      .Obj(5, "[/Indexed 5 0 R 0 <00>]");
  auto D = LoadPdf(F.Bytes());
  // The value of object 5 is the array itself, whose base is again a reference to object 5, so
  // each level of creation meets the same array.
  auto* Ind = dynamic_cast<TPDFIndirectObject*>(D->Structure->GetObject(5, 0));
  ASSERT_NE(Ind, nullptr);
  auto S = CreateColorSpace(D.get(), Ind->Value.get());
  // Eight Indexed spaces over DeviceRGB; the innermost base is DeviceRGB.
  int32_t Depth = 0;
  TPDFColorSpace* C = S.get();
  // The walk ends at the first base that is not Indexed. A null base would end it too, and the
  // last check would then fail.
  while (auto* I = dynamic_cast<TPDFIndexedColorSpace*>(C)) {
    C = I->BaseSpace.get();
    ++Depth;
  }
  EXPECT_EQ(Depth, MaxColorSpaceDepth + 1);
  EXPECT_NE(dynamic_cast<TPDFDeviceRGBColorSpace*>(C), nullptr);
}

TEST(PdfColorSpace, CalibratedWhiteStaysWhiteAndBlackBlack) {
  struct {
    // White is the packed input, one full byte for each component: 0xFF for CalGray, 0xFFFFFF for
    // CalRGB.
    const char* Text;
    uint32_t White;
  } Cases[] = {
      {"[/CalRGB <</WhitePoint [0.9505 1 1.089]>>]", 0xFFFFFFu},
      {"[/CalRGB <</WhitePoint [0.9642 1 0.8249] /Gamma [2.2 2.2 2.2]>>]", 0xFFFFFFu},
      {"[/CalRGB <</WhitePoint [0.9505 1 1.089] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]>>]", 0xFFFFFFu},
      {"[/CalGray <</WhitePoint [0.9505 1 1.089]>>]", 0xFFu},
      {"[/CalGray <</WhitePoint [0.9505 1 1.089] /Gamma 2.2>>]", 0xFFu},
  };
  for (const auto& C : Cases) {
    auto S = Space(C.Text);
    EXPECT_EQ(S->ConvertColor(C.White), 0xFFFFFFFFu) << C.Text;
    EXPECT_EQ(S->ConvertColor(0), 0xFF000000u) << C.Text;
  }
  // Without a matrix the components are sRGB's: a mid gray stays one.
  auto S = Space("[/CalRGB <</WhitePoint [0.9505 1 1.089]>>]");
  const uint32_t Gray = S->ConvertColor(0x808080u);
  // One step either way is allowed for rounding.
  for (int Shift : {0, 8, 16}) EXPECT_NEAR(double(Channel(Gray, Shift)), 128.0, 1.0);
  // Red is the first component.
  const uint32_t Red = S->ConvertColor(0x0000FFu);
  EXPECT_GE(Channel(Red, 16), 250u);
  EXPECT_LE(Channel(Red, 8), 5u);
  // A white point of zeros divides nothing by zero.
  auto Z = Space("[/CalRGB <</WhitePoint [0 0 0] /BlackPoint [0 0 0]>>]");
  // Just the alpha is checked: the colour itself is left open for such a white point.
  EXPECT_EQ(Z->ConvertColor(0xFFFFFFu) >> 24, 0xFFu);
}

TEST(PdfColorSpace, LabConvertsToSRGB) {
  auto S = Space("[/Lab <</WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127]>>]");
  auto Lab = [&S](double L, double A, double B) {
    const double V[3] = {L, A, B};
    return S->ColorFromNumbers(V, 3);
  };
  EXPECT_EQ(Lab(100, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Lab(0, 0, 0), 0xFF000000u);
  // These are the Lab coordinates of pure sRGB red.
  const uint32_t Red = Lab(53.24, 80.09, 67.2);
  EXPECT_GE(Channel(Red, 16), 250u);
  EXPECT_LE(Channel(Red, 8), 10u);
  EXPECT_LE(Channel(Red, 0), 10u);
  // L 53.39 means a luminance of ((53.39 + 16) / 116)^3, about 0.214, which the sRGB curve turns
  // into about 0.5.
  const uint32_t Gray = Lab(53.39, 0, 0);
  for (int Shift : {0, 8, 16}) EXPECT_NEAR(double(Channel(Gray, Shift)), 128.0, 2.0);
  // Packed bytes span L 0..100 and the ranges.
  EXPECT_EQ(S->ConvertColor(0x8080FFu), Lab(100, 0, 0));
  // 0x80 of 0xFF gives L 50.2, 0xFF the upper end 127 and 0x00 the lower end -128.
  EXPECT_EQ(S->ConvertColor(0x00FF80u), Lab(50.2, 127, -128));
}

TEST(PdfColorSpace, DeviceNWithoutTransformPlacesColorantsByName) {
  // The array ends after the alternate space, so the names alone decide which CMYK byte a
  // component fills.
  auto S = Space("[/DeviceN [/Cyan /Black] /DeviceCMYK]");
  ASSERT_EQ(S->InComponentCount(), 2);
  const double C[2] = {1, 0}, K[2] = {0, 1};
  EXPECT_EQ(S->ColorFromNumbers(C, 2), CMYKToColor(0x000000FFu));
  EXPECT_EQ(S->ColorFromNumbers(K, 2), CMYKToColor(0xFF000000u));
  auto A = Parse("[0 1]");
  EXPECT_EQ(S->ColorFromArray(static_cast<TPDFArray*>(A.get())), CMYKToColor(0xFF000000u));
  EXPECT_EQ(S->ConvertColor(0x0000FFu), CMYKToColor(0x000000FFu));
  // ColorFromComponents takes values from 0 to 255, where ColorFromNumbers above takes 0 to 1.
  const double Comp[4] = {0, 255, 0, 0};
  EXPECT_EQ(S->ColorFromComponents(Comp), CMYKToColor(0xFF000000u));
  // Names compare in lower case; other names go to the cyan byte.
  auto M = Space("[/DeviceN [/MAGENTA /Yellow] /DeviceCMYK]");
  const double MY[2] = {1, 1};
  // Full magenta and yellow fill bytes 1 and 2.
  EXPECT_EQ(M->ColorFromNumbers(MY, 2), CMYKToColor(0x00FFFF00u));
}

TEST(PdfColorSpace, TintTransformsAnswerBlackAndSeparationWithoutOnePassesTheValue) {
  auto Sep = Space("[/Separation /Spot /DeviceCMYK <</FunctionType 2>>]");
  EXPECT_EQ(Sep->ConvertColor(0x80), 0xFF000000u);
  auto N = Space("[/DeviceN [/Spot1 /Spot2 /Spot3] /DeviceRGB <</FunctionType 2>>]");
  const double V[3] = {1, 1, 1};
  EXPECT_EQ(N->ColorFromNumbers(V, 3), 0xFF000000u);
  // Two numbers for three colorants give 0, unlike the opaque black of a complete operand.
  EXPECT_EQ(N->ColorFromNumbers(V, 2), 0u);
  auto Bare = Space("[/Separation /Spot]");
  // The value comes back unchanged, its top byte included.
  EXPECT_EQ(Bare->ConvertColor(0x12345678u), 0x12345678u);
}

TEST(PdfColorSpace, ICCBasedTakesItsComponentCountFromTheStream) {
  TPDFStreamObject S(nullptr);
  S.Dictionary = std::make_unique<TPDFDictionary>(nullptr);
  S.Dictionary->SetInteger(u"N", 4);
  TPDFICCColorSpace CMYK(&S, nullptr);
  EXPECT_EQ(CMYK.InComponentCount(), 4);
  EXPECT_EQ(CMYK.ConvertColor(0xFF000000u), CMYKToColor(0xFF000000u));
  S.Dictionary->SetInteger(u"N", 1);  // the first entry counts
  TPDFStreamObject G(nullptr);
  G.Dictionary = std::make_unique<TPDFDictionary>(nullptr);
  G.Dictionary->SetInteger(u"N", 1);
  TPDFICCColorSpace Gray(&G, nullptr);
  EXPECT_EQ(Gray.ConvertColor(0x40), 0xFF404040u);
  EXPECT_TRUE(Gray.IsIdentity());
  // Without a stream the space takes three components and converts them as DeviceRGB does.
  TPDFICCColorSpace Default(nullptr, nullptr);
  EXPECT_EQ(Default.InComponentCount(), 3);
  EXPECT_EQ(Default.ConvertColor(0xFF0000FFu), 0xFFFF0000u);
}

TEST(PdfColorSpace, HelpersReadNumbersAndCurve) {
  double C[4];
  SplitColor4(0x04030201u, C);
  EXPECT_EQ(C[0], 1);
  EXPECT_EQ(C[3], 4);
  auto A = Parse("[0.5 1]");
  // C still holds 1 to 4 from the split, so the zeros below show that slots without a number are
  // written, not skipped.
  ReadComponents255(static_cast<TPDFArray*>(A.get()), C);
  EXPECT_DOUBLE_EQ(C[0], 127.5);
  EXPECT_EQ(C[2], 0);
  EXPECT_EQ(C[3], 0);
  double M[9];
  InitIdentityMatrix3(M);
  EXPECT_TRUE(IsIdentityMatrix3(M));
  // A matrix needs nine numbers; three are refused, and M is still the identity afterwards.
  EXPECT_FALSE(ReadMatrix3(Parse("[1 2 3]").get(), M));
  EXPECT_TRUE(IsIdentityMatrix3(M));
  EXPECT_TRUE(ReadMatrix3(Parse("[2 0 0 0 1 0 0 0 1]").get(), M));
  EXPECT_FALSE(IsIdentityMatrix3(M));
  EXPECT_DOUBLE_EQ(LinearToSRGB(1), 1);
  // Negative light is clamped to 0.
  EXPECT_DOUBLE_EQ(LinearToSRGB(-3), 0);
  EXPECT_NEAR(LinearToSRGB(0.2140), 0.5, 0.001);
}

}  // namespace
}  // namespace qv
