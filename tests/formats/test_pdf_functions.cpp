// PDF functions and the tint transforms of Separation and DeviceN spaces: calculator programs
// (their operators, the refusal of any other name, the stack and operation bounds), sampled
// functions (sample widths, Encode and Decode, interpolation, data that ends early), exponential
// and stitching functions, clipping to Domain and Range, and the colours tint spaces give.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/pdf/pdf_colorspace.h"
#include "formats/pdf/pdf_function.h"
#include "markup/colour_values.h"
#include "pdf_page_fixture.h"

namespace qv {
namespace {

std::unique_ptr<TPDFObject> Parse(const std::string& Text) {
  TPDFTokenizer Tk(TBytes(Text.begin(), Text.end()));
  Tk.NextToken();
  return TPDFObject::ReadObject(Tk, nullptr);
}

// A decoded stream with the dictionary and data given.
std::unique_ptr<TPDFStreamObject> StreamOf(const std::string& Dict, const std::string& Data) {
  auto S = std::make_unique<TPDFStreamObject>(nullptr);
  S->Dictionary.reset(static_cast<TPDFDictionary*>(Parse(Dict).release()));
  S->Data.assign(Data.begin(), Data.end());
  S->Decoded = true;
  return S;
}

std::unique_ptr<TPDFStreamObject> Program(const std::string& Text, const std::string& Range = "[0 1]",
                                          const std::string& Domain = "[0 1]") {
  return StreamOf("<</FunctionType 4/Domain" + Domain + "/Range" + Range + ">>", Text);
}

// The outputs of F for the inputs, or nothing when it fails.
std::vector<double> Eval(TPDFFunction& F, std::vector<double> In) {
  std::vector<double> Out(size_t(F.OutputCount()));
  if (!F.Evaluate(In.data(), int32_t(In.size()), Out.data())) return {};
  return Out;
}

std::string Bin(std::initializer_list<int> V) {
  std::string S;
  for (int v : V) S.push_back(char(v));
  return S;
}

TEST(PdfFunctions, CalculatorProgramsComputeWithTheirOperators) {
  const struct {
    const char* Text;
    std::vector<double> In;
    double Out;
  } Cases[] = {
      {"{2 mul}", {0.25}, 0.5},
      {"{dup mul}", {0.5}, 0.25},
      {"{0.5 gt {1} {0} ifelse}", {0.75}, 1},
      {"{0.5 gt {1} {0} ifelse}", {0.25}, 0},
      {"{dup 0.5 lt {pop 0.1} if}", {0.25}, 0.1},
      {"{pop 7 2 idiv 10 div}", {0}, 0.3},
      {"{pop 7 3 mod 10 div}", {0}, 0.1},
      {"{pop 1 2 3 3 1 roll pop pop 10 div}", {0}, 0.3},
      {"{pop 5 6 1 index exch pop 10 div}", {0}, 0.5},
      {"{pop 1 2 2 copy add add add 10 div}", {0}, 0.6},
      {"{pop 90 sin 2 div}", {0}, 0.5},
      {"{pop 1 1 atan 100 div}", {0}, 0.45},
      {"{pop 2 3 exp 10 div}", {0}, 0.8},
      {"{pop 1 4 bitshift 100 div}", {0}, 0.16},
      {"{pop true false or {0.4} {0.6} ifelse}", {0}, 0.4},
      {"{pop 6 3 and 10 div}", {0}, 0.2},
      {"{pop -0.6 abs 1.4 floor sub}", {0}, 0},  // clipped to the Range from -0.4
      {"{3 mul}", {0.5}, 1},                      // clipped to the Range from 1.5
      {"{ % a comment\n 1 exch sub }", {0.25}, 0.75},
  };
  for (const auto& C : Cases) {
    auto S = Program(C.Text);
    auto F = TPDFFunction::Create(S.get());
    ASSERT_TRUE(F) << C.Text;
    const auto Out = Eval(*F, C.In);
    ASSERT_EQ(Out.size(), 1u) << C.Text;
    EXPECT_NEAR(Out[0], C.Out, 1e-9) << C.Text;
  }
}

TEST(PdfFunctions, CalculatorRefusesOtherOperatorsAndStopsAtItsBounds) {
  // Names outside the calculator, and programs that are not closed, refuse the function.
  for (const char* Text : {"{quit}", "{{1} loop}", "{1 def}", "{currentfile}", "{1 {2} {3}}", "{1 2 add", "1 2"})
    EXPECT_FALSE(TPDFFunction::Create(Program(Text).get())) << Text;
  // A stack deeper than its bound, a program longer than the operation budget, too few results
  // and a division by zero fail the evaluation.
  std::string Deep = "{";
  for (int i = 0; i < 120; ++i) Deep += "1 ";
  std::string Long = "{";
  for (int i = 0; i < 6000; ++i) Long += "dup pop ";
  for (const std::string& Text : {Deep + "}", Long + "}", std::string("{pop}"), std::string("{0 div}")}) {
    auto F = TPDFFunction::Create(Program(Text).get());
    ASSERT_TRUE(F) << Text.substr(0, 20);
    EXPECT_TRUE(Eval(*F, {0.5}).empty()) << Text.substr(0, 20);
  }
}

TEST(PdfFunctions, SampledFunctionsInterpolateWithEncodeAndDecode) {
  const struct {
    const char* Dict;
    std::string Data;
    double In, Out;
  } Cases[] = {
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8>>", Bin({0, 255}), 0.5, 0.5},
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[3]/BitsPerSample 8>>", Bin({0, 255, 0}), 0.5, 1},
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 16>>", Bin({0, 0, 0x80, 0}), 1, 0x8000 / 65535.0},
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 4>>", Bin({0x0F}), 1, 1},
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8/Encode[1 0]>>", Bin({0, 255}), 0, 1},
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[2]/BitsPerSample 8/Decode[1 0]>>", Bin({0, 255}), 1, 0},
      {"<</FunctionType 0/Domain[0 2]/Range[0 1]/Size[2]/BitsPerSample 8>>", Bin({0, 255}), 1, 0.5},
      // Data that ends early reads 0 beyond its end.
      {"<</FunctionType 0/Domain[0 1]/Range[0 1]/Size[4]/BitsPerSample 8>>", Bin({255}), 1, 0},
  };
  for (const auto& C : Cases) {
    auto S = StreamOf(C.Dict, C.Data);
    auto F = TPDFFunction::Create(S.get());
    ASSERT_TRUE(F) << C.Dict;
    const auto Out = Eval(*F, {C.In});
    ASSERT_EQ(Out.size(), 1u) << C.Dict;
    EXPECT_NEAR(Out[0], C.Out, 1e-6) << C.Dict;
  }
  // Two inputs: the corners of a 2 x 2 grid, bilinear between them.
  auto G = StreamOf("<</FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[2 2]/BitsPerSample 8>>", Bin({0, 255, 255, 255}));
  auto F = TPDFFunction::Create(G.get());
  ASSERT_TRUE(F);
  EXPECT_NEAR(Eval(*F, {1, 0})[0], 1, 1e-9);
  EXPECT_NEAR(Eval(*F, {0.5, 0.5})[0], 0.75, 1e-9);
  // More inputs than a sampled function may look at, and sizes that overflow, are refused.
  std::string Domain, Size;
  for (int i = 0; i < 17; ++i) Domain += "0 1 ", Size += "2 ";
  EXPECT_FALSE(TPDFFunction::Create(
      StreamOf("<</FunctionType 0/Domain[" + Domain + "]/Range[0 1]/Size[" + Size + "]/BitsPerSample 8>>", "").get()));
  EXPECT_FALSE(TPDFFunction::Create(
      StreamOf("<</FunctionType 0/Domain[0 1 0 1]/Range[0 1]/Size[100000 100000]/BitsPerSample 8>>", "").get()));
}

TEST(PdfFunctions, ExponentialAndStitchingFunctions) {
  auto E = Parse("<</FunctionType 2/Domain[0 1]/C0[0 1]/C1[1 0]/N 2>>");
  auto F = TPDFFunction::Create(E.get());
  ASSERT_TRUE(F);
  const auto Out = Eval(*F, {0.5});
  ASSERT_EQ(Out.size(), 2u);
  EXPECT_NEAR(Out[0], 0.25, 1e-9);
  EXPECT_NEAR(Out[1], 0.75, 1e-9);
  // Red to green on the first half, green to blue on the second.
  auto S = Parse(
      "<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions["
      "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 1 0]/N 1>><</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[0 0 1]/N 1>>]>>");
  auto T = TPDFFunction::Create(S.get());
  ASSERT_TRUE(T);
  EXPECT_EQ(Eval(*T, {0}), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(Eval(*T, {0.5}), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(Eval(*T, {1}), (std::vector<double>{0, 0, 1}));
  EXPECT_NEAR(Eval(*T, {0.25})[1], 0.5, 1e-9);
  // Inputs outside the Domain are clipped to it.
  EXPECT_EQ(Eval(*T, {-3}), (std::vector<double>{1, 0, 0}));
}

TEST(PdfFunctions, TintSpacesGiveTheColoursOfTheirTransforms) {
  // The Part's cases and their mended forms: a calculator that copies the tint into black, C1 of
  // black at tint 128, samples from black to white, stitching, and 1.002 clamped to white.
  TPdfFixture F = PageFixture(
      "/CS0 cs 1 sc 0 0 10 10 re f /CS1 cs 0.50196 sc 20 0 10 10 re f /CS2 cs 0.50196 sc 40 0 10 10 re f "
      "/CS3 cs 0 sc 60 0 10 10 re f /CS3 cs 1 sc 60 20 10 10 re f /CS4 cs 1 sc 80 0 10 10 re f /CS5 cs 1 1 sc 100 0 10 10 re f",
      "/ColorSpace<</CS0[/Separation/Black/DeviceCMYK 5 0 R]"
      "/CS1[/Separation/Spot/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0 0 0 1]/N 1>>]"
      "/CS2[/Separation/Spot/DeviceRGB 6 0 R]"
      "/CS3[/Separation/Spot/DeviceRGB<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions["
      "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 1 0]/N 1>><</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[0 0 1]/N 1>>]>>]"
      "/CS4[/Separation/Spot/DeviceGray<</FunctionType 2/Domain[0 1]/C0[0]/C1[1.002]/N 1>>]"
      "/CS5[/DeviceN[/A/B]/DeviceRGB 7 0 R]>>");
  F.Obj(5, "<</FunctionType 4/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/Length 17>>\nstream\n{0 0 0 4 -1 roll}\nendstream");
  F.Obj(6, "<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]/BitsPerSample 8/Length 6>>\nstream\n" +
               Bin({0, 0, 0, 255, 255, 255}) + "\nendstream");
  // Two inputs, three outputs, and a stack error: the page goes on in black.
  F.Obj(7, "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1 0 1 0 1]/Length 5>>\nstream\n{pop}\nendstream");
  const std::string H = PageHTML(F);
  EXPECT_NE(H.find("fill=\"" + U8Text(ColorToHTML(CMYKToColor(0xFF000000u))) + "\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"" + U8Text(ColorToHTML(CMYKToColor(0x80000000u))) + "\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#808080\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#ff0000\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#0000ff\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#ffffff\""), std::string::npos) << H;
  EXPECT_NE(H.find("fill=\"#000000\""), std::string::npos) << H;
}

TEST(PdfFunctions, TintSpacesConvertImageRowsPixelByPixel) {
  TPdfFixture F = PageFixture("q 10 0 0 10 0 0 cm /Im0 Do Q", "/XObject<</Im0 5 0 R>>");
  F.Obj(5, "<</Type/XObject/Subtype/Image/Width 2/Height 1/BitsPerComponent 8"
           "/ColorSpace[/Separation/Spot/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[1 0 0]/N 1>>]/Length 2>>\n"
           "stream\n" + Bin({0, 255}) + "\nendstream");
  auto D = LoadPdf(F.Bytes());
  TPDFObject* O = D->Structure->GetObject(5, 0);
  if (auto* I = dynamic_cast<TPDFIndirectObject*>(O)) O = I->Value.get();
  auto* S = dynamic_cast<TPDFStreamObject*>(O);
  ASSERT_NE(S, nullptr);
  auto Space = CreateColorSpace(D.get(), S->Dictionary->GetValue(u"ColorSpace"));
  THtBitmapData B;
  auto Rows = MakeSharedBytes();
  *Rows = {0, 255, 0, 0};
  B.SetData(Rows, 2, 1, 8);
  B.Convertto32(Space.get());
  EXPECT_EQ(B.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(B.GetPixel(1, 0), 0xFFFF0000u);
}

}  // namespace
}  // namespace qv
