#include "fonts/charstring_interpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"

namespace qv {
namespace {

// Charstring bytes: numbers become operands (the short forms where they fit), strings of the
// form "op" name operators.
struct TCS {
  TBytes B;
  TCS& N(int32_t v) {
    if (v >= -107 && v <= 107) {
      B.push_back(uint8_t(v + 139));
    } else if (v >= 108 && v <= 1131) {
      v -= 108;
      B.push_back(uint8_t(247 + v / 256));
      B.push_back(uint8_t(v % 256));
    } else if (v >= -1131 && v <= -108) {
      v = -v - 108;
      B.push_back(uint8_t(251 + v / 256));
      B.push_back(uint8_t(v % 256));
    } else {
      B.push_back(28);
      B.push_back(uint8_t(v >> 8));
      B.push_back(uint8_t(v));
    }
    return *this;
  }
  TCS& Ns(std::initializer_list<int32_t> vs) {
    for (int32_t v : vs) N(v);
    return *this;
  }
  TCS& Op(int32_t op) {
    if (op >= 3072) {
      B.push_back(12);
      B.push_back(uint8_t(op - 3072));
    } else {
      B.push_back(uint8_t(op));
    }
    return *this;
  }
  TCS& Raw(std::initializer_list<uint8_t> bytes) {
    B.insert(B.end(), bytes);
    return *this;
  }
};

enum : int32_t {
  hstem = 1, vstem = 3, vmoveto = 4, rlineto = 5, hlineto = 6, vlineto = 7, rrcurveto = 8, closepath = 9,
  callsubr = 10, ret = 11, hsbw = 13, endchar = 14, hstemhm = 18, hintmask = 19, cntrmask = 20, rmoveto = 21,
  hmoveto = 22, callgsubr = 29, hvcurveto = 31, opAnd = 3075, opAbs = 3081, opAdd = 3082, opSub = 3083,
  opDiv = 3084, opNeg = 3086, callothersubr = 3088, opPop = 3089, opMul = 3096, opSqrt = 3098, opExch = 3100,
  opIndex = 3101, opSeac = 3078, setcurrentpoint = 3105, hflex = 3106, opRandom = 3095
};

struct TRun {
  THtCustomPath Path{false};
  TOTFGlyph Glyph;
  TCharstringState S;
  TCFFIndex Local, Global;

  explicit TRun(bool Type2) {
    S.Path = &Path;
    S.IsType2 = Type2;
    S.WidthPending = Type2;
    S.Glyph = &Glyph;
    S.GlobalSubrs = &Global;
    S.LocalSubrs = &Local;
  }
  void Run(const TCS& c) { RunCharstring(S, c.B); }
  std::vector<int32_t> Stack() const {
    return std::vector<int32_t>(S.Operands + S.Bottom, S.Operands + S.Bottom + S.Count);
  }
  // The records as text: M x y, L x y, C x y x y x y, Z.
  std::string Outline() const {
    std::ostringstream o;
    for (int32_t i = 0; i < Path.Count(); ++i) {
      const THtPathRec& r = Path.Recs(i);
      if (i) o << ' ';
      switch (r.Kind) {
        case prMoveTo: o << "M " << r.Point.X << ' ' << r.Point.Y; break;
        case prLineTo: o << "L " << r.Point.X << ' ' << r.Point.Y; break;
        case prCurveTo:
          o << 'C';
          for (const TPointF& p : r.Points) o << ' ' << p.X << ' ' << p.Y;
          break;
        case prCloseFigure: o << 'Z'; break;
        default: o << '?'; break;
      }
    }
    return o.str();
  }
};

TEST(Charstring, WidthRule) {
  struct Case {
    TCS cs;
    int32_t width;
    std::string outline;
  };
  const Case cases[] = {
      {TCS().Ns({500, 10, 20}).Op(rmoveto), 500, "M 10 20"},
      {TCS().Ns({10, 20}).Op(rmoveto), INT32_MAX, "M 10 20"},
      {TCS().Ns({400, 30}).Op(hmoveto), 400, "M 30 0"},
      {TCS().Ns({400, 30}).Op(vmoveto), 400, "M 0 30"},
      {TCS().Ns({300, 1, 2, 3, 4}).Op(hstemhm).Ns({5, 5}).Op(rmoveto), 300, "M 5 5"},
      // Only the first stack-clearing operator can carry the width.
      {TCS().Ns({1, 2}).Op(hstem).Ns({300, 5, 5}).Op(rmoveto), INT32_MAX, "M 300 5"},
  };
  for (const Case& c : cases) {
    TRun r(true);
    r.Run(c.cs);
    EXPECT_EQ(r.Glyph.AdvanceWidth, c.width) << c.outline;
    EXPECT_EQ(r.Outline(), c.outline);
  }
}

TEST(Charstring, HintMasksSkipTheirBytes) {
  // Two hstemhm pairs and an implicit vstem pair: one mask byte (0xFF would read as an operand).
  TRun a(true);
  a.Run(TCS().Ns({1, 2, 3, 4}).Op(hstemhm).Ns({5, 6}).Op(hintmask).Raw({0xFF}).Ns({7, 8}).Op(rmoveto));
  EXPECT_EQ(a.S.HintCount, 3);
  EXPECT_EQ(a.Outline(), "M 7 8");
  // Nine stems: two bytes.
  TRun b(true);
  b.Run(TCS().Ns({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}).Op(hstemhm).Op(hintmask)
            .Raw({0xFF, 0xFF}).Ns({7, 8}).Op(rmoveto));
  EXPECT_EQ(b.Outline(), "M 7 8");
  // Five hstem pairs and four vstem pairs declared with hstem and vstem count the same way.
  TRun c(true);
  c.Run(TCS().Ns({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Op(hstem).Ns({1, 2, 3, 4, 5, 6, 7, 8}).Op(vstem).Op(cntrmask)
            .Raw({0xFF, 0xFF}).Ns({7, 8}).Op(rmoveto));
  EXPECT_EQ(c.S.HintCount, 9);
  EXPECT_EQ(c.Outline(), "M 7 8");
}

TEST(Charstring, Operand255) {
  for (bool type2 : {true, false}) {
    TRun r(type2);
    r.Run(TCS().Raw({255, 0x00, 0x01, 0x80, 0x00}));
    EXPECT_EQ(r.Stack(), std::vector<int32_t>{type2 ? 1 : 98304});
  }
  TRun neg(true);
  neg.Run(TCS().Raw({255, 0xFF, 0xFF, 0x80, 0x00}));  // -0.5 rounds towards minus infinity
  EXPECT_EQ(neg.Stack(), std::vector<int32_t>{-1});
}

TEST(Charstring, SubroutineBias) {
  TRun r(true);
  for (int i = 0; i < 100; ++i) r.Local.Items.push_back(TCS().N(i).B);
  r.Run(TCS().N(-107).Op(callsubr));
  EXPECT_EQ(r.Stack(), std::vector<int32_t>{0});
  // 5 + 107 = 112 is past the 100 subroutines: the stack is cleared.
  TRun s(true);
  s.Local = r.Local;
  s.Run(TCS().Ns({1, 2, 5}).Op(callsubr));
  EXPECT_TRUE(s.Stack().empty());
  for (int i = 100; i < 113; ++i) s.Local.Items.push_back(TCS().N(i - 100).B);
  s.Run(TCS().N(5).Op(callsubr));
  EXPECT_EQ(s.Stack(), std::vector<int32_t>{12});
  // A biased index below 0 is a failed assertion.
  TRun t(true);
  t.Local = r.Local;
  EXPECT_THROW(t.Run(TCS().N(-108).Op(callsubr)), rtl::EAssertionFailed);
  // Global subroutines, with the local set absent: the global set stands in.
  TRun g(true);
  g.Global.Items.push_back(TCS().N(9).B);
  g.S.LocalSubrs = nullptr;
  g.Run(TCS().N(-107).Op(callsubr).N(-107).Op(callgsubr));
  EXPECT_EQ(g.Stack(), (std::vector<int32_t>{9, 9}));
  // Type 1 numbers are not biased.
  TRun one(false);
  one.Local = r.Local;
  one.Run(TCS().N(3).Op(callsubr));
  EXPECT_EQ(one.Stack(), std::vector<int32_t>{3});
}

TEST(Charstring, EndcharInASubroutineEndsOnlyThatRun) {
  TRun r(true);
  r.Local.Items.push_back(TCS().N(1).Op(endchar).N(2).B);
  r.Run(TCS().N(-107).Op(callsubr).N(3));
  EXPECT_EQ(r.Stack(), (std::vector<int32_t>{1, 3}));
}

TEST(Charstring, CurvesAndFlex) {
  TRun r(true);
  r.Run(TCS().Ns({0, 100}).Op(rmoveto).Ns({10, 0, 20, 30, 40, 50}).Op(rrcurveto).Ns({10, 20, 30, 40}).Op(hvcurveto));
  EXPECT_EQ(r.Outline(), "M 0 100 C 10 100 30 130 70 180 C 80 180 100 210 100 250");
  // hflex ends on the start y, whatever dy2 is.
  TRun h(true);
  h.Run(TCS().Ns({0, 100}).Op(rmoveto).Ns({10, 10, 37, 10, 10, 10, 10}).Op(hflex));
  EXPECT_EQ(h.Outline(), "M 0 100 C 10 100 20 137 30 137 C 40 137 50 100 60 100");
  // A move by nothing still starts a new figure, so the figures are not joined.
  TRun z(true);
  z.Run(TCS().Ns({0, 0}).Op(rmoveto).Ns({10, 0}).Op(rlineto).N(0).Op(hmoveto).Ns({10, 0}).Op(rlineto));
  EXPECT_EQ(z.Outline(), "M 0 0 L 10 0 Z M 10 0 L 20 0");
  // Lines alternate from horizontal.
  TRun l(true);
  l.Run(TCS().Ns({0, 0}).Op(rmoveto).Ns({10, 20, 30}).Op(hlineto).Ns({5, 6}).Op(vlineto));
  EXPECT_EQ(l.Outline(), "M 0 0 L 10 0 L 10 20 L 40 20 L 40 25 L 46 25");
}

TEST(Charstring, Type1SideBearingClosepathAndFlex) {
  // hsbw puts the pen at the side bearing; an rmoveto after closepath starts the next contour.
  TRun r(false);
  r.Run(TCS().Ns({50, 600}).Op(hsbw).Ns({0, 10}).Op(rmoveto).Ns({100, 0}).Op(rlineto).Op(closepath)
            .Ns({0, 50}).Op(rmoveto).Ns({10, 10}).Op(rlineto).Op(closepath).Op(endchar));
  EXPECT_EQ(r.Glyph.LeftSideBearing, 50);
  EXPECT_EQ(r.Glyph.AdvanceWidth, 600);
  EXPECT_EQ(r.Outline(), "M 50 10 L 150 10 Z M 150 60 L 160 70 Z");

  // A flex: other subroutine 1, seven rmoveto points (the first the reference point), other
  // subroutine 0 with the flex height and end point; then pop pop setcurrentpoint.
  TRun f(false);
  TCS c;
  c.Ns({0, 0}).Op(hsbw).Ns({0, 0}).Op(rmoveto);
  c.Ns({0, 1}).Op(callothersubr);
  const int32_t pts[7][2] = {{50, 5}, {-40, 0}, {20, 10}, {20, 0}, {20, 0}, {20, -10}, {20, 0}};
  for (auto& p : pts) c.Ns({p[0], p[1]}).Op(rmoveto).Ns({0, 2}).Op(callothersubr);
  c.Ns({50, 100, 0, 3, 0}).Op(callothersubr).Op(opPop).Op(opPop).Op(setcurrentpoint);
  f.Run(c);
  EXPECT_TRUE(f.Stack().empty());
  EXPECT_EQ(f.Outline(), "M 0 0 C 10 5 30 15 50 15 C 70 15 90 5 110 5");
  // The flex end without a flex draws nothing and leaves the stack empty.
  TRun e(false);
  e.Run(TCS().Ns({50, 3, 4, 3, 0}).Op(callothersubr).Op(opPop).Op(opPop).Op(setcurrentpoint));
  EXPECT_TRUE(e.Stack().empty());
  EXPECT_TRUE(e.Path.Empty());
  // Hint replacement: subr# 1 3 callothersubr pop callsubr runs subroutine 0.
  TRun h(false);
  h.Local.Items = {TCS().N(77).B, TCS().N(88).B};
  h.Run(TCS().Ns({1, 1, 3}).Op(callothersubr).Op(opPop).Op(callsubr));
  EXPECT_EQ(h.Stack(), std::vector<int32_t>{77});
  // seac leaves its operands for the accented-glyph builder.
  TRun s(false);
  s.Run(TCS().Ns({0, 500}).Op(hsbw).Ns({10, 200, 300, 65, 194}).Op(opSeac).N(1).Op(endchar));
  EXPECT_TRUE(s.Path.Empty());
  EXPECT_EQ(s.Stack(), (std::vector<int32_t>{10, 200, 300, 65, 194}));
}

TEST(Charstring, Arithmetic) {
  struct Case {
    TCS cs;
    std::vector<int32_t> stack;
  };
  const Case cases[] = {
      {TCS().Ns({7, 2}).Op(opDiv), {3}},
      {TCS().Ns({-7, 2}).Op(opDiv), {-3}},
      {TCS().Ns({7, 0}).Op(opDiv), {0}},
      {TCS().Raw({255, 0x80, 0, 0, 0}).N(-1).Op(opDiv), {INT32_MAX}},
      {TCS().Raw({255, 0x7F, 0xFF, 0xFF, 0xFF}).N(2).Op(opMul), {INT32_MAX}},
      {TCS().Raw({255, 0x7F, 0xFF, 0xFF, 0xFF}).N(1).Op(opAdd), {INT32_MAX}},
      {TCS().Raw({255, 0x80, 0, 0, 0}).N(1).Op(opSub), {INT32_MIN}},
      {TCS().Raw({255, 0x80, 0, 0, 0}).Op(opNeg), {INT32_MAX}},
      {TCS().Raw({255, 0x80, 0, 0, 0}).Op(opAbs), {INT32_MAX}},
      {TCS().N(-9).Op(opSqrt), {0}},
      {TCS().N(10).Op(opSqrt), {3}},
      {TCS().Ns({1, 0}).Op(opAnd), {0}},
      {TCS().N(1).Op(opExch), {1}},          // too few operands: nothing changes
      {TCS().Op(opAdd), {0}},                // missing operands are 0
      {TCS().Ns({5, 6, 7, 1}).Op(opIndex), {5, 6, 7, 6}},
      {TCS().Ns({5, 6, 7, 9}).Op(opIndex), {5, 6, 7}},
  };
  for (const Case& c : cases) {
    TRun r(false);
    r.Run(c.cs);
    EXPECT_EQ(r.Stack(), c.stack);
  }
}

TEST(Charstring, BoundsEndTheGlyph) {
  auto message = [](TRun& r, const TCS& c) {
    try {
      r.Run(c);
    } catch (const EHtFontException& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  TRun a(true);
  EXPECT_EQ(message(a, TCS().Op(opRandom)), "unknown charpath command");
  TRun b(true);
  EXPECT_EQ(message(b, TCS().Op(2)), "unknown charpath command");
  // 1026 operands between two clears.
  TCS many;
  for (int i = 0; i < 1026; ++i) many.N(1);
  TRun c(true);
  EXPECT_EQ(message(c, many), "Charstring operand stack overflow");
  // A subroutine that calls itself.
  TRun d(true);
  d.Local.Items.push_back(TCS().N(-107).Op(callsubr).B);
  EXPECT_EQ(message(d, TCS().N(-107).Op(callsubr)), "Charstring subroutines nested too deeply");
  // Subroutines that call the next one twice fan out exponentially; the budget stops them.
  TRun e(true);
  for (int i = 0; i < 10; ++i) {
    TCS s;
    for (int k = 0; k < 20; ++k) s.N(i - 107 + 1).Op(callsubr);
    e.Local.Items.push_back(s.B);
  }
  EXPECT_EQ(message(e, TCS().N(-107).Op(callsubr)), "Charstring operation limit exceeded");
}

}  // namespace
}  // namespace qv
