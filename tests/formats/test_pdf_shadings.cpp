// Shadings, patterns and graphics-state dictionaries: axial and radial gradients along their
// coordinates, their stop colours from exponential, stitching and sampled functions, Extend,
// sh over the clip or the whole page, shading and tiling patterns as fills, mesh and
// function-based shadings in their mean colour, and the soft mask of gs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_page_fixture.h"

namespace qv {
namespace {

// Runs one-page PDFs through the page processor and searches the SVG of the graphics layer for the
// expected gradients, fills and paths. Each test puts a content stream and its resources into a
// fixture, adds object 5 where a stream or shared dictionary is needed, and then runs the page.
// Tests that also need the graphics state or the count of nested runs keep the page run alive and
// read them after Run. Expected coordinates are pixels, 4/3 per point with y turned downwards, so
// the page's lower left corner is at y 133.33.
std::string Graphics(const TPdfFixture& F) {
  TPageRun R(F);
  R.Run();
  return R.Graphics();
}

// Shading is either a whole dictionary or a reference such as "5 0 R", whose object the caller
// then adds. Extra goes behind the closed Shading dictionary, so it must hold further resource
// entries.
TPdfFixture ShadingPage(const std::string& Content, const std::string& Shading, const std::string& Extra = "") {
  return PageFixture(Content, "/Shading<</Sh0 " + Shading + ">>" + Extra);
}

// With N 1 the colour runs linearly from red at 0 to blue at 1.
const std::string RedToBlue = "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>";

// Returns the text from the first From through the next To, both included, or an empty string when
// either is missing. Callers assert that it is not empty, so a missing element fails with the
// whole output printed.
std::string Between(const std::string& S, const std::string& From, const std::string& To) {
  const size_t a = S.find(From);
  if (a == std::string::npos) return std::string();
  const size_t b = S.find(To, a);
  return b == std::string::npos ? std::string() : S.substr(a, b - a + To.size());
}

TEST(PdfShadings, AxialShadingIsALinearGradientAlongItsCoordinatesInUserSpace) {
  // The clip is set before cm and so stays 100 x 50 points, while the gradient's coordinates are
  // read after it and are scaled and moved.
  const std::string G = Graphics(ShadingPage("0 0 100 50 re W n 2 0 0 2 10 0 cm /Sh0 sh",
                                             "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 50 0]/Function " +
                                                 RedToBlue + "/Extend[true true]>>"));
  const std::string Grad = Between(G, "<linearGradient", "</linearGradient>");
  ASSERT_FALSE(Grad.empty()) << G;
  // The coordinates stay as written in the file; scale and offset are left to gradientTransform,
  // so applying the matrix to them as well would count it twice.
  EXPECT_NE(Grad.find("gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"50\" y2=\"0\""), std::string::npos) << Grad;
  // The CTM (scale 2, x + 10) after the page's (4/3, flipped at 100 points).
  EXPECT_NE(Grad.find("gradientTransform=\"matrix(2.6667,0,0,-2.6667,13.3333,133.3333)\""), std::string::npos) << Grad;
  EXPECT_NE(Grad.find("<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"),
            std::string::npos)
      << Grad;
  // With Extend true at both ends the end colours go on outside the coordinates, so no stop may be
  // clear.
  EXPECT_EQ(Grad.find("stop-opacity"), std::string::npos) << Grad;
  // The fill covers the clip's box.
  EXPECT_NE(G.find("fill=\"url(#grad"), std::string::npos) << G;
}

TEST(PdfShadings, StopsComeFromStitchingAndSampledFunctions) {
  const struct {
    const char* Function;
    const char* First;
    const char* Last;
  } Cases[] = {
      {"<</FunctionType 3/Domain[0 1]/Bounds[0.5]/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/C0[1 0 0]"
       "/C1[0 1 0]/N 1>><</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[0 0 1]/N 1>>]>>",
       "#ff0000", "#0000ff"},
      {"5 0 R", "#102030", "#a0b0c0"},
  };
  for (const auto& C : Cases) {
    // The stitched function goes from red through green at 0.5 to blue. Its first part gives the
    // colour at 0 and its second the colour at 1.
    TPdfFixture F = ShadingPage("/Sh0 sh", std::string("<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function ") +
                                               C.Function + "/Extend[true true]>>");
    // Two samples of three 8-bit components: the first three bytes are the colour at 0, #102030,
    // the last three the colour at 1, #a0b0c0. The stitching case does not refer to this object.
    F.Obj(5, std::string("<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[2]/BitsPerSample 8/Length 6>>\nstream\n") +
                 "\x10\x20\x30\xA0\xB0\xC0" + "\nendstream");
    const std::string G = Graphics(F);
    EXPECT_NE(G.find(std::string("<stop offset=\"0\" stop-color=\"") + C.First + "\"/>"), std::string::npos) << G;
    EXPECT_NE(G.find(std::string("<stop offset=\"1\" stop-color=\"") + C.Last + "\"/>"), std::string::npos) << G;
  }
}

TEST(PdfShadings, RadialShadingIsARadialGradientAndExtendOffLeavesTheEndsClear) {
  const std::string G = Graphics(ShadingPage(
      "/Sh0 sh", "<</ShadingType 3/ColorSpace/DeviceRGB/Coords[10 10 0 20 20 40]/Function " + RedToBlue + ">>"));
  const std::string Grad = Between(G, "<radialGradient", "</radialGradient>");
  ASSERT_FALSE(Grad.empty()) << G;
  // Coords holds the start circle and then the end circle, each as x, y and radius. The end circle
  // becomes cx, cy and r, and the centre of the start circle, whose radius is 0, becomes the
  // focus.
  EXPECT_NE(Grad.find("cx=\"20\" cy=\"20\" r=\"40\" fx=\"10\" fy=\"10\""), std::string::npos) << Grad;
  // Without an Extend entry both ends default to false, so the stops at 0 and 1 keep their colours
  // but have no opacity.
  EXPECT_NE(Grad.find("<stop offset=\"0\" stop-color=\"#ff0000\" stop-opacity=\"0\"/>"), std::string::npos) << Grad;
  EXPECT_NE(Grad.find("<stop offset=\"1\" stop-color=\"#0000ff\" stop-opacity=\"0\"/>"), std::string::npos) << Grad;
}

TEST(PdfShadings, ShWithoutAClipPaintsTheWholePage) {
  const std::string G = Graphics(ShadingPage(
      "/Sh0 sh", "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function " + RedToBlue + ">>"));
  // The page is 200 x 100 points, 266.67 x 133.33 pixels.
  EXPECT_NE(G.find("d=\"M0 0h266.6667 v133.3333 h-266.6667 z"), std::string::npos) << G;
}

TEST(PdfShadings, MeshAndFunctionShadingsFillWithTheirMeanColour) {
  // Two triangles' worth of vertices: red, red, blue, blue (8-bit flag, coordinates, colours).
  std::string Mesh;
  for (int v = 0; v < 4; ++v) {
    // Each vertex takes six bytes: flag, x, y and three colour components. The zero bytes need
    // strings built with an explicit length, since a plain literal would end at the first of them.
    Mesh += std::string(1, '\0') + std::string(1, char(v * 10)) + std::string(1, char(v * 20));
    Mesh += v < 2 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\x00\xFF", 3);
  }
  TPdfFixture F = ShadingPage("/Sh0 sh", "5 0 R");
  F.Obj(5, "<</ShadingType 4/ColorSpace/DeviceRGB/BitsPerCoordinate 8/BitsPerComponent 8/BitsPerFlag 8"
           "/Decode[0 255 0 255 0 1 0 1 0 1]/Length " + std::to_string(Mesh.size()) + ">>\nstream\n" + Mesh + "\nendstream");
  // Two red and two blue vertices average to 127.5 in red and in blue, which is written as 80.
  EXPECT_NE(Graphics(F).find("fill=\"#800080\""), std::string::npos) << Graphics(F);
  const std::string G = Graphics(ShadingPage(
      "/Sh0 sh", "<</ShadingType 1/ColorSpace/DeviceGray/Function<</FunctionType 2/Domain[0 1 0 1]/C0[0]/C1[1]/N 1>>>>"));
  // Two inputs are not an exponential function's: nothing can be evaluated, nothing is painted.
  EXPECT_EQ(G.find("<path"), std::string::npos) << G;
  TPdfFixture S = ShadingPage("/Sh0 sh", "<</ShadingType 1/ColorSpace/DeviceGray/Function 5 0 R>>");
  // The function receives x and y; pop drops y and leaves x as the grey value.
  S.Obj(5, "<</FunctionType 4/Domain[0 1 0 1]/Range[0 1]/Length 6>>\nstream\n{pop}\nendstream");
  // The mean of x over the unit square is one half.
  EXPECT_NE(Graphics(S).find("fill=\"#808080\""), std::string::npos) << Graphics(S);
}

TEST(PdfShadings, ShadingPatternFillsThePath) {
  const std::string G = Graphics(PageFixture(
      "/Pattern cs /P0 scn 0 0 50 50 re f",
      "/Pattern<</P0<</PatternType 2/Shading<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 50 0]/Function " + RedToBlue +
          ">>>>>>"));
  EXPECT_NE(G.find("<linearGradient"), std::string::npos) << G;
  EXPECT_NE(G.find("fill=\"url(#grad"), std::string::npos) << G;
  // The path itself, in page pixels.
  EXPECT_NE(G.find("d=\"M0 133.33h66.666"), std::string::npos) << G;
}

// The path spans x 0 to 30 with a step of 10, so three cells meet it; the one at 30 would begin
// where the path ends. NestedRuns counts one run of the cell's content for each of them.
TEST(PdfShadings, TilingPatternRepeatsItsCellClippedToThePath) {
  TPdfFixture F = PageFixture("/Pattern cs /P0 scn 0 0 30 10 re f", "/Pattern<</P0 5 0 R>>");
  F.Obj(5, "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>/Length 21>>\n"
           "stream\n1 0 0 rg 0 0 5 5 re f\nendstream");
  TPageRun R(F);
  const std::string G = R.Run().Graphics();
  // The cells at x 0, 10 and 20 points, each a 5-point red square.
  for (const char* Cell : {"M0 133.33h6.6667", "M13.33 133.33h6.6667", "M26.67 133.33h6.6667"})
    EXPECT_NE(G.find(Cell), std::string::npos) << Cell << "\n" << G;
  EXPECT_NE(G.find("#ff0000"), std::string::npos) << G;
  // Clipped to the filled rectangle.
  EXPECT_NE(G.find("d=\"M0 133.33h40 v-13.3333 h-40 z"), std::string::npos) << G;
  // Only the cells that meet the path are drawn.
  EXPECT_EQ(R.Output->NestedRuns, 3);
}

TEST(PdfShadings, TilingCellsStandAtMultiplesOfTheStepsInPatternSpace) {
  // The cells' phase comes from the pattern matrix alone, not from where the filled path starts.
  const struct {
    // Spliced in behind YStep, so it must be a whole entry; empty leaves the pattern space equal
    // to the page's default space.
    const char* Matrix;
    const char* Path;
    // Must name every cell that meets the path, since its size is also the expected number of
    // nested runs. With x moved by 3 the cells start at -7, 3, 13 and 23 points; the first covers
    // x up to 3 and counts although its red square ends at -2. That square's edge is -7 * 4/3 =
    // -9.33 pixels.
    std::vector<const char*> Squares;
  } Cases[] = {
      {"", "3 0 27 10 re", {"M0 133.33h6.6667", "M13.33 133.33h6.6667", "M26.67 133.33h6.6667"}},
      {"/Matrix[1 0 0 1 3 0]", "0 0 30 10 re",
       {"M-9.33 133.33h6.6667", "M4 133.33h6.6667", "M17.33 133.33h6.6667", "M30.67 133.33h6.6667"}},
      {"/Matrix[2 0 0 2 0 0]", "0 0 30 10 re", {"M0 133.33h13.3333", "M26.67 133.33h13.3333"}},
      {"/Matrix[1 0 0 1 0 4]", "0 0 10 10 re", {"M0 141.33h6.6667", "M0 128h6.6667"}},
  };
  for (const auto& C : Cases) {
    TPdfFixture F = PageFixture(std::string("/Pattern cs /P0 scn ") + C.Path + " f", "/Pattern<</P0 5 0 R>>");
    F.Obj(5, std::string("<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10") + C.Matrix +
                 "/Resources<<>>/Length 21>>\nstream\n1 0 0 rg 0 0 5 5 re f\nendstream");
    TPageRun R(F);
    const std::string G = R.Run().Graphics();
    for (const char* Square : C.Squares) EXPECT_NE(G.find(Square), std::string::npos) << C.Matrix << " " << Square << "\n" << G;
    // Catches cells that are run without need, which the searches above would not notice.
    EXPECT_EQ(R.Output->NestedRuns, int(C.Squares.size())) << C.Matrix << "\n" << G;
  }
}

TEST(PdfShadings, UncolouredTilingPatternTakesTheColourGivenWithIt) {
  // The colour space names DeviceRGB as the base for the pattern, so scn takes three components,
  // here blue, before the pattern's name.
  TPdfFixture F = PageFixture("/CS0 cs 0 0 1 /P0 scn 0 0 10 10 re f", "/ColorSpace<</CS0[/Pattern/DeviceRGB]>>/Pattern<</P0 5 0 R>>");
  // PaintType 2: the cell's content sets no colour itself and must be painted in the one given to
  // scn.
  F.Obj(5, "<</PatternType 1/PaintType 2/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources<<>>/Length 12>>\n"
           "stream\n0 0 5 5 re f\nendstream");
  const std::string G = Graphics(F);
  EXPECT_NE(G.find("fill=\"#0000ff\" d=\"M0 133.33h6.6667"), std::string::npos) << G;
}

TEST(PdfShadings, SoftMaskChangesOnlyWhenAGraphicsStateNamesOne) {
  const std::string Res = "/ExtGState<</M<</SMask<</S/Luminosity/G 5 0 R>>>>/Plain<</ca 0.5>>/None<</SMask/none>>>>";
  // Plain has no SMask entry, so it must set the fill opacity and leave the mask from M in place.
  TPageRun WithMask(PageFixture("/M gs /Plain gs", Res));
  WithMask.Run();
  EXPECT_NE(WithMask.State().SoftMask, nullptr);
  EXPECT_DOUBLE_EQ(WithMask.State().FillAlpha, 0.5);
  // The name none is a value of its own and removes the mask, unlike a missing entry.
  TPageRun Cleared(PageFixture("/M gs /None gs", Res));
  Cleared.Run();
  EXPECT_EQ(Cleared.State().SoftMask, nullptr);
}

TEST(PdfShadings, GraphicsStateSetsLineParametersAndStrokeOpacity) {
  // D holds the dash lengths and then the phase, BM a list whose first mode is expected to be
  // taken, and Font a font with its size, set here without any Tf.
  TPageRun R(PageFixture("/G gs", "/ExtGState<</G<</LW 3/LC 1/LJ 2/ML 7/D[[4 2]1]/CA 0.25/BM[/Multiply/Normal]"
                                  "/Font[<</Type/Font/Subtype/Type1/BaseFont/Helvetica>> 12]>>>>"));
  R.Run();
  // A reference into the run, so R has to outlive the checks.
  const TPDFState& S = R.State();
  EXPECT_DOUBLE_EQ(S.LineWidth, 3);
  EXPECT_EQ(S.LineCap, lcRound);
  EXPECT_EQ(S.LineJoin, ljBevel);
  EXPECT_FLOAT_EQ(S.MiterLimit, 7);
  ASSERT_EQ(S.DashArray.size(), 2u);
  EXPECT_FLOAT_EQ(S.DashArray[0], 4);
  EXPECT_FLOAT_EQ(S.DashPhase, 1);
  EXPECT_DOUBLE_EQ(S.StrokeAlpha, 0.25);
  EXPECT_EQ(U8Text(S.BlendMode), "Multiply");
  EXPECT_NE(S.Font, nullptr);
  EXPECT_DOUBLE_EQ(S.FontSize, 12);
}

}  // namespace
}  // namespace qv
