// The page output: the page block, text runs with their offsets, escaping and culling, clip
// groups defined once and reopened, merged paths, the single clipped path and the defs block.
#include <gtest/gtest.h>

#include <string>

#include "pdf_page_fixture.h"

namespace qv {
namespace {

// A run of the characters of Text at (X, Y) with the given offsets after each character.
void SetRun(TPDFOutput& O, const std::u16string& Text, float X, float Y, const std::vector<float>& Offsets = {}) {
  // The run state is filled by hand, with no content stream behind it. The matrix elements are
  // written directly, so UpdateFlags has to follow before the matrix is used. RunTransformed is
  // left as it was; a rotated run has to set it afterwards.
  O.RunMatrix.Reset();
  O.RunMatrix.a31() = X;
  O.RunMatrix.a32() = Y;
  O.RunMatrix.UpdateFlags();
  O.RunClass = u"f1";
  O.RunFontSize = 10;
  // Offsets may be shorter than Text; the missing ones count as 0.
  for (size_t i = 0; i < Text.size(); ++i) O.AddRunChar(Text[i], i < Offsets.size() ? Offsets[i] : 0);
  // The pen end assumes 5 units a character, half the font size of 10: "in" set at x 10 ends at
  // 20.
  O.RunEndX = X + 5 * float(Text.size());
  O.RunEndY = Y;
}

// Flushing first turns the run still being collected into a record. The bar after each text record
// lets an exact comparison also catch a run that was split in two.
std::string TextOf(TPDFOutput& O) {
  O.FlushText();
  std::string S;
  for (const TPDFRec& R : O.Records)
    if (R.Kind == prkText) S += U8Text(R.Content) + "|";
  return S;
}

std::unique_ptr<THtCustomPath> Rect(float X, float Y, float W, float H) {
  auto P = std::make_unique<THtCustomPath>();
  P->AddRectangle(X, Y, W, H);
  return P;
}

TEST(PdfOutput, LandscapePageBlockCarriesItsSizeAndOrientation) {
  TPdfFixture F = PageFixture("");
  // Redefines the fixture's page without Contents, so only the page frame is written. At 4/3
  // pixels a point, 842 x 595 becomes 1122.67 x 793.33; the section keeps the fraction, the div
  // rounds to 1123 x 793.
  F.Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 842 595]>>");
  const std::string H = PageHTML(F);
  EXPECT_NE(H.find("<doc-section size=\"1122.67px 793.33px landscape\"/>"), std::string::npos) << H;
  EXPECT_NE(H.find("<div class=\"part pdfpage\" orientation=\"landscape\" _toc_id=\"pdfpage0\" index=\"0\" "
                   "id=\"pdfpage0\" style=\"width:1123px;height:793px;\">\n<svg xmlns=\"http://www.w3.org/2000/svg\""),
            std::string::npos)
      << H;
  EXPECT_NE(H.find("</svg>\n</div></doc-section>"), std::string::npos) << H;
}

TEST(PdfOutput, RunOffsetsWithinTheThresholdGiveXAndY) {
  TPDFOutput O(nullptr, nullptr);
  // x is written with one decimal, 10.26 as 10.3. The offsets 0.1 and -0.15 are too small to call
  // for a dx list.
  SetRun(O, u"abc", 10.26f, 20, {0.1f, -0.15f, 5});  // the offset after the last character never counts
  EXPECT_EQ(TextOf(O), "<text class=\"f1\" y=\"20\" x=\"10.3\">abc</text>|");
}

TEST(PdfOutput, ALargeGapStartsDxAtTheRunPositionUpToTheLastSignificantOffset) {
  TPDFOutput O(nullptr, nullptr);
  // Here dx replaces x: its first entry is the run position, and the 3 after "a" moves "b". The
  // small and zero offsets behind it are cut off.
  SetRun(O, u"abcd", 10, 20, {3, 0.05f, 0, 0});
  EXPECT_EQ(TextOf(O), "<text class=\"f1\" y=\"20\" dx=\"10 3\">abcd</text>|");
  TPDFOutput O2(nullptr, nullptr);
  // Entries of dx go by position, so the zero after "a" has to stay to bring the .5 to "c".
  SetRun(O2, u"abcd", 10, 20, {0, 0.5f, 0.05f, 0});
  EXPECT_EQ(TextOf(O2), "<text class=\"f1\" y=\"20\" dx=\"10 0 .5\">abcd</text>|");
}

TEST(PdfOutput, TransformedRunCarriesItsMatrixAndDxFromZero) {
  TPDFOutput O(nullptr, nullptr);
  SetRun(O, u"ab", 10, 20, {2, 0});
  // A quarter turn that already holds the position (10, 20). So x and y must be absent and dx
  // starts at 0; writing the position again would move the text twice.
  O.RunMatrix.Init(0, 1, -1, 0, 10, 20);
  O.RunMatrix.UpdateFlags();
  O.RunTransformed = true;
  const std::string T = TextOf(O);
  EXPECT_NE(T.find(" transform=\""), std::string::npos) << T;
  EXPECT_NE(T.find(" dx=\"0 2\""), std::string::npos) << T;
  EXPECT_EQ(T.find(" x=\""), std::string::npos) << T;
  EXPECT_EQ(T.find(" y=\""), std::string::npos) << T;
}

TEST(PdfOutput, RunTextIsEscapedOnlyWhereMarkupNeedsItAndLosesControlCharacters) {
  TPDFOutput O(nullptr, nullptr);
  SetRun(O, u"a<b", 0, 0);
  EXPECT_NE(TextOf(O).find(">a&lt;b</text>"), std::string::npos);
  TPDFOutput Q(nullptr, nullptr);
  SetRun(Q, u"say \"hi\" 'x'", 0, 0);
  EXPECT_NE(TextOf(Q).find(">say \"hi\" 'x'</text>"), std::string::npos);
  TPDFOutput C(nullptr, nullptr);
  // The length 6 is given because the embedded null would otherwise end the literal. The null and
  // 0x01 are dropped, the tab stays.
  SetRun(C, std::u16string(u"a\0b\x01\tc", 6), 0, 0);
  EXPECT_NE(TextOf(C).find(">ab\tc</text>"), std::string::npos);
  TPDFOutput A(nullptr, nullptr);
  SetRun(A, u"x", 0, 0);
  // Quotes may stand as they are in element text but would end the attribute here, so the class is
  // escaped more strictly than the characters of the run.
  A.RunClass = u"f\" onload=\"x";
  EXPECT_NE(TextOf(A).find("class=\"f&quot; onload=&quot;x\""), std::string::npos);
}

TEST(PdfOutput, RunsOutsideARectangularCullBoxAreDropped) {
  TPDFOutput O(nullptr, nullptr);
  O.CullText = true;
  O.CullRect = TRectF(0, 0, 50, 50);
  SetRun(O, u"in", 10, 20);
  // SetRun moves the position but does not end a run, so the first run has to be flushed before
  // the second is set.
  O.FlushText();
  SetRun(O, u"out", 100, 120);
  EXPECT_EQ(TextOf(O), "<text class=\"f1\" y=\"20\" x=\"10\">in</text>|");
  // The run at (100, 120) leaves no record. For the kept one, baseline 20 and font size 10 give
  // bounds from 8 above to 2 below the baseline.
  ASSERT_EQ(O.Records.size(), 1u);
  EXPECT_FLOAT_EQ(O.Records[0].Bounds.Top, 12);
  EXPECT_FLOAT_EQ(O.Records[0].Bounds.Bottom, 22);
}

TEST(PdfOutput, AFullRunIsWrittenAndTheRestStartsAtThePen) {
  TPDFOutput O(nullptr, nullptr);
  SetRun(O, std::u16string(TPDFOutput::MaxRunLength, u'a'), 0, 10);
  // 777 is no multiple of 5, so SetRun cannot have produced it: the "b" must take its x from
  // RunEndX as it stands at the split.
  O.RunEndX = 777;
  O.AddRunChar(u'b', 0);
  EXPECT_EQ(O.RunLength, 1);
  ASSERT_EQ(O.Records.size(), 1u);
  EXPECT_NE(U8Text(O.Records[0].Content).find(">" + std::string(TPDFOutput::MaxRunLength, 'a') + "</text>"), std::string::npos);
  O.FlushText();
  EXPECT_EQ(U8Text(O.Records[1].Content), "<text class=\"f1\" y=\"10\" x=\"777\">b</text>");
}

TEST(PdfOutput, SameClipRightAfterItsGroupClosedReopensTheGroup) {
  TPDFOutput O(nullptr, nullptr);
  auto C = Rect(0, 0, 10, 10);
  auto P = Rect(1, 1, 2, 2);
  O.SetClip(*C);
  O.AddPath(u" <path fill=\"#FF0000\" d=\"", *P, nullptr);
  O.PopClip();
  --O.ClipDepth;
  // Nothing was drawn since the group closed, so the second path goes into the same group. The
  // third path, drawn without a clip, has to come after the closing tag.
  O.SetClip(*C);
  auto P2 = Rect(3, 3, 2, 2);
  O.AddPath(u" <path fill=\"#00FF00\" d=\"", *P2, nullptr);
  O.PopClip();
  auto P3 = Rect(5, 5, 1, 1);
  O.AddPath(u" <path fill=\"#0000FF\" d=\"", *P3, nullptr);
  O.WriteRecords();
  const std::string G = U8Text(O.GraphicsLayer.AsString());
  EXPECT_EQ(Occurrences(G, "<clipPath "), 1u) << G;
  EXPECT_EQ(Occurrences(G, "<g clip-path="), 1u) << G;
  EXPECT_EQ(Occurrences(G, "</g>"), 1u) << G;
  EXPECT_LT(G.find("#00FF00"), G.find("</g>")) << G;
}

TEST(PdfOutput, PathsWithTheSameOpeningMergeEvenAcrossText) {
  TPDFOutput O(nullptr, nullptr);
  auto A = Rect(0, 0, 1, 1);
  auto B = Rect(5, 5, 1, 1);
  auto C = Rect(9, 9, 1, 1);
  // The opening stops inside the d attribute, so merging two paths means appending more path data
  // to it.
  const String Red = u" <path fill=\"#FF0000\" d=\"";
  O.AddPath(Red, *A, nullptr);
  // Text goes to a layer of its own, so a run between two red paths does not keep them from
  // merging. The blue path has another opening and ends the merge.
  SetRun(O, u"t", 0, 0);
  O.AddPath(Red, *B, nullptr);
  O.AddPath(u" <path fill=\"#0000FF\" d=\"", *C, nullptr);
  O.WriteRecords();
  const std::string G = U8Text(O.GraphicsLayer.AsString());
  EXPECT_EQ(G, " <path fill=\"#FF0000\" d=\"" + U8Text(A->AsString()) + " " + U8Text(B->AsString()) + "\"/>\r" +
                   " <path fill=\"#0000FF\" d=\"" + U8Text(C->AsString()) + "\"/>\r");
  EXPECT_EQ(U8Text(O.TextLayer.AsString()), "<text class=\"f1\" y=\"0\" x=\"0\">t</text>\r");
}

TEST(PdfOutput, ASingleClippedPathCarriesItsClipUnlessItIsLast) {
  auto Build = [](bool More) {
    TPDFOutput O(nullptr, nullptr);
    auto C = Rect(0, 0, 10, 10);
    auto P = Rect(1, 1, 2, 2);
    auto Q = Rect(20, 20, 1, 1);
    O.SetClip(*C);
    O.AddPath(u" <path fill=\"#FF0000\" d=\"", *P, nullptr);
    O.PopClip();
    // With a further record behind it, a group of one path is replaced by a clip-path attribute on
    // that path. As the last record, the group is kept.
    if (More) O.AddPath(u" <path fill=\"#0000FF\" d=\"", *Q, nullptr);
    O.WriteRecords();
    return U8Text(O.GraphicsLayer.AsString());
  };
  const std::string Collapsed = Build(true);
  EXPECT_EQ(Collapsed.find("<g "), std::string::npos) << Collapsed;
  EXPECT_NE(Collapsed.find("\" clip-path=\"url(#cl0)\"/>\r"), std::string::npos) << Collapsed;
  const std::string Kept = Build(false);
  EXPECT_NE(Kept.find("<g clip-path=\"url(#cl0)\">\r <path fill=\"#FF0000\""), std::string::npos) << Kept;
  EXPECT_NE(Kept.find("</g>"), std::string::npos) << Kept;
}

TEST(PdfOutput, DefsHoldGradientsWithoutClipsAndClipsWithTheirRule) {
  TPDFOutput O(nullptr, nullptr);
  O.Definitions = u"<linearGradient id=\"g1\"/>";
  O.WriteRecords();
  EXPECT_EQ(U8Text(O.GraphicsLayer.AsString()), "<defs><linearGradient id=\"g1\"/></defs>");
  TPDFOutput E(nullptr, nullptr);
  auto C = Rect(0, 0, 10, 10);
  auto D = Rect(0, 0, 10, 10);
  E.SetClip(*C, true);
  // Nothing is drawn under these clips, so CommitClip is what gets the pending clip defined and
  // its group opened.
  E.CommitClip();
  E.SetClip(*D, false);
  E.CommitClip();
  E.WriteRecords();
  const std::string G = U8Text(E.GraphicsLayer.AsString());
  // The same path under two rules is two clips; only the even-odd one says so.
  EXPECT_EQ(Occurrences(G, "<clipPath "), 2u) << G;
  EXPECT_EQ(Occurrences(G, "clip-rule=\"evenodd\""), 1u) << G;
  EXPECT_EQ(Occurrences(G, "<g clip-path="), 2u) << G;
}

TEST(PdfOutput, ClipNumbersRunOnAcrossThePagesOfADocument) {
  // Both pages use content stream 4. Two fills under the clip keep the group, and the ids must
  // differ because the pages share one HTML document, where url(#cl1) on the second page would
  // otherwise find the first page's clip.
  TPdfFixture F = PageFixture("0 0 10 10 re W n 0 0 1 1 re f 1 1 1 1 re f");
  F.Obj(2, "<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>")
      .Obj(5, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R>>");
  auto D = LoadPdf(F.Bytes());
  const std::string H = U8Text(D->AsHTML());
  EXPECT_NE(H.find("id=\"cl1\""), std::string::npos) << H;
  EXPECT_NE(H.find("id=\"cl3\""), std::string::npos) << H;
  EXPECT_EQ(Occurrences(H, "<g clip-path=\"url(#cl1)\">"), 1u) << H;
}

TEST(PdfOutput, ContentsArrayJoinsItsStreamsAndSkipsTheRest) {
  TPdfFixture F = PageFixture("1 0 0 rg 0 0");
  // The operands of re are spread over streams 4 and 5, with a string object between them. Joined
  // with a separator they read "0 0 5 5 re"; glued together, "05 5 re" would be one operand short.
  F.Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents[4 0 R 6 0 R 5 0 R]>>")
      .Obj(5, "<</Length 6>>\nstream\n5 5 re\nendstream")
      .Obj(6, "(not a stream)");
  const std::string H = PageHTML(F);
  EXPECT_EQ(Occurrences(H, "<path"), 0u) << H;  // re without f: nothing painted
  TPdfFixture G = F;
  G.Obj(5, "<</Length 8>>\nstream\n5 5 re f\nendstream");
  const std::string H2 = PageHTML(G);
  EXPECT_NE(H2.find("fill=\"#ff0000\" d=\"M0 133.33h6.6667 v-6.6667 h-6.6667 z \"/>"), std::string::npos) << H2;
}

}  // namespace
}  // namespace qv
