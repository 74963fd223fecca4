/*
 * Checks the affine matrix behind the canvas: how coefficients are classed into a kind, and how
 * products, inverses, mapped points and rectangles, and text forms come out. The kind is kept in
 * Flags beside the coefficients and lets operations take short cuts, so several tests check that
 * the two still agree after a change. Products are judged by where they send points, which also
 * pins down the order of application. The last tests cover the heap-allocated wrapper and the
 * stack that saves and restores a current matrix.
 */
#include <gtest/gtest.h>

#include <memory>

#include "canvas/matrix.h"
#include "rtl/exceptions.h"

using namespace qv;

namespace {

// Goes through Init so that Flags match the coefficients. A point (x, y) maps to (a*x + c*y + e,
// b*x + d*y + f).
THtMatrixData M(float a, float b, float c, float d, float e, float f) {
  THtMatrixData m;
  m.Init(a, b, c, d, e, f);
  return m;
}

// Narrows character by character, which is right only for ASCII; the matrix texts compared here
// contain nothing else.
std::string U8(const String& s) { return std::string(s.begin(), s.end()); }

}  // namespace

// Cases sit on both sides of each tolerance: a shift of 0.00005 is ignored and 0.001 counts, while
// an off-diagonal value already counts at 0.00001. A scale of -0.00000005 is too close to zero to
// be classed as negative.
TEST(Matrix, FlagThresholds) {
  struct Case {
    THtMatrixData m;
    THtMatrixFlag flag;
  } cases[] = {
      {M(1, 0, 0, 1, 0.00005f, 0), mfIdentity},       {M(1, 0, 0, 1, 0.001f, 0), mfTranslation},
      {M(1, 0.000001f, 0, 1, 0, 0), mfIdentity},      {M(1, 0.00001f, 0, 1, 0, 0), mfRotation},
      {M(-0.00000005f, 0, 0, 1, 0, 0), mfScale},      {M(-0.5f, 0, 0, 1, 0, 0), mfNegativeScale},
      {M(1, 0, 0, 1.00005f, 3, 0), mfTranslation},    {M(1, 0, 0, 1.001f, 0, 0), mfScale},
  };
  for (const Case& c : cases) EXPECT_EQ(c.m.Flags, c.flag) << c.m.a11() << " " << c.m.a12() << " " << c.m.a31();
}

TEST(Matrix, MultiplyAppliesTheArgumentFirst) {
  THtMatrixData t = M(1, 0, 0, 1, 10, 0);
  const THtMatrixData s = M(2, 0, 0, 2, 0, 0);
  // The argument acts first: 1 is doubled to 2, then shifted to 12. Scale below acts last instead,
  // giving (1 + 10) * 2 = 22.
  t.Multiply(s);
  EXPECT_EQ(t.TransformPoint(TPointF(1, 0)), TPointF(12, 0));
  EXPECT_EQ(t.Flags, mfScale);

  THtMatrixData t2 = M(1, 0, 0, 1, 10, 0);
  t2.Scale(2, 2);
  EXPECT_EQ(t2.TransformPoint(TPointF(1, 0)), TPointF(22, 0));

  // An identity-flagged argument changes nothing, whatever its coefficients say.
  THtMatrixData junk;
  // Writing to Data directly leaves Flags at identity, and Multiply goes by Flags; code that
  // changes coefficients this way must call UpdateFlags.
  junk.Data[0] = 5;
  junk.Data[4] = 7;
  THtMatrixData before = t;
  t.Multiply(junk);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.Data[i], before.Data[i]);
}

TEST(Matrix, MultiplyMatchesFullProductForEveryKind) {
  // The short cuts must give the same matrix as the general product.
  const THtMatrixData args[] = {M(1, 0, 0, 1, 3, -4), M(2, 0, 0, 3, 1, 1), M(-1, 0, 0, 2, 0, 5),
                                M(0.6f, 0.8f, -0.8f, 0.6f, 2, 3)};
  const THtMatrixData selves[] = {THtMatrixData::Identity(), M(1, 0, 0, 1, 5, 6), M(2, 0, 0, 0.5f, 1, 0),
                                  M(0, 1, -1, 0, 4, 4)};
  // Three points not on one line fix an affine map, so agreement on these means the whole matrix
  // agrees.
  const TPointF probes[] = {{0, 0}, {1, 0}, {0, 1}, {3, -7}};
  for (const auto& self : selves)
    for (const auto& arg : args) {
      THtMatrixData r = self;
      r.Multiply(arg);
      for (const TPointF& p : probes) {
        const TPointF expect = self.TransformPoint(arg.TransformPoint(p));
        const TPointF got = r.TransformPoint(p);
        EXPECT_NEAR(got.X, expect.X, 1e-4);
        EXPECT_NEAR(got.Y, expect.Y, 1e-4);
      }
      // Recomputes the flags from the product's coefficients, to show that the short cuts leave
      // the same kind behind.
      THtMatrixData flags = r;
      flags.UpdateFlags();
      EXPECT_EQ(r.Flags, flags.Flags);
    }
}

TEST(Matrix, RotationTurnsClockwiseOnScreen) {
  THtMatrixData r;
  r.CreateRotation(90);
  const TPointF p = r.TransformPoint(TPointF(1, 0));
  EXPECT_NEAR(p.X, 0, 1e-6);
  EXPECT_NEAR(p.Y, 1, 1e-6);
  EXPECT_TRUE(r.HasRotation());

  // The corner (10, 0) goes to (0, 10) and (0, 20) to (-20, 0); the result is the upright box
  // around the turned corners.
  const TRectF b = r.TransformRect(TRectF(0, 0, 10, 20));
  EXPECT_NEAR(b.Left, -20, 1e-4);
  EXPECT_NEAR(b.Top, 0, 1e-4);
  EXPECT_NEAR(b.Right, 0, 1e-4);
  EXPECT_NEAR(b.Bottom, 10, 1e-4);

  // Rotate applies after the existing transformation.
  THtMatrixData t = M(1, 0, 0, 1, 10, 0);
  t.Rotate(90);
  // The origin is first shifted to (10, 0) and then turned to (0, 10); rotating first would have
  // left it at (10, 0).
  const TPointF q = t.TransformPoint(TPointF(0, 0));
  EXPECT_NEAR(q.X, 0, 1e-5);
  EXPECT_NEAR(q.Y, 10, 1e-5);
}

TEST(Matrix, InverseIsRelativeToTheCoefficients) {
  THtMatrixData a = M(2, 0, 0, 2, 10, 10);
  ASSERT_TRUE(a.Inverse());
  const float expect[6] = {0.5f, 0, 0, 0.5f, -5, -5};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(a.Data[i], expect[i]);

  // Small but valid scales invert.
  for (float s : {0.001f, 0.005f}) {
    // For s = 0.001 the determinant is only 0.000001, so a fixed cut-off could take it for
    // singular. The probe is the image of (3, 4), which the inverse must give back.
    THtMatrixData m = M(s, 0, 0, s, 1, 2);
    ASSERT_TRUE(m.Inverse()) << s;
    const TPointF p = m.TransformPoint(TPointF(1 + 3 * s, 2 + 4 * s));
    EXPECT_NEAR(p.X, 3, 1e-3);
    EXPECT_NEAR(p.Y, 4, 1e-3);
  }
  // Rank-deficient matrices do not, and leave the identity.
  for (const THtMatrixData& sing : {M(1, 2, 2, 4, 5, 5), M(0, 0, 0, 0, 1, 1), M(1e-3f, 1e-3f, 1, 1, 0, 0)}) {
    THtMatrixData m = sing;
    EXPECT_FALSE(m.Inverse());
    EXPECT_EQ(m.Flags, mfIdentity);
    EXPECT_EQ(m.a11(), 1);
    EXPECT_EQ(m.a31(), 0);
  }
}

TEST(Matrix, IntegerPointsRoundHalfToEven) {
  // 0.5 goes to the even 0 and 1.5 to the even 2; both are exact in a float, so the ties are real.
  EXPECT_EQ(M(0.5f, 0, 0, 0.5f, 0, 0).TransformPoint(TPoint(1, 1)), TPoint(0, 0));
  EXPECT_EQ(M(1.5f, 0, 0, 1.5f, 0, 0).TransformPoint(TPoint(1, 1)), TPoint(2, 2));
}

TEST(Matrix, TransformRectByKind) {
  EXPECT_EQ(M(1, 0, 0, 1, 2, 3).TransformRect(TRectF(0, 0, 1, 1)), TRectF(2, 3, 3, 4));
  EXPECT_EQ(M(2, 0, 0, 3, 1, 0).TransformRect(TRectF(1, 1, 2, 2)), TRectF(3, 3, 5, 6));
  // Mirroring turns the edges 1 and 2 into -1 and -2, which must be swapped to keep Left below
  // Right.
  EXPECT_EQ(M(-1, 0, 0, 1, 0, 0).TransformRect(TRectF(1, 1, 2, 2)), TRectF(-2, 1, -1, 2));
}

TEST(Matrix, TextForms) {
  struct Case {
    THtMatrixData m;
    bool px;
    const char* text;
  } cases[] = {
      {M(2, 0, 0, 3, 0, 0), false, " scale(2,3)"},
      {M(2, 0, 0, 3, 5, 0), false, "matrix(2,0,0,3,5,0)"},
      {M(1, 0, 0, 1, 1.25f, -0.5f), false, "translate(1.25,-.5)"},
      {M(1, 0, 0, 1, 1.25f, -0.5f), true, "translate(1.25px,-.5px)"},
      {THtMatrixData::Identity(), false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(c.m.AsString(c.px)), c.text);

  // The wrapper writes shift and scale as separate parts, where the plain matrix data uses the
  // matrix() form for such a mix.
  THtCustomMatrix cm(2, 0, 0, 2, 5, 0);
  EXPECT_EQ(U8(cm.AsString(false)), " translate(5,0) scale(2,2)");
  THtMatrixData r;
  r.CreateRotation(90);
  EXPECT_EQ(U8(r.AsStringScaleRotate()), "matrix(0,1,-1,0,0,0)");
  // The shift of 7, 7 is left out, so a pure scale remains.
  EXPECT_EQ(U8(M(2, 0, 0, 1, 7, 7).AsStringScaleRotate()), " scale(2,1)");
}

TEST(Matrix, ScaleFactorAndSameScaleRotate) {
  EXPECT_FLOAT_EQ(M(3, 4, 0, 1, 0, 0).ScaleFactor(), 5);
  // The square of 3e30 is beyond the range of a float, so the length can't be computed from plain
  // float squares.
  EXPECT_FLOAT_EQ(M(3e30f, 4e30f, 0, 1, 0, 0).ScaleFactor(), 5e30f);
  // The shifts differ but are not compared; a scale difference of 0.0000005 passes and 0.00001
  // does not.
  const THtMatrixData a = M(1, 0, 0, 1, 5, 5), b = M(1.0000005f, 0, 0, 1, 0, 0), c = M(1.00001f, 0, 0, 1, 0, 0);
  EXPECT_TRUE(a.SameScaleRotate(&b));
  EXPECT_FALSE(a.SameScaleRotate(&c));
}

TEST(MatrixStack, SaveMultiplyRestore) {
  THtCustomMatrixStack stack(true);
  stack.Multiply(M(2, 0, 0, 2, 0, 0));
  stack.SaveState();
  stack.Multiply(M(1, 0, 0, 1, 5, 0));
  // The newest matrix acts first: 0 is shifted to 5, then doubled to 10.
  EXPECT_EQ(stack.CurrentMatrix->TransformPoint(TPointF(0, 0)), TPointF(10, 0));
  stack.RestoreState();
  EXPECT_EQ(stack.CurrentMatrix->TransformPoint(TPointF(1, 0)), TPointF(2, 0));
  // Count covers saved states only, not the current matrix. A restore with nothing saved throws
  // and leaves the current matrix in place.
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_THROW(stack.RestoreState(), rtl::EAssertionFailed);
  EXPECT_NE(stack.CurrentMatrix, nullptr);

  // A saved matrix left on an owning stack is freed with it (the leak checker watches).
  auto s2 = std::make_unique<THtCustomMatrixStack>(true);
  s2->SaveState();
  s2->SaveState();
}

TEST(CustomMatrix, CloneAndDeterminant) {
  // The factories and Clone return raw pointers that the caller must free.
  std::unique_ptr<THtCustomMatrix> r(THtCustomMatrix::CreateRotation(30));
  std::unique_ptr<THtCustomMatrix> c(r->Clone());
  EXPECT_EQ(c->Matrix.Flags, mfRotation);
  EXPECT_NEAR(c->Determinant(), 1, 1e-6);
  std::unique_ptr<THtCustomMatrix> s(THtCustomMatrix::CreateScaled(2, 3));
  EXPECT_FLOAT_EQ(s->Determinant(), 6);
  EXPECT_FALSE(s->IsIdentity());
}
