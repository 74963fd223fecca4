/*
 * Turns a PDF shading into something SVG can paint: a gradient definition or one flat colour.
 * Axial and radial shadings are sampled through their function into gradient stops. Function-based
 * and mesh shadings are reduced to their mean colour, as SVG gradients cannot express them. Both
 * ways share the convention that colour 0 means nothing to paint, and a result with neither a
 * definition nor a colour tells the caller to draw nothing.
 */
#include "formats/pdf/pdf_shading.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "formats/pdf/pdf_colorspace.h"
#include "formats/pdf/pdf_function.h"
#include "foundation/fast_string.h"
#include "markup/colour_values.h"

namespace qv {

namespace {

double Finite(double v) { return std::isfinite(v) ? v : 0; }

// A missing entry becomes 0 so that later numbers keep their position. Anything but an array gives
// an empty list, so callers must check the size before indexing.
std::vector<double> Numbers(TPDFObject* Obj) {
  std::vector<double> R;
  if (auto* A = dynamic_cast<TPDFArray*>(Obj))
    for (int32_t i = 0; i < A->Count() && i < 256; ++i) R.push_back(Finite(A->Items(i) ? A->Items(i)->GetAsNumber() : 0));
  return R;
}

// The limit of ten million keeps extreme coordinates short and finite in the markup.
String Num(double v, int32_t Digits = 4) {
  TFastString S(32);
  S.Add(std::clamp(Finite(v), -1.0e7, 1.0e7), Digits, true);
  return S.AsString();
}

// The colour of the function's outputs (or the components themselves) in the space.
uint32_t ColorOf(TPDFColorSpace& Space, const double* V, int32_t Count) {
  // Colour 0 is passed on unchanged as the sign for no colour; any other colour is made fully
  // opaque.
  const uint32_t C = Space.ColorFromNumbers(V, Count);
  return C ? C | 0xFF000000u : 0;
}

// Reads bits most significant first; past the end of the data nothing more is read.
class TBitReader {
 public:
  // Only a reference is kept, so the data must outlive the reader.
  explicit TBitReader(const TBytes& AData) : FData(AData) {}
  bool Read(int32_t Bits, double& V) {
    // A failed read consumes nothing and leaves V untouched.
    if (Bits < 1 || Bits > 32 || FPos + Bits > int64_t(FData.size()) * 8) return false;
    uint64_t R = 0;
    // For a first byte of 0xA0, binary 10100000, reading 3 bits gives 101, which is 5.
    for (int32_t i = 0; i < Bits; ++i, ++FPos) R = R << 1 | ((FData[size_t(FPos >> 3)] >> (7 - (FPos & 7))) & 1);
    V = double(R);
    return true;
  }
  // Moves to the next whole byte: bit position 13 becomes 16, and 16 stays.
  void Align() { FPos = (FPos + 7) & ~int64_t(7); }

 private:
  const TBytes& FData;
  int64_t FPos = 0;
};

// The mean colour of a mesh shading's vertices (types 4 to 7).
uint32_t MeshMean(TPDFStreamObject& S, int32_t Type, TPDFColorSpace& Space, TPDFFunction* F) {
  TPDFDictionary& D = *S.Dictionary;
  const int32_t BitsCoord = D.GetInteger(u"BitsPerCoordinate", 0);
  const int32_t BitsComp = D.GetInteger(u"BitsPerComponent", 0);
  // Type 5 is a lattice whose vertices carry no edge flag.
  const int32_t BitsFlag = Type == 5 ? 0 : D.GetInteger(u"BitsPerFlag", 0);
  // With a function each vertex holds one parameter in place of colour components.
  const int32_t n = F ? 1 : std::min(Space.InComponentCount(), TPDFColorSpace::MaxComponents);
  const std::vector<double> Decode = Numbers(D.GetValue(u"Decode"));
  // Decode holds two pairs for the coordinates and one for each component, hence 4 + 2n. The check
  // on BitsComp also keeps MaxComp, a divisor below, above zero.
  if (BitsComp < 1 || BitsComp > 16 || BitsCoord < 1 || BitsCoord > 32 || int32_t(Decode.size()) < 4 + 2 * n) return 0;
  const double MaxComp = double((uint64_t(1) << BitsComp) - 1);
  const TBytes& Data = S.GetData();
  TBitReader R(Data);
  double Sum[TPDFColorSpace::MaxComponents] = {};
  int64_t Count = 0;
  auto Vertex = [&](bool WithColour) {
    double v;
    // The coordinates are read only to get past them; the mean needs no positions.
    if (!R.Read(BitsCoord, v) || !R.Read(BitsCoord, v)) return false;
    if (!WithColour) return true;
    for (int32_t c = 0; c < n; ++c) {
      if (!R.Read(BitsComp, v)) return false;
      // Maps the raw value onto its Decode range: 128 of 8 bits with a range of 0 to 1 gives 128 /
      // 255, about 0.5.
      Sum[c] += Decode[size_t(4 + 2 * c)] + v * (Decode[size_t(5 + 2 * c)] - Decode[size_t(4 + 2 * c)]) / MaxComp;
    }
    ++Count;
    return true;
  };
  // The limit bounds the work on very long data; normally the loop ends when a read fails.
  for (int64_t Items = 0; Items < (int64_t(1) << 20); ++Items) {
    double Flag = 0;
    if (BitsFlag > 0 && !R.Read(BitsFlag, Flag)) break;
    bool Ok = true;
    if (Type == 4 || Type == 5) {
      Ok = Vertex(true);
      if (Type == 4) R.Align();
    } else {
      // A patch: its points, then its corner colours (two of them after the first patch when it
      // shares an edge with the one before).
      const int32_t Points = (Type == 6 ? 12 : 16) - (Flag != 0 ? 4 : 0);
      const int32_t Colours = Flag != 0 ? 2 : 4;
      for (int32_t p = 0; Ok && p < Points; ++p) Ok = Vertex(false);
      for (int32_t c = 0; Ok && c < Colours; ++c) {
        double v;
        for (int32_t k = 0; Ok && k < n; ++k) {
          Ok = R.Read(BitsComp, v);
          if (Ok) Sum[k] += Decode[size_t(4 + 2 * k)] + v * (Decode[size_t(5 + 2 * k)] - Decode[size_t(4 + 2 * k)]) / MaxComp;
        }
        if (Ok) ++Count;
      }
      R.Align();
    }
    if (!Ok) break;
  }
  if (Count == 0) return 0;
  double Mean[TPDFColorSpace::MaxComponents];
  for (int32_t c = 0; c < n; ++c) Mean[c] = Sum[c] / double(Count);
  if (!F) return ColorOf(Space, Mean, n);
  double Out[TPDFFunction::MaxOutputs];
  // The function is applied once, to the mean parameter; the result is not a mean of the
  // function's colours.
  if (!F->Evaluate(Mean, 1, Out)) return 0;
  return ColorOf(Space, Out, F->OutputCount());
}

// The mean colour of a function-based shading over its domain.
uint32_t FunctionMean(TPDFDictionary& D, TPDFColorSpace& Space, TPDFFunction& F) {
  std::vector<double> Dom = Numbers(D.GetValue(u"Domain"));
  if (Dom.size() < 4) Dom = {0, 1, 0, 1};
  double Sum[TPDFFunction::MaxOutputs] = {};
  int32_t Count = 0;
  // Takes 25 samples on a grid that includes the edges: for a domain of 0 to 1 these are 0, 0.25,
  // 0.5, 0.75 and 1 in each direction. Samples that fail are left out of the mean.
  for (int32_t i = 0; i < 5; ++i)
    for (int32_t j = 0; j < 5; ++j) {
      const double In[2] = {Dom[0] + (Dom[1] - Dom[0]) * i / 4, Dom[2] + (Dom[3] - Dom[2]) * j / 4};
      double Out[TPDFFunction::MaxOutputs];
      if (!F.Evaluate(In, 2, Out)) continue;
      for (int32_t o = 0; o < F.OutputCount(); ++o) Sum[o] += Out[o];
      ++Count;
    }
  if (Count == 0) return 0;
  for (int32_t o = 0; o < F.OutputCount(); ++o) Sum[o] /= Count;
  return ColorOf(Space, Sum, F.OutputCount());
}

void AddStop(String& S, double Offset, uint32_t Color, bool Clear = false) {
  S += u"<stop offset=\"" + Num(std::clamp(Offset, 0.0, 1.0)) + u"\" stop-color=\"#" + ColorToHex(Color) + u"\"";
  // Colour 0 has no alpha and so gives a transparent stop. Clear makes the stop transparent too
  // but keeps its colour.
  const uint32_t Alpha = Clear ? 0 : Color >> 24;
  if (Alpha != 255) S += u" stop-opacity=\"" + Num(Alpha / 255.0, 3) + u"\"";
  S += u"/>";
}

}  // namespace

// Id becomes part of the gradient's id, and the caller must use the same number in its url.
// ToPixels maps the shading's coordinates to page pixels.
TPDFShadingPaint ShadingPaint(TPDFDocument* Document, TPDFObject* Shading, const THtMatrixData& ToPixels, int32_t Id) {
  TPDFShadingPaint P;
  auto* Stream = dynamic_cast<TPDFStreamObject*>(Shading);
  TPDFDictionary* D = Stream ? Stream->Dictionary.get() : dynamic_cast<TPDFDictionary*>(Shading);
  if (!D) return P;
  const int32_t Type = D->GetInteger(u"ShadingType", 0);
  std::unique_ptr<TPDFColorSpace> Space = CreateColorSpace(Document, D->GetValue(u"ColorSpace"));
  std::unique_ptr<TPDFFunction> F = TPDFFunction::Create(D->GetValue(u"Function"));
  if (Type >= 4 && Type <= 7) {
    // Mesh data lives in the stream, so a plain dictionary of these types yields no colour.
    if (Stream) P.Color = MeshMean(*Stream, Type, *Space, F.get());
    return P;
  }
  // Mesh shadings can do without a function, so this test has to come after them.
  if (!F) return P;
  if (Type == 1) {
    P.Color = FunctionMean(*D, *Space, *F);
    return P;
  }
  if (Type != 2 && Type != 3) return P;
  const std::vector<double> Coords = Numbers(D->GetValue(u"Coords"));
  // Axial shadings give two points; radial ones give two circles, each as centre and radius.
  if (Coords.size() < size_t(Type == 2 ? 4 : 6)) return P;
  std::vector<double> Dom = Numbers(D->GetValue(u"Domain"));
  if (Dom.size() < 2) Dom = {0, 1};
  bool Extend[2] = {false, false};
  if (auto* E = dynamic_cast<TPDFArray*>(D->GetValue(u"Extend")))
    for (int32_t i = 0; i < 2; ++i) Extend[i] = E->Items(i) && E->Items(i)->GetAsText() == u"true";
  // A single exponential function of exponent 1 is a straight line between its end colours.
  const bool Linear = !dynamic_cast<TPDFStreamObject*>(D->GetValue(u"Function")) &&
                      dynamic_cast<TPDFDictionary*>(D->GetValue(u"Function")) &&
                      static_cast<TPDFDictionary*>(D->GetValue(u"Function"))->GetInteger(u"FunctionType", 0) == 2 &&
                      static_cast<TPDFDictionary*>(D->GetValue(u"Function"))->GetFloat(u"N", 1) == 1;
  // SVG blends linearly between stops, so two are exact for a linear function. Other functions are
  // approximated by ShadingStops samples.
  const int32_t Stops = Linear ? 2 : ShadingStops;
  std::vector<uint32_t> Colors;
  for (int32_t k = 0; k < Stops; ++k) {
    // The first sample falls on the start of the domain and the last on its end. A sample that
    // cannot be evaluated becomes a transparent stop.
    const double t = Dom[0] + (Dom[1] - Dom[0]) * k / (Stops - 1);
    double Out[TPDFFunction::MaxOutputs];
    Colors.push_back(F->Evaluate(&t, 1, Out) ? ColorOf(*Space, Out, F->OutputCount()) : 0);
  }
  // Offsets of a radial gradient run from the inner circle's radius.
  double Start = 0;
  // SVG measures offsets from the focal point out to r. With radii 20 and 80 Start is 0.25, and
  // the stops share the remaining 0.75, so the middle one sits at 0.625.
  if (Type == 3 && Coords[5] > 0) Start = std::clamp(Coords[2] / Coords[5], 0.0, 1.0);
  String G;
  THtMatrixData M = ToPixels;
  for (float& v : M.Data) v = float(std::clamp(Finite(v), -1.0e7, 1.0e7));
  const String Id_ = rtl::UTF8ToUTF16(std::to_string(Id));
  if (Type == 2)
    G = u"<linearGradient id=\"grad" + Id_ + u"\" gradientUnits=\"userSpaceOnUse\" x1=\"" + Num(Coords[0]) + u"\" y1=\"" +
        Num(Coords[1]) + u"\" x2=\"" + Num(Coords[2]) + u"\" y2=\"" + Num(Coords[3]) + u"\"";
  else
    G = u"<radialGradient id=\"grad" + Id_ + u"\" gradientUnits=\"userSpaceOnUse\" cx=\"" + Num(Coords[3]) + u"\" cy=\"" +
        Num(Coords[4]) + u"\" r=\"" + Num(std::fabs(Coords[5])) + u"\" fx=\"" + Num(Coords[0]) + u"\" fy=\"" +
        Num(Coords[1]) + u"\"";
  // The coordinates above stay in the shading's own space; this transform takes them to the pixels
  // in which the filled area is given.
  G += u" gradientTransform=\"" + M.AsString(false) + u"\">";
  // Without Extend the area beyond an end is not painted: a clear stop at the same offset.
  if (!Extend[0]) AddStop(G, Start, Colors.front(), true);
  for (int32_t k = 0; k < Stops; ++k) AddStop(G, Start + (1 - Start) * k / (Stops - 1), Colors[size_t(k)]);
  // The clear stop must follow the coloured one, since the last stop decides what lies beyond the
  // end.
  if (!Extend[1]) AddStop(G, 1, Colors.back(), true);
  G += Type == 2 ? u"</linearGradient>\n" : u"</radialGradient>\n";
  P.Definition = std::move(G);
  return P;
}

}  // namespace qv
