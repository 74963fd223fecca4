/*
 * Turns PDF function objects into evaluators that map a few input numbers to output numbers.
 * Create picks a class by the object's kind and FunctionType and runs its Init, which checks
 * everything Eval later indexes without checks; a refused object gives null. Callers go through
 * Evaluate, which clamps the inputs to the domain, runs the class's Eval, then clears non-finite
 * results and clamps to the range. Stitching functions and arrays own their parts, build them
 * through Create one level deeper and call them through Evaluate, so each part applies its own
 * limits.
 */
#include "formats/pdf/pdf_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

double Interpolate(double x, double x0, double x1, double y0, double y1) {
  // An empty interval gives its first value instead of a division by zero. Values of x outside the
  // interval are extrapolated, so callers clamp where that matters.
  if (x1 == x0) return y0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double Finite(double v) { return std::isfinite(v) ? v : 0; }

// The numbers of an array (Count of them at most); false when it is no array of numbers.
bool ReadNumbers(TPDFObject* Obj, std::vector<double>& Out, int32_t Max = 4096) {
  // A missing key arrives as null and reads as false. On false, Out may hold the numbers before
  // the bad item, so callers must replace or ignore it; an array longer than Max is cut and still
  // succeeds.
  Out.clear();
  auto* A = dynamic_cast<TPDFArray*>(Obj);
  if (!A) return false;
  for (int32_t i = 0; i < A->Count() && i < Max; ++i) {
    TPDFObject* It = A->Items(i);
    if (!dynamic_cast<TPDFNumberObject*>(It)) return false;
    Out.push_back(Finite(It->GetAsNumber()));
  }
  return true;
}

// ---- type 0: sampled ----

class TSampledFunction : public TPDFFunction {
 public:
  bool Init(TPDFStreamObject& S) {
    TPDFDictionary& D = *S.Dictionary;
    // The range is required because the number of outputs is known only from it.
    if (!ReadDomainRange(D, true)) return false;
    // Eval keeps its per-input arrays at this fixed size, and its work can double with each input.
    if (FInputs > MaxSampledInputs) return false;
    std::vector<double> V;
    if (!ReadNumbers(D.GetValue(u"Size"), V) || int32_t(V.size()) < FInputs) return false;
    FBits = D.GetInteger(u"BitsPerSample", 0);
    if (FBits != 1 && FBits != 2 && FBits != 4 && FBits != 8 && FBits != 12 && FBits != 16 && FBits != 24 &&
        FBits != 32)
      return false;
    // Total counts single samples, outputs included. Checking after each factor keeps the product
    // within 64 bits: at most 2^31 times 2^24 before the next test. It also keeps the bit
    // positions in SampleAt from overflowing.
    int64_t Total = FOutputs;
    for (int32_t i = 0; i < FInputs; ++i) {
      const double s = std::round(V[size_t(i)]);
      if (!(s >= 1) || s > 1 << 24) return false;
      FSize.push_back(int32_t(s));
      Total *= int64_t(s);
      if (Total > (int64_t(1) << 31)) return false;
    }
    std::vector<double> E;
    // Without a usable Encode the domain spans the whole table: a Size of 256 encodes to 0 to 255.
    if (ReadNumbers(D.GetValue(u"Encode"), E) && int32_t(E.size()) >= 2 * FInputs)
      FEncode.assign(E.begin(), E.begin() + 2 * FInputs);
    else
      for (int32_t i = 0; i < FInputs; ++i) FEncode.insert(FEncode.end(), {0.0, double(FSize[size_t(i)] - 1)});
    if (ReadNumbers(D.GetValue(u"Decode"), E) && int32_t(E.size()) >= 2 * FOutputs)
      FDecode.assign(E.begin(), E.begin() + 2 * FOutputs);
    else
      FDecode = FRange;
    FData = S.GetData();
    // The largest raw sample, 255 for 8 bits; Eval maps 0 to FMax onto the Decode pair.
    FMax = FBits == 32 ? 4294967295.0 : double((uint64_t(1) << FBits) - 1);
    return true;
  }

 protected:
  // Interpolates linearly between the neighbouring samples in every dimension. With domain 0 to 1,
  // five samples and the default Encode, input 0.625 encodes to 2.5, so samples 2 and 3 count half
  // each.
  bool Eval(const double* In, double* Out) override {
    const int32_t m = FInputs, n = FOutputs;
    int64_t Base[MaxSampledInputs];
    double Frac[MaxSampledInputs];
    int64_t Stride[MaxSampledInputs];
    int32_t Moving[MaxSampledInputs];
    int32_t Count = 0;
    int64_t s = 1;
    for (int32_t i = 0; i < m; ++i) {
      const double Last = FSize[size_t(i)] - 1;
      double e = Interpolate(In[i], FDomain[size_t(2 * i)], FDomain[size_t(2 * i + 1)], FEncode[size_t(2 * i)],
                             FEncode[size_t(2 * i + 1)]);
      e = std::clamp(Finite(e), 0.0, Last);
      double b = std::floor(e);
      // The last sample is reached as the upper neighbour of the one before, so Base + 1 stays
      // inside the table: with five samples, e = 4 gives base 3 and fraction 1.
      if (b >= Last && Last > 0) b = Last - 1;
      Base[i] = int64_t(b);
      Frac[i] = e - b;
      // The first input varies fastest: with sizes 4 and 3 the strides are 1 and 4, and the point
      // (2, 1) is sample 6.
      Stride[i] = s;
      s *= FSize[size_t(i)];
      // A dimension whose coordinate is whole takes one sample, not two.
      if (Frac[i] > 0) Moving[Count++] = i;
    }
    int64_t Origin = 0;
    for (int32_t i = 0; i < m; ++i) Origin += Base[i] * Stride[i];
    double Sum[MaxOutputs] = {};
    // Each bit of Corner picks the lower or upper neighbour in one moving dimension, so two of
    // them make four corners. The weights add up to 1; with no moving dimension the single corner
    // has weight 1.
    for (uint32_t Corner = 0; Corner < (1u << Count); ++Corner) {
      double w = 1;
      int64_t Index = Origin;
      for (int32_t k = 0; k < Count; ++k) {
        const int32_t i = Moving[k];
        if (Corner >> k & 1) {
          w *= Frac[i];
          Index += Stride[i];
        } else {
          w *= 1 - Frac[i];
        }
      }
      if (w == 0) continue;
      // The outputs of one grid point lie side by side, hence the factor n.
      for (int32_t o = 0; o < n; ++o) Sum[o] += w * SampleAt(Index * n + o);
    }
    for (int32_t o = 0; o < n; ++o)
      Out[o] = Interpolate(Sum[o], 0, FMax, FDecode[size_t(2 * o)], FDecode[size_t(2 * o + 1)]);
    return true;
  }

 private:
  // The sample numbered Index, 0 past the end of the data.
  double SampleAt(int64_t Index) const {
    // Samples are packed without padding, so the position is counted in bits and rounded up to
    // whole bytes for the check. Data that is too short reads as zeros and does not fail the
    // function.
    const int64_t Bit = Index * FBits;
    if (Bit < 0 || (Bit + FBits + 7) / 8 > int64_t(FData.size())) return 0;
    const uint8_t* p = FData.data() + Bit / 8;
    switch (FBits) {
      case 8: return p[0];
      case 16: return double(p[0] << 8 | p[1]);
      case 24: return double(uint32_t(p[0]) << 16 | p[1] << 8 | p[2]);
      case 32: return double(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | p[2] << 8 | p[3]);
      // Two samples share three bytes: AB CD EF holds 0xABC, then 0xDEF, which starts in the
      // middle of a byte.
      case 12: return (Bit & 7) ? double((p[0] & 0x0F) << 8 | p[1]) : double(p[0] << 4 | p[1] >> 4);
      // Samples of 1, 2 or 4 bits never cross a byte and are taken from the high end: with 2 bits,
      // sample 1 of 0xB4 is (0xB4 >> 4) & 3 = 3.
      default: return double((p[0] >> (8 - FBits - int32_t(Bit & 7))) & ((1 << FBits) - 1));
    }
  }

  std::vector<int32_t> FSize;
  std::vector<double> FEncode, FDecode;
  TBytes FData;
  int32_t FBits = 8;
  double FMax = 255;
};

// ---- type 2: exponential ----

class TExponentialFunction : public TPDFFunction {
 public:
  bool Init(TPDFDictionary& D) {
    if (!ReadDomainRange(D, false) || FInputs != 1) return false;
    // The defaults 0 and 1 make the function a plain power of x.
    if (!ReadNumbers(D.GetValue(u"C0"), FC0, MaxOutputs)) FC0 = {0};
    if (!ReadNumbers(D.GetValue(u"C1"), FC1, MaxOutputs)) FC1 = {1};
    // Eval indexes both lists with one counter, so their lengths must agree.
    if (FC0.size() != FC1.size() || FC0.empty()) return false;
    FN = Finite(D.GetFloat(u"N", 1));
    // The output count comes from C0, whatever the range gave; outputs beyond the range's pairs
    // stay unclamped in Evaluate.
    FOutputs = int32_t(FC0.size());
    return true;
  }

 protected:
  bool Eval(const double* In, double* Out) override {
    // With C0 = 0.2, C1 = 1 and N = 2, input 0.5 gives 0.2 + 0.25 * 0.8 = 0.4. A power that is not
    // finite, such as 0 to a negative exponent, counts as 0 and gives C0.
    const double t = std::pow(In[0], FN);
    for (int32_t j = 0; j < FOutputs; ++j) Out[j] = FC0[size_t(j)] + Finite(t) * (FC1[size_t(j)] - FC0[size_t(j)]);
    return true;
  }

 private:
  std::vector<double> FC0, FC1;
  double FN = 1;
};

// ---- type 3: stitching ----

class TStitchingFunction : public TPDFFunction {
 public:
  bool Init(TPDFDictionary& D, int32_t Depth) {
    if (!ReadDomainRange(D, false) || FInputs != 1) return false;
    auto* F = dynamic_cast<TPDFArray*>(D.GetValue(u"Functions"));
    if (!F || F->Count() < 1 || F->Count() > 4096) return false;
    for (int32_t i = 0; i < F->Count(); ++i) {
      // The growing depth ends the recursion when a function contains itself.
      auto Sub = Create(F->Items(i), Depth + 1);
      if (!Sub || Sub->InputCount() != 1) return false;
      // All parts write to the same output buffer and FOutputs is taken from the first, so their
      // counts must match.
      if (i > 0 && Sub->OutputCount() != FParts[0]->OutputCount()) return false;
      FParts.push_back(std::move(Sub));
    }
    const size_t k = FParts.size();
    if (!ReadNumbers(D.GetValue(u"Bounds"), FBounds) || FBounds.size() < k - 1) return false;
    // Extra bounds are dropped because Eval uses the number of bounds as its last part index.
    FBounds.resize(k - 1);
    if (!ReadNumbers(D.GetValue(u"Encode"), FEncode) || FEncode.size() < 2 * k) return false;
    FOutputs = FParts[0]->OutputCount();
    return true;
  }

 protected:
  bool Eval(const double* In, double* Out) override {
    const double x = In[0];
    // A value equal to a bound belongs to the part above it. With domain 0 to 1, one bound at 0.5
    // and Encode 0 1 0 1, input 0.75 picks part 1 and is encoded to 0.5.
    size_t i = 0;
    while (i < FBounds.size() && x >= FBounds[i]) ++i;
    const double Lo = i == 0 ? FDomain[0] : FBounds[i - 1];
    const double Hi = i == FBounds.size() ? FDomain[1] : FBounds[i];
    const double e = Interpolate(x, Lo, Hi, FEncode[2 * i], FEncode[2 * i + 1]);
    return FParts[i]->Evaluate(&e, 1, Out);
  }

 private:
  std::vector<std::unique_ptr<TPDFFunction>> FParts;
  std::vector<double> FBounds, FEncode;
};

// ---- an array of one-output functions ----

class TFunctionArray : public TPDFFunction {
 public:
  bool Init(TPDFArray& A, int32_t Depth) {
    // Each part fills one output, so the count is held to what output buffers are sized for.
    if (A.Count() < 1 || A.Count() > MaxOutputs) return false;
    for (int32_t i = 0; i < A.Count(); ++i) {
      auto Sub = Create(A.Items(i), Depth + 1);
      if (!Sub || Sub->OutputCount() != 1) return false;
      if (i > 0 && Sub->InputCount() != FParts[0]->InputCount()) return false;
      FParts.push_back(std::move(Sub));
    }
    FInputs = FParts[0]->InputCount();
    FOutputs = int32_t(FParts.size());
    FDomain.clear();
    // The array has no domain of its own, but Evaluate reads a pair for each input. These wide
    // pairs let ordinary values through to the parts, which clamp to their own domains.
    for (int32_t i = 0; i < FInputs; ++i) FDomain.insert(FDomain.end(), {-1.0e30, 1.0e30});
    return true;
  }

 protected:
  bool Eval(const double* In, double* Out) override {
    // Every part sees the same inputs and writes one slot; a part that fails makes the whole array
    // fail.
    for (size_t i = 0; i < FParts.size(); ++i)
      if (!FParts[i]->Evaluate(In, FInputs, Out + i)) return false;
    return true;
  }

 private:
  std::vector<std::unique_ptr<TPDFFunction>> FParts;
};

// ---- type 4: the calculator ----

enum TCalcOp : uint8_t {
  coPush, coTrue, coFalse, coJumpIfFalse, coJump,
  coAbs, coAdd, coAtan, coCeiling, coCos, coCvi, coCvr, coDiv, coExp, coFloor, coIdiv, coLn, coLog, coMod, coMul,
  coNeg, coRound, coSin, coSqrt, coSub, coTruncate,
  coAnd, coBitshift, coEq, coGe, coGt, coLe, coLt, coNe, coNot, coOr, coXor,
  // Eval hands every code from coCopy on to Stack, so the stack operators must stay together at
  // the end of this list.
  coCopy, coDup, coExch, coIndex, coPop, coRoll
};

// Target is an index into the whole code and may equal its length, which ends the program.
struct TCalcInstr {
  TCalcOp Op;
  double Value = 0;    // the number of coPush
  int32_t Target = 0;  // the instruction a jump goes to
};

// A boolean is held as 1 or 0 in V; the flag lets and, or, xor and not choose between logic and
// integer bits.
struct TCalcValue {
  double V = 0;
  bool Bool = false;
};

class TCalculatorFunction : public TPDFFunction {
 public:
  bool Init(TPDFStreamObject& S) {
    if (!ReadDomainRange(*S.Dictionary, true)) return false;
    const TBytes& Text = S.GetData();
    FText = Text.data();
    FEnd = Text.data() + Text.size();
    FPos = FText;
    String Tok;
    // The text must open with a brace; whatever follows the matching closing brace is not read.
    if (!NextToken(Tok) || Tok != u"{") return false;
    return CompileBlock(0);
  }

 protected:
  bool Eval(const double* In, double* Out) override {
    TCalcValue St[MaxStack];
    int32_t n = 0;
    // Inputs are pushed in order, so the last one is on top.
    for (int32_t i = 0; i < FInputs; ++i) St[n++] = {In[i], false};
    // Compiled jumps only go forward, so there are no endless loops; the budget bounds the work of
    // one evaluation of long code.
    int32_t Budget = MaxOperations;
    const int32_t End = int32_t(FCode.size());
    for (int32_t pc = 0; pc < End; ++pc) {
      if (--Budget < 0) return false;
      const TCalcInstr& I = FCode[size_t(pc)];
      auto Need = [&](int32_t k) { return n >= k; };
      auto Num = [&](int32_t k) -> double& { return St[n - k].V; };
      switch (I.Op) {
        case coPush:
        case coTrue:
        case coFalse:
          if (n >= MaxStack) return false;
          St[n++] = I.Op == coPush ? TCalcValue{I.Value, false} : TCalcValue{I.Op == coTrue ? 1.0 : 0.0, true};
          break;
        case coJumpIfFalse:
          if (!Need(1)) return false;
          --n;
          // The loop's own ++pc follows, so a jump to 7 sets 6. Any zero counts as false, flagged
          // boolean or not.
          if (St[n].V == 0) pc = I.Target - 1;
          break;
        case coJump: pc = I.Target - 1; break;
        case coAbs: case coNeg: case coCeiling: case coFloor: case coRound: case coTruncate: case coSqrt:
        case coSin: case coCos: case coLn: case coLog: case coCvi: case coCvr: case coNot: {
          // One-operand operators overwrite the top of the stack, so n does not change.
          if (!Need(1)) return false;
          double& a = Num(1);
          switch (I.Op) {
            case coAbs: a = std::fabs(a); break;
            case coNeg: a = -a; break;
            case coCeiling: a = std::ceil(a); break;
            case coFloor: a = std::floor(a); break;
            // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
            case coRound: a = std::floor(a + 0.5); break;
            case coTruncate: case coCvi: a = std::trunc(a); break;
            case coSqrt: if (a < 0) return false; a = std::sqrt(a); break;
            case coSin: a = std::sin(a * M_PI / 180); break;
            case coCos: a = std::cos(a * M_PI / 180); break;
            case coLn: if (a <= 0) return false; a = std::log(a); break;
            case coLog: if (a <= 0) return false; a = std::log10(a); break;
            case coNot:
              // A boolean is flipped, a number has its integer bits inverted: 5 becomes -6.
              if (St[n - 1].Bool) a = a == 0 ? 1 : 0;
              else a = double(~int64_t(a));
              break;
            default: break;
          }
          break;
        }
        default: {
          if (I.Op >= coCopy) {
            if (!Stack(I.Op, St, n)) return false;
            break;
          }
          if (!Need(2)) return false;
          // The second operand is on top and is popped; the result replaces the first, so "7 2
          // sub" leaves 5.
          const TCalcValue B = St[--n];
          TCalcValue& A = St[n - 1];
          const double a = A.V, b = B.V;
          bool Bool = false;
          double r = 0;
          switch (I.Op) {
            case coAdd: r = a + b; break;
            case coSub: r = a - b; break;
            case coMul: r = a * b; break;
            case coDiv: if (b == 0) return false; r = a / b; break;
            // The divisor is tested after truncation, since 0.5 would become 0. The quotient is
            // cut toward zero: -7 by 2 gives -3, and mod gives -1.
            case coIdiv: if (std::trunc(b) == 0) return false; r = std::trunc(std::trunc(a) / std::trunc(b)); break;
            case coMod: if (std::trunc(b) == 0) return false; r = std::fmod(std::trunc(a), std::trunc(b)); break;
            case coAtan: {
              r = std::atan2(a, b) * 180 / M_PI;
              // atan2 gives negative angles for half the circle; they are moved up by a turn: -1
              // and 0 give 270, not -90.
              if (r < 0) r += 360;
              break;
            }
            case coExp: r = std::pow(a, b); break;
            case coBitshift: {
              const int64_t v = int64_t(a), s = int64_t(b);
              // The sign of s picks the direction: 1 by 4 gives 16, -16 by -2 gives -4. The count
              // stops at 31 because shifting 32 bits by 32 or more is undefined in C++.
              r = s >= 0 ? double(uint32_t(v) << std::min<int64_t>(s, 31)) : double(int32_t(v) >> std::min<int64_t>(-s, 31));
              break;
            }
            case coEq: r = a == b; Bool = true; break;
            case coNe: r = a != b; Bool = true; break;
            case coGe: r = a >= b; Bool = true; break;
            case coGt: r = a > b; Bool = true; break;
            case coLe: r = a <= b; Bool = true; break;
            case coLt: r = a < b; Bool = true; break;
            case coAnd: case coOr: case coXor:
              // Logic applies only when both operands are booleans; otherwise the bits are
              // combined, so 6 and 3 give 2.
              if (A.Bool && B.Bool) {
                const bool x = a != 0, y = b != 0;
                r = I.Op == coAnd ? (x && y) : I.Op == coOr ? (x || y) : (x != y);
                Bool = true;
              } else {
                const int64_t x = int64_t(a), y = int64_t(b);
                r = double(I.Op == coAnd ? (x & y) : I.Op == coOr ? (x | y) : (x ^ y));
              }
              break;
            default: return false;
          }
          // An overflowing or undefined result goes on as 0 and does not fail the evaluation.
          A.V = std::isfinite(r) ? r : 0;
          A.Bool = Bool;
          break;
        }
      }
    }
    if (n < FOutputs) return false;
    // The outputs are the topmost values in the order they were pushed; anything deeper is
    // ignored.
    for (int32_t o = 0; o < FOutputs; ++o) Out[o] = St[n - FOutputs + o].V;
    return true;
  }

 private:
  // Each case checks the depth before it touches the stack; false makes Eval fail.
  static bool Stack(TCalcOp Op, TCalcValue* St, int32_t& n) {
    switch (Op) {
      case coDup:
        if (n < 1 || n >= MaxStack) return false;
        St[n] = St[n - 1];
        ++n;
        return true;
      case coPop:
        if (n < 1) return false;
        --n;
        return true;
      case coExch:
        if (n < 2) return false;
        std::swap(St[n - 1], St[n - 2]);
        return true;
      case coCopy: {
        if (n < 1) return false;
        const double k = St[--n].V;
        // The count is compared as a double, before the cast, so a huge one cannot overflow the
        // integer. It is already popped here: "1 2 2 copy" leaves 1 2 1 2.
        if (!(k >= 0) || k > n || n + k > MaxStack) return false;
        const int32_t c = int32_t(k);
        for (int32_t i = 0; i < c; ++i) St[n + i] = St[n - c + i];
        n += c;
        return true;
      }
      case coIndex: {
        if (n < 1) return false;
        const double k = St[n - 1].V;
        if (!(k >= 0) || k >= n - 1) return false;
        // The operand itself is replaced, so the depth stays the same. Zero means the value just
        // below it: 5 6 7 with index 1 puts 6 on top.
        St[n - 1] = St[n - 2 - int32_t(k)];
        return true;
      }
      case coRoll: {
        if (n < 2) return false;
        const double jd = St[n - 1].V, kd = St[n - 2].V;
        n -= 2;
        if (!(kd >= 0) || kd > n || !std::isfinite(jd)) return false;
        const int32_t k = int32_t(kd);
        // Leaving here keeps fmod from dividing by zero.
        if (k == 0) return true;
        // Whole turns are removed before the cast, and a negative j becomes the equal positive
        // turn: with k = 3, -1 is the same as 2. Rolling a b c by 1 gives c a b.
        int64_t j = int64_t(std::fmod(jd, k));
        if (j < 0) j += k;
        std::rotate(St + n - k, St + n - j, St + n);
        return true;
      }
      default: return false;
    }
  }

  // The next token: "{", "}", a number or a name; false at the end.
  bool NextToken(String& Tok) {
    Tok.clear();
    while (FPos < FEnd) {
      const uint8_t c = *FPos;
      if (c == '%') {
        while (FPos < FEnd && *FPos != '\n' && *FPos != '\r') ++FPos;
      } else if (c <= ' ') {
        ++FPos;
      } else {
        break;
      }
    }
    if (FPos >= FEnd) return false;
    // Braces are tokens by themselves, so "{dup" is read as two tokens without a space between
    // them.
    if (*FPos == '{' || *FPos == '}') {
      Tok.push_back(Char(*FPos++));
      return true;
    }
    while (FPos < FEnd && *FPos > ' ' && *FPos != '{' && *FPos != '}' && *FPos != '%' && Tok.size() < 64)
      Tok.push_back(Char(*FPos++));
    return !Tok.empty();
  }

  static bool ParseNumber(const String& Tok, double& V) {
    std::string S(Tok.begin(), Tok.end());
    // The test of the first character keeps strtod from taking words such as "inf" or "nan" as
    // numbers.
    if (S.empty() || !(std::isdigit(uint8_t(S[0])) || S[0] == '-' || S[0] == '+' || S[0] == '.')) return false;
    char* End = nullptr;
    V = std::strtod(S.c_str(), &End);
    // The whole token must be used up, so "12abc" is no number.
    return End && *End == 0 && std::isfinite(V);
  }

  // Compiles the procedure whose "{" was read, up to its "}".
  bool CompileBlock(int32_t Nesting) {
    // Each nested block is a recursive call, so the limit bounds the native stack.
    if (Nesting > 100) return false;
    static const struct {
      const char16_t* Name;
      TCalcOp Op;
    } Ops[] = {{u"abs", coAbs},   {u"add", coAdd},       {u"atan", coAtan},   {u"ceiling", coCeiling},
               {u"cos", coCos},   {u"cvi", coCvi},       {u"cvr", coCvr},     {u"div", coDiv},
               {u"exp", coExp},   {u"floor", coFloor},   {u"idiv", coIdiv},   {u"ln", coLn},
               {u"log", coLog},   {u"mod", coMod},       {u"mul", coMul},     {u"neg", coNeg},
               {u"round", coRound}, {u"sin", coSin},     {u"sqrt", coSqrt},   {u"sub", coSub},
               {u"truncate", coTruncate}, {u"and", coAnd}, {u"bitshift", coBitshift}, {u"eq", coEq},
               {u"ge", coGe},     {u"gt", coGt},         {u"le", coLe},       {u"lt", coLt},
               {u"ne", coNe},     {u"not", coNot},       {u"or", coOr},       {u"xor", coXor},
               {u"true", coTrue}, {u"false", coFalse},   {u"copy", coCopy},   {u"dup", coDup},
               {u"exch", coExch}, {u"index", coIndex},   {u"pop", coPop},     {u"roll", coRoll}};
    String Tok;
    while (NextToken(Tok)) {
      if (FCode.size() > 65536) return false;
      if (Tok == u"}") return true;
      if (Tok == u"{") {
        // {then} if, or {then} {else} ifelse
        const size_t Branch = FCode.size();
        // The condition is computed before the block starts, so the jump can be emitted now. Its
        // target is filled in once the block's length is known, through an index, since push_back
        // may move the instructions.
        FCode.push_back({coJumpIfFalse});
        if (!CompileBlock(Nesting + 1)) return false;
        String Next;
        if (!NextToken(Next)) return false;
        if (Next == u"if") {
          FCode[Branch].Target = int32_t(FCode.size());
          continue;
        }
        if (Next != u"{") return false;
        // For "0 gt {1} {2} ifelse" at the start, the code is push 0, gt, jump-if-false to 5, push
        // 1, jump to 6, push 2. The jump at 4 carries the true case past the else block.
        const size_t Skip = FCode.size();
        FCode.push_back({coJump});
        FCode[Branch].Target = int32_t(FCode.size());
        if (!CompileBlock(Nesting + 1)) return false;
        if (!NextToken(Next) || Next != u"ifelse") return false;
        FCode[Skip].Target = int32_t(FCode.size());
        continue;
      }
      double V;
      if (ParseNumber(Tok, V)) {
        FCode.push_back({coPush, V});
        continue;
      }
      bool Known = false;
      for (const auto& O : Ops)
        if (Tok == O.Name) {
          FCode.push_back({O.Op});
          Known = true;
          break;
        }
      // Any other operator refuses the whole function.
      if (!Known) return false;
    }
    return false;  // the procedure was not closed
  }

  std::vector<TCalcInstr> FCode;
  // These point into the stream's data and serve NextToken while Init compiles; Eval works from
  // FCode alone.
  const uint8_t* FText = nullptr;
  const uint8_t* FEnd = nullptr;
  const uint8_t* FPos = nullptr;
};

}  // namespace

bool TPDFFunction::ReadDomainRange(TPDFDictionary& D, bool RangeRequired) {
  if (!ReadNumbers(D.GetValue(u"Domain"), FDomain) || FDomain.size() < 2) return false;
  // An unpaired last number is dropped: five numbers make two inputs.
  FInputs = int32_t(FDomain.size() / 2);
  // Evaluate copies the inputs to an array of this fixed size.
  if (FInputs > MaxInputs) return false;
  FDomain.resize(size_t(2 * FInputs));
  if (ReadNumbers(D.GetValue(u"Range"), FRange) && FRange.size() >= 2) {
    FOutputs = std::min<int32_t>(int32_t(FRange.size() / 2), MaxOutputs);
    FRange.resize(size_t(2 * FOutputs));
  } else {
    // A failed read may leave numbers behind; an empty range tells Evaluate not to clamp. FOutputs
    // is not set on this path, so an Init that allows it must set the count itself.
    FRange.clear();
    if (RangeRequired) return false;
  }
  return true;
}

// Out needs room for every output. Missing inputs count as 0 and extra ones are ignored; on false,
// Out may be partly written.
bool TPDFFunction::Evaluate(const double* In, int32_t InCount, double* Out) {
  double X[MaxInputs];
  for (int32_t i = 0; i < FInputs; ++i) {
    const double v = i < InCount ? Finite(In[i]) : 0;
    // std::clamp needs its lower limit first, so a reversed pair is put in order.
    X[i] = std::clamp(v, std::min(FDomain[size_t(2 * i)], FDomain[size_t(2 * i + 1)]),
                      std::max(FDomain[size_t(2 * i)], FDomain[size_t(2 * i + 1)]));
  }
  if (!Eval(X, Out)) return false;
  for (int32_t o = 0; o < FOutputs; ++o) {
    Out[o] = Finite(Out[o]);
    if (size_t(2 * o + 1) < FRange.size())
      Out[o] = std::clamp(Out[o], std::min(FRange[size_t(2 * o)], FRange[size_t(2 * o + 1)]),
                          std::max(FRange[size_t(2 * o)], FRange[size_t(2 * o + 1)]));
  }
  return true;
}

std::unique_ptr<TPDFFunction> TPDFFunction::Create(TPDFObject* Obj, int32_t Depth) {
  // Parts come back here with a higher Depth, so the limit also stops objects that refer to
  // themselves.
  if (!Obj || Depth > MaxDepth) return nullptr;
  if (auto* A = dynamic_cast<TPDFArray*>(Obj)) {
    auto F = std::make_unique<TFunctionArray>();
    if (F->Init(*A, Depth)) return F;
    return nullptr;
  }
  auto* S = dynamic_cast<TPDFStreamObject*>(Obj);
  TPDFDictionary* D = S ? S->Dictionary.get() : dynamic_cast<TPDFDictionary*>(Obj);
  if (!D) return nullptr;
  const int32_t Type = D->GetInteger(u"FunctionType", -1);
  // Types 0 and 4 keep their samples or program in stream data, so a bare dictionary is refused
  // for them; types 2 and 3 need only the dictionary.
  if (Type == 0 && S) {
    auto F = std::make_unique<TSampledFunction>();
    if (F->Init(*S)) return F;
  } else if (Type == 2) {
    auto F = std::make_unique<TExponentialFunction>();
    if (F->Init(*D)) return F;
  } else if (Type == 3) {
    auto F = std::make_unique<TStitchingFunction>();
    if (F->Init(*D, Depth)) return F;
  } else if (Type == 4 && S) {
    auto F = std::make_unique<TCalculatorFunction>();
    if (F->Init(*S)) return F;
  }
  // Reached for an unknown or absent type and after a failed Init, whose half-built object has
  // already been freed.
  return nullptr;
}

}  // namespace qv
