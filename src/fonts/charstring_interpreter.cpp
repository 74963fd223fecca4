#include "fonts/charstring_interpreter.h"

#include <algorithm>
#include <cmath>

#include "fonts/font_stream.h"
#include "fonts/opentype_tables.h"

namespace qv {

namespace {

int32_t Saturate(int64_t V) {
  return V > INT32_MAX ? INT32_MAX : V < INT32_MIN ? INT32_MIN : int32_t(V);
}

const TCFFIndex& EmptyIndex() {
  static const TCFFIndex empty;
  return empty;
}

[[noreturn]] void UnknownCommand() { throw EHtFontException(u"unknown charpath command"); }

// The drawing side of the interpreter: the pen, the path records and the operand helpers the
// drawing operators share.
class TDraw {
 public:
  explicit TDraw(TCharstringState& S) : S(S) {}

  int32_t Left() const { return S.Count; }
  float Shift() { return float(S.ShiftOperand()); }

  // The width rule: while the width is pending and the condition on the operand count holds,
  // the first operand is the advance width.
  void Width(bool Condition) {
    if (S.WidthPending && Condition) {
      int32_t w = S.ShiftOperand();
      if (S.Glyph) S.Glyph->AdvanceWidth = w;
    }
  }

  // The last record draws something (a line or a curve), so there is a figure to close.
  bool FigureOpen() const {
    int32_t n = S.Path->Count();
    if (n == 0) return false;
    THtPathRecKind k = S.Path->Recs(n - 1).Kind;
    return k == prLineTo || k == prCurveTo;
  }

  void Close() {
    if (FigureOpen()) S.Path->CloseFigure();
  }

  void MoveBy(float dx, float dy) {
    TPointF p(S.Current.X + dx, S.Current.Y + dy);
    S.Current = p;
    if (S.InFlex) {
      // Inside a Type 1 flex the moves only collect the flex points.
      S.FlexPoints.push_back(p);
      return;
    }
    // Every move starts a new figure, a move by nothing too: the path would otherwise keep the
    // figure open and join it with the next one.
    Close();
    S.Path->MoveTo(p.X, p.Y);
  }

  void LineBy(float dx, float dy) {
    S.Current = TPointF(S.Current.X + dx, S.Current.Y + dy);
    S.Path->LineTo(S.Current.X, S.Current.Y);
  }

  void Curve(const TPointF& P1, const TPointF& P2, const TPointF& P3) {
    if (S.Path->Empty()) S.Path->MoveTo(S.Current.X, S.Current.Y);
    S.Points[0] = P1;
    S.Points[1] = P2;
    S.Points[2] = P3;
    S.Path->AddBeziers(S.Points);
    S.Current = P3;
  }

  // A cubic from the pen by three relative vectors.
  void CurveBy(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    TPointF p1(S.Current.X + dx1, S.Current.Y + dy1);
    TPointF p2(p1.X + dx2, p1.Y + dy2);
    TPointF p3(p2.X + dx3, p2.Y + dy3);
    Curve(p1, p2, p3);
  }

  void RLineTo() {
    while (Left() >= 2) {
      float dx = Shift(), dy = Shift();
      LineBy(dx, dy);
    }
  }

  // Alternating horizontal and vertical lines, one operand per line.
  void HVLines(bool Horizontal) {
    while (Left() >= 1) {
      float d = Shift();
      if (Horizontal)
        LineBy(d, 0);
      else
        LineBy(0, d);
      Horizontal = !Horizontal;
    }
  }

  void RRCurveTo() {
    while (Left() >= 6) {
      float a = Shift(), b = Shift(), c = Shift(), d = Shift(), e = Shift(), f = Shift();
      CurveBy(a, b, c, d, e, f);
    }
  }

  // vvcurveto (Vertical) and hhcurveto: an optional leading offset across the tangent, then
  // curves with both end tangents along the direction.
  void SameTangentCurves(bool Vertical) {
    float across = (Left() & 1) ? Shift() : 0;
    while (Left() >= 4) {
      float d1 = Shift(), d2 = Shift(), d3 = Shift(), d4 = Shift();
      if (Vertical)
        CurveBy(across, d1, d2, d3, 0, d4);
      else
        CurveBy(d1, across, d2, d3, d4, 0);
      across = 0;
    }
  }

  // hvcurveto (StartHorizontal) and vhcurveto: the tangents alternate from curve to curve; a
  // fifth operand of the last curve gives its end point the other coordinate.
  void AlternatingCurves(bool StartHorizontal) {
    bool h = StartHorizontal;
    while (Left() >= 4) {
      float d1 = Shift(), d2 = Shift(), d3 = Shift(), d4 = Shift();
      float last = Left() == 1 ? Shift() : 0;
      if (h)
        CurveBy(d1, 0, d2, d3, last, d4);
      else
        CurveBy(0, d1, d2, d3, d4, last);
      h = !h;
    }
  }

  void Flex() {
    float d[12];
    for (float& v : d) v = Shift();
    Shift();  // the flex depth
    CurveBy(d[0], d[1], d[2], d[3], d[4], d[5]);
    CurveBy(d[6], d[7], d[8], d[9], d[10], d[11]);
  }

  void HFlex() {
    float dx1 = Shift(), dx2 = Shift(), dy2 = Shift(), dx3 = Shift(), dx4 = Shift(), dx5 = Shift(), dx6 = Shift();
    const float y0 = S.Current.Y;
    CurveBy(dx1, 0, dx2, dy2, dx3, 0);
    TPointF p4(S.Current.X + dx4, S.Current.Y);
    TPointF p5(p4.X + dx5, y0);
    TPointF p6(p5.X + dx6, y0);
    Curve(p4, p5, p6);
  }

  void HFlex1() {
    float dx1 = Shift(), dy1 = Shift(), dx2 = Shift(), dy2 = Shift(), dx3 = Shift(), dx4 = Shift(), dx5 = Shift(),
          dy5 = Shift(), dx6 = Shift();
    const float y0 = S.Current.Y;
    CurveBy(dx1, dy1, dx2, dy2, dx3, 0);
    TPointF p4(S.Current.X + dx4, S.Current.Y);
    TPointF p5(p4.X + dx5, p4.Y + dy5);
    TPointF p6(p5.X + dx6, y0);
    Curve(p4, p5, p6);
  }

  void Flex1() {
    float d[10];
    for (float& v : d) v = Shift();
    float d6 = Shift();
    const TPointF start = S.Current;
    TPointF p1(start.X + d[0], start.Y + d[1]);
    TPointF p2(p1.X + d[2], p1.Y + d[3]);
    TPointF p3(p2.X + d[4], p2.Y + d[5]);
    TPointF p4(p3.X + d[6], p3.Y + d[7]);
    TPointF p5(p4.X + d[8], p4.Y + d[9]);
    float dx = d[0] + d[2] + d[4] + d[6] + d[8], dy = d[1] + d[3] + d[5] + d[7] + d[9];
    TPointF p6 = std::fabs(dx) > std::fabs(dy) ? TPointF(p5.X + d6, start.Y) : TPointF(start.X, p5.Y + d6);
    Curve(p1, p2, p3);
    Curve(p4, p5, p6);
  }

  // The end of a Type 1 flex: two curves from the seven points collected since other
  // subroutine 1, the first of them the reference point. Any other number of points is drawn
  // as lines through them.
  void EndFlex() {
    S.InFlex = false;
    TPointFArray pts;
    pts.swap(S.FlexPoints);
    S.Current = S.FlexStart;
    if (pts.empty()) return;
    if (pts.size() == 7) {
      Curve(pts[1], pts[2], pts[3]);
      Curve(pts[4], pts[5], pts[6]);
    } else {
      for (size_t i = 1; i < pts.size(); ++i) S.Path->LineTo(pts[i].X, pts[i].Y);
    }
    S.Current = pts.back();
  }

  TCharstringState& S;
};

}  // namespace

// ---- the operand stack

void TCharstringState::PushOperand(int32_t V) {
  if (Top + 1 >= MaxOperands) throw EHtFontException(u"Charstring operand stack overflow");
  Operands[++Top] = V;
  Count = Top - Bottom + 1;
}

int32_t TCharstringState::ShiftOperand() {
  if (Count <= 0) return 0;
  int32_t v = Operands[Bottom++];
  if (Bottom > Top) {
    Top = -1;
    Bottom = 0;
  }
  Count = Top - Bottom + 1;
  return v;
}

int32_t TCharstringState::PopOperand() {
  if (Count <= 0) return 0;
  int32_t v = Operands[Top--];
  if (Top < Bottom) {
    Top = -1;
    Bottom = 0;
  }
  Count = Top - Bottom + 1;
  return v;
}

// ---- subroutines

void CallSubroutine(TCharstringState& State, const TCFFIndex& Subrs, int32_t Index) {
  int64_t i = Index;
  if (State.IsType2) {
    const int32_t n = Subrs.Count();
    i += n < 1240 ? 107 : n < 33900 ? 1131 : 32768;
  }
  if (i >= Subrs.Count()) {
    State.ClearOperands();
    return;
  }
  rtl::Assert(i >= 0);
  if (State.Depth >= TCharstringState::MaxNesting)
    throw EHtFontException(u"Charstring subroutines nested too deeply");
  ++State.Depth;
  RunCharstring(State, Subrs.Items[size_t(i)]);
  --State.Depth;
}

// ---- the interpreter

void RunCharstring(TCharstringState& S, const TBytes& Data) {
  TDraw d(S);
  const size_t n = Data.size();
  auto at = [&](size_t k) -> uint32_t { return k < n ? Data[k] : 0; };
  size_t i = 0;
  while (i < n) {
    if (++S.Operations > TCharstringState::OperationBudget)
      throw EHtFontException(u"Charstring operation limit exceeded");
    const uint32_t b0 = Data[i];
    // Operands.
    if (b0 >= 32 && b0 <= 246) {
      S.PushOperand(int32_t(b0) - 139);
      i += 1;
      continue;
    }
    if (b0 >= 247 && b0 <= 250) {
      S.PushOperand((int32_t(b0) - 247) * 256 + int32_t(at(i + 1)) + 108);
      i += 2;
      continue;
    }
    if (b0 >= 251 && b0 <= 254) {
      S.PushOperand(-(int32_t(b0) - 251) * 256 - int32_t(at(i + 1)) - 108);
      i += 2;
      continue;
    }
    if (b0 == 28) {
      S.PushOperand(int16_t(uint16_t(at(i + 1) << 8 | at(i + 2))));
      i += 3;
      continue;
    }
    if (b0 == 255) {
      int32_t v = int32_t(at(i + 1) << 24 | at(i + 2) << 16 | at(i + 3) << 8 | at(i + 4));
      // Type 2: a 16.16 value, of which the integer part (rounded towards minus infinity).
      S.PushOperand(S.IsType2 ? (v >> 16) : v);
      i += 5;
      continue;
    }
    // Operators.
    int32_t op = int32_t(b0);
    i += 1;
    if (op == 12) {
      op = 3072 + int32_t(at(i));
      i += 1;
    }
    const bool keepWidth = op == 10 || op == 11 || op == 29;
    switch (op) {
      case 0:
      case 16:
      case 17:
        S.ClearOperands();
        break;
      case 1:   // hstem
      case 3:   // vstem
      case 18:  // hstemhm
      case 23:  // vstemhm
        d.Width((S.Count & 1) != 0);
        S.HintCount += S.Count / 2;
        S.ClearOperands();
        break;
      case 4:  // vmoveto
        d.Width(S.Count >= 2);
        d.MoveBy(0, d.Shift());
        S.ClearOperands();
        break;
      case 5:
        d.RLineTo();
        S.ClearOperands();
        break;
      case 6:
      case 7:
        d.HVLines(op == 6);
        S.ClearOperands();
        break;
      case 8:
        d.RRCurveTo();
        S.ClearOperands();
        break;
      case 9:  // closepath: the stack stays
        d.Close();
        break;
      case 10: {
        int32_t index = S.PopOperand();
        const TCFFIndex* subrs = S.LocalSubrs ? S.LocalSubrs : S.GlobalSubrs;
        CallSubroutine(S, subrs ? *subrs : EmptyIndex(), index);
        break;
      }
      case 11:  // return: a subroutine ends with its data
        break;
      case 13: {  // hsbw
        int32_t sbx = S.ShiftOperand();
        int32_t wx = S.ShiftOperand();
        if (S.Glyph) {
          S.Glyph->LeftSideBearing = sbx;
          S.Glyph->AdvanceWidth = wx;
        }
        // The outline starts at the side bearing point.
        if (S.Path->Empty()) S.Current = TPointF(float(sbx), 0);
        break;
      }
      case 14:  // endchar: ends this charstring or subroutine; the stack stays for the caller
        return;
      case 19:  // hintmask
      case 20:  // cntrmask
        S.HintCount += S.Count / 2;
        i += size_t(std::max(1, (S.HintCount - 1) / 8 + 1));
        S.ClearOperands();
        break;
      case 21: {  // rmoveto
        d.Width((S.Count & 1) != 0);
        float dx = d.Shift(), dy = d.Shift();
        d.MoveBy(dx, dy);
        S.ClearOperands();
        break;
      }
      case 22:  // hmoveto
        d.Width(S.Count >= 2);
        d.MoveBy(d.Shift(), 0);
        S.ClearOperands();
        break;
      case 24:  // rcurveline
        d.RRCurveTo();
        d.RLineTo();
        S.ClearOperands();
        break;
      case 25:  // rlinecurve
        while (d.Left() >= 7) {
          float dx = d.Shift(), dy = d.Shift();
          d.LineBy(dx, dy);
        }
        d.RRCurveTo();
        S.ClearOperands();
        break;
      case 26:
      case 27:
        d.SameTangentCurves(op == 26);
        S.ClearOperands();
        break;
      case 29: {
        int32_t index = S.PopOperand();
        CallSubroutine(S, S.GlobalSubrs ? *S.GlobalSubrs : EmptyIndex(), index);
        break;
      }
      case 30:
      case 31:
        d.AlternatingCurves(op == 31);
        S.ClearOperands();
        break;
      case 2:
      case 15:
        UnknownCommand();

      // Two-byte operators.
      case 3072 + 6:  // seac
        if (!S.IsType2) return;  // the operands stay for the builder of the accented glyph
        S.ClearOperands();
        break;
      case 3072 + 7: {  // sbw
        if (!S.IsType2 && S.Path->Empty()) {
          int32_t sbx = S.Operands[S.Bottom], sby = S.Count >= 2 ? S.Operands[S.Bottom + 1] : 0;
          if (S.Count >= 1) S.Current = TPointF(float(sbx), float(sby));
        }
        S.ClearOperands();
        break;
      }
      case 3072 + 0:
      case 3072 + 1:
      case 3072 + 2:
      case 3072 + 8:
      case 3072 + 38:
        S.ClearOperands();
        break;
      case 3072 + 3: {  // and
        int32_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(a != 0 && b != 0 ? 1 : 0);
        break;
      }
      case 3072 + 4: {  // or
        int32_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(a != 0 || b != 0 ? 1 : 0);
        break;
      }
      case 3072 + 5:  // not
        S.PushOperand(S.PopOperand() == 0 ? 1 : 0);
        break;
      case 3072 + 9:  // abs
        S.PushOperand(Saturate(std::abs(int64_t(S.PopOperand()))));
        break;
      case 3072 + 10: {  // add
        int64_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(Saturate(a + b));
        break;
      }
      case 3072 + 11: {  // sub
        int64_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(Saturate(a - b));
        break;
      }
      case 3072 + 12: {  // div
        int64_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(b == 0 ? 0 : Saturate(a / b));
        break;
      }
      case 3072 + 14:  // neg
        S.PushOperand(Saturate(-int64_t(S.PopOperand())));
        break;
      case 3072 + 15: {  // eq
        int32_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(a == b ? 1 : 0);
        break;
      }
      case 3072 + 16: {  // callothersubr
        int32_t other = S.PopOperand();
        int32_t args = S.PopOperand();
        for (int32_t k = 0; k < args && S.Count > 0; ++k) S.PopOperand();
        if (!S.IsType2) {
          if (other == 1) {
            S.InFlex = true;
            S.FlexStart = S.Current;
            S.FlexPoints.clear();
          } else if (other == 0 && S.InFlex) {
            d.EndFlex();
          }
        }
        break;
      }
      case 3072 + 17:  // pop
        S.PushOperand(0);
        break;
      case 3072 + 18:  // drop
        S.PopOperand();
        break;
      case 3072 + 22: {  // ifelse
        int32_t q = S.PopOperand(), p = S.PopOperand(), s2 = S.PopOperand(), s1 = S.PopOperand();
        S.PushOperand(p <= q ? s1 : s2);
        break;
      }
      case 3072 + 24: {  // mul
        int64_t b = S.PopOperand(), a = S.PopOperand();
        S.PushOperand(Saturate(a * b));
        break;
      }
      case 3072 + 26: {  // sqrt
        int32_t a = S.PopOperand();
        S.PushOperand(a <= 0 ? 0 : int32_t(std::nearbyint(std::sqrt(double(a)))));
        break;
      }
      case 3072 + 27:  // dup
        if (S.Count > 0) S.PushOperand(S.Operands[S.Top]);
        break;
      case 3072 + 28:  // exch
        if (S.Count >= 2) std::swap(S.Operands[S.Top], S.Operands[S.Top - 1]);
        break;
      case 3072 + 29: {  // index
        int32_t k = S.PopOperand();
        if (k < 0) {
          if (S.Count > 0) S.PushOperand(S.Operands[S.Top]);
        } else if (k < S.Count) {
          S.PushOperand(S.Operands[S.Top - k]);
        }
        break;
      }
      case 3072 + 33:  // setcurrentpoint
        S.ShiftOperand();
        S.ShiftOperand();
        break;
      case 3072 + 34:
        d.HFlex();
        S.ClearOperands();
        break;
      case 3072 + 35:
        d.Flex();
        S.ClearOperands();
        break;
      case 3072 + 36:
        d.HFlex1();
        S.ClearOperands();
        break;
      case 3072 + 37:
        d.Flex1();
        S.ClearOperands();
        break;
      default:
        UnknownCommand();
    }
    if (!keepWidth) S.WidthPending = false;
  }
}

}  // namespace qv
