/*
 * Turns PDF colour spaces into objects that convert colours to packed 32-bit values with alpha in
 * the top byte, then red, green and blue. CreateColorSpace picks the class from the PDF object,
 * and the constructors read its parameters. Colours then come in three forms: ConvertColor takes
 * bytes packed with the first component lowest, ColorFromNumbers takes operands as doubles, and
 * ColorFromComponents takes values on a 0 to 255 scale. Indexed and tint spaces build a second
 * space through the factory with Depth + 1, which bounds the nesting. A result of 0 means that no
 * colour could be made, and the one-entry caches do not reuse it.
 */
#include "formats/pdf/pdf_colorspace.h"

#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_function.h"


namespace qv {

namespace {

// The white point that sRGB's matrix maps to red, green and blue 1.
constexpr double D65[3] = {0.9505, 1.0, 1.089};

// Limits are tested before rounding because lround has no defined result for values a long cannot
// hold. Infinity gives 255, and 127.5 gives 128.
uint32_t Byte(double v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 255) return 255;
  return uint32_t(std::lround(v));
}

uint32_t Byte01(double v) { return Byte(v * 255); }

// A null, an object of another type and a non-finite number all give Default, so callers need no
// checks of their own.
double Num(TPDFObject* O, double Default) {
  auto* N = dynamic_cast<TPDFNumberObject*>(O);
  if (!N) return Default;
  const double v = N->GetAsNumber();
  return std::isfinite(v) ? v : Default;
}

// The inverse of LinearToSRGB: its threshold 0.04045 divided by 12.92 is the 0.0031308 tested
// there.
double SRGBToLinear(double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; }

}  // namespace

// ---- helpers ----

void SetVector4(double V[4], double a, double b, double c, double d) {
  V[0] = a;
  V[1] = b;
  V[2] = c;
  V[3] = d;
}

// Indexes 0, 4 and 8 are the diagonal, the multiples of 4.
void InitIdentityMatrix3(double M[9]) {
  for (int i = 0; i < 9; ++i) M[i] = (i % 4 == 0) ? 1 : 0;
}

// The comparison is exact, so a matrix that differs from the identity by a rounding error is still
// applied as a matrix.
bool IsIdentityMatrix3(const double M[9]) {
  for (int i = 0; i < 9; ++i)
    if (M[i] != ((i % 4 == 0) ? 1 : 0)) return false;
  return true;
}

// Both infinities and NaN count as 0. The second clamp removes rounding error around 1, so that
// callers can scale by 255 without passing 255.
double LinearToSRGB(double v) {
  v = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
  v = v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v;
  return std::clamp(v, 0.0, 1.0);
}

// Missing entries stay 0 and entries after the fourth are ignored. Values are scaled but not
// clamped; Byte does that when the colour is packed.
void ReadComponents255(TPDFArray* A, double C[4]) {
  SetVector4(C, 0, 0, 0, 0);
  if (!A) return;
  for (int32_t i = 0; i < 4 && i < A->Count(); ++i) C[i] = Num(A->Items(i), 0) * 255;
}

// The lowest byte comes first: 0x80402010 gives 16, 32, 64, 128. The values stay on the 0 to 255
// scale, so tint code divides them by 255 afterwards.
void SplitColor4(uint32_t Value, double C[4]) {
  for (int i = 0; i < 4; ++i) C[i] = double((Value >> (8 * i)) & 0xFF);
}

// Reading stops at the first entry that is no finite number, and the rest of V keeps what the
// caller put there. Callers rely on this by passing members that already hold defaults. The answer
// is the count of values stored.
int32_t ReadNumbers4(TPDFObject* Obj, double V[4]) {
  auto* A = dynamic_cast<TPDFArray*>(Obj);
  if (!A) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < 4 && i < A->Count(); ++i) {
    auto* N = dynamic_cast<TPDFNumberObject*>(A->Items(i));
    if (!N || !std::isfinite(N->GetAsNumber())) break;
    V[i] = N->GetAsNumber();
    ++n;
  }
  return n;
}

// All or nothing: the numbers are gathered in T first, so M is unchanged when one of the nine is
// unusable.
bool ReadMatrix3(TPDFObject* Obj, double M[9]) {
  auto* A = dynamic_cast<TPDFArray*>(Obj);
  if (!A || A->Count() < 9) return false;
  double T[9];
  for (int32_t i = 0; i < 9; ++i) {
    auto* N = dynamic_cast<TPDFNumberObject*>(A->Items(i));
    if (!N || !std::isfinite(N->GetAsNumber())) return false;
    T[i] = N->GetAsNumber();
  }
  std::copy(T, T + 9, M);
  return true;
}

// ---- the base ----

uint32_t TPDFColorSpace::ColorFromNumbers(const double* V, int32_t Count) {
  const int32_t n = InComponentCount();
  // Other component counts do not fit the packed form, so spaces that have them must override this
  // method. Surplus operands are ignored.
  if ((n != 1 && n != 3 && n != 4) || Count < n) return 0;
  uint32_t P = 0;
  if (n == 1) P = Byte01(V[0]);
  // For example 1, 0.5, 0 packs to 0xFF0080FF, which the device RGB conversion turns into
  // 0xFFFF8000.
  if (n == 3) P = Byte01(V[0]) | Byte01(V[1]) << 8 | Byte01(V[2]) << 16 | 0xFF000000u;
  if (n == 4) P = Byte01(V[0]) | Byte01(V[1]) << 8 | Byte01(V[2]) << 16 | Byte01(V[3]) << 24;
  return ConvertColor(P);
}

uint32_t TPDFColorSpace::ColorFromArray(TPDFArray* A) {
  if (!A) return 0;
  double V[MaxComponents];
  int32_t n = 0;
  // An entry that is no number counts as 0 and keeps its place, so the components after it do not
  // shift.
  for (; n < MaxComponents && n < A->Count(); ++n) V[n] = Num(A->Items(n), 0);
  return ColorFromNumbers(V, n);
}

uint32_t TPDFColorSpace::ColorFromComponents(const double C[4]) {
  return ConvertColor(Byte(C[0]) | Byte(C[1]) << 8 | Byte(C[2]) << 16 | Byte(C[3]) << 24);
}

// Created at the first call and owned by this object, so the pointer must not outlive it. Counts
// other than 1 and 4 get RGB.
TPDFColorSpace* TPDFColorSpace::DeviceSpace() {
  if (!FDeviceSpace) {
    const int32_t n = InComponentCount();
    if (n == 1)
      FDeviceSpace = std::make_unique<TPDFDeviceGrayColorSpace>(nullptr, Document);
    else if (n == 4)
      FDeviceSpace = std::make_unique<TPDFDeviceCMYKColorSpace>(nullptr, Document);
    else
      FDeviceSpace = std::make_unique<TPDFDeviceRGBColorSpace>(nullptr, Document);
  }
  return FDeviceSpace.get();
}

// ---- device spaces ----

uint32_t TPDFDeviceGrayColorSpace::ConvertColor(uint32_t c) {
  const uint32_t g = c & 0xFF;
  return 0xFF000000u | g << 16 | g << 8 | g;
}

uint32_t TPDFDeviceRGBColorSpace::ConvertColor(uint32_t c) {
  // Swaps the lowest and third bytes, since the input has red lowest and the result has blue
  // there. Green and the top byte stay.
  return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
}

uint32_t TPDFDeviceRGBColorSpace::ColorFromComponents(const double C[4]) {
  // A fourth component of 0 is taken as not given and becomes opaque; ReadComponents255 leaves 0
  // there for an array of three numbers.
  const uint32_t Alpha = C[3] == 0 ? 255 : Byte(C[3]);
  return ConvertColor(Byte(C[0]) | Byte(C[1]) << 8 | Byte(C[2]) << 16 | Alpha << 24);
}

uint32_t TPDFDeviceCMYKColorSpace::ConvertColor(uint32_t c) {
  // Neighbouring pixels often share a colour, so the last conversion is kept. Testing the result
  // against 0 keeps an empty cache from answering for input 0.
  if (c == FLastInput && FLastResult != 0) return FLastResult;
  FLastInput = c;
  FLastResult = CMYKToColor(c);
  return FLastResult;
}

// ---- CIE-based spaces ----

TPDFCalRGBColorSpace::TPDFCalRGBColorSpace(TPDFObject* Dict, TPDFDocument* ADocument)
    : TPDFColorSpace(Dict, ADocument) {
  auto* D = dynamic_cast<TPDFDictionary*>(Dict);
  if (!D) return;
  // Each read leaves the member's default where the dictionary gives nothing usable.
  ReadNumbers4(D->GetValue(u"WhitePoint"), WhitePoint);
  ReadNumbers4(D->GetValue(u"BlackPoint"), BlackPoint);
  // Gamma is an array with one value per component, or a single number, which goes to the first
  // element, the one CalGray uses.
  TPDFObject* G = D->GetValue(u"Gamma");
  if (dynamic_cast<TPDFArray*>(G))
    ReadNumbers4(G, Gamma);
  else
    Gamma[0] = Num(G, Gamma[0]);
  ReadMatrix3(D->GetValue(u"Matrix"), Matrix);
  // Gammas must keep 0..1 in 0..1.
  for (double& g : Gamma)
    if (!(g > 0) || g > 100) g = 1;
}

uint32_t TPDFCalRGBColorSpace::XYZToColor(double X, double Y, double Z) const {
  // Each axis relative to the space's black and white, then mapped onto sRGB's white, so
  // that the space's white is drawn white.
  double V[3] = {X, Y, Z};
  for (int i = 0; i < 3; ++i) {
    // A range near zero or negative cannot be divided by, so the value is then taken relative to
    // D65. Otherwise, with a white Z of 0.8249 and a black of 0, an input Z of 0.8249 becomes 1
    // and then 1.089, the Z of D65.
    const double Range = WhitePoint[i] - BlackPoint[i];
    const double Rel = Range > 1e-6 ? (V[i] - BlackPoint[i]) / Range : V[i] / D65[i];
    V[i] = std::clamp(std::isfinite(Rel) ? Rel : 0.0, 0.0, 1.0) * D65[i];
  }
  // From XYZ to linear sRGB. Colours outside the sRGB gamut come out below 0 or above 1, and
  // LinearToSRGB clamps them.
  const double R = 3.2406 * V[0] - 1.5372 * V[1] - 0.4986 * V[2];
  const double G = -0.9689 * V[0] + 1.8758 * V[1] + 0.0415 * V[2];
  const double B = 0.0557 * V[0] - 0.2040 * V[1] + 1.0570 * V[2];
  auto Out = [](double v) { return uint32_t(LinearToSRGB(v) * 255 + 0.5); };
  return 0xFF000000u | Out(R) << 16 | Out(G) << 8 | Out(B);
}

uint32_t TPDFCalRGBColorSpace::ConvertColor(uint32_t c) {
  // Gamma turns each byte into a linear value. Since the constructor leaves gammas above 0, byte 0
  // stays 0 and byte 255 stays 1.
  double a = std::pow((c & 255) / 255.0, Gamma[0]);
  double b = std::pow((c >> 8 & 255) / 255.0, Gamma[1]);
  double d = std::pow((c >> 16 & 255) / 255.0, Gamma[2]);
  const double* M = Matrix;
  if (IsIdentityMatrix3(M)) {
    // Without a matrix the components are taken as sRGB's.
    a = SRGBToLinear(a);
    b = SRGBToLinear(b);
    d = SRGBToLinear(d);
    // The sRGB matrix gives XYZ relative to D65, but XYZToColor expects it relative to WhitePoint,
    // hence the rescaling. With all components 1 the first sum is 0.9505, which becomes exactly
    // WhitePoint[0]. Y needs no division because D65 has 1 there.
    return XYZToColor((0.4124 * a + 0.3576 * b + 0.1805 * d) / D65[0] * WhitePoint[0],
                      (0.2126 * a + 0.7152 * b + 0.0722 * d) * WhitePoint[1],
                      (0.0193 * a + 0.1192 * b + 0.9505 * d) / D65[2] * WhitePoint[2]);
  }
  // The matrix is stored by component: its first three numbers are the X, Y and Z of the first
  // component.
  return XYZToColor(M[0] * a + M[3] * b + M[6] * d, M[1] * a + M[4] * b + M[7] * d, M[2] * a + M[5] * b + M[8] * d);
}

uint32_t TPDFCalGrayColorSpace::ConvertColor(uint32_t c) {
  // The luminance relative to the space's black and white is d itself; white stays white.
  const double d = std::pow((c & 255) / 255.0, Gamma[0]);
  // With a gamma of 1, byte 128 gives d of about 0.502 and a level of 188.
  const uint32_t L = uint32_t(LinearToSRGB(d) * 255 + 0.5);
  return 0xFF000000u | L << 16 | L << 8 | L;
}

TPDFLabColorSpace::TPDFLabColorSpace(TPDFObject* Dict, TPDFDocument* ADocument)
    : TPDFCalRGBColorSpace(Dict, ADocument) {
  if (auto* D = dynamic_cast<TPDFDictionary*>(Dict)) {
    double R[4] = {Range[0], Range[1], Range[2], Range[3]};
    // The range is taken whole or not at all. Each minimum must lie below its maximum because
    // std::clamp in LabToColor requires ordered bounds.
    if (ReadNumbers4(D->GetValue(u"Range"), R) == 4 && R[0] < R[1] && R[2] < R[3]) std::copy(R, R + 4, Range);
  }
}

uint32_t TPDFLabColorSpace::LabToColor(double L, double A, double B) const {
  L = std::clamp(L, 0.0, 100.0);
  A = std::clamp(A, Range[0], Range[1]);
  B = std::clamp(B, Range[2], Range[3]);
  // L of 100 with A and B of 0 gives 1 for all three, so the result is the white point itself.
  const double M = (L + 16) / 116, Lx = M + A / 500, Lz = M - B / 200;
  // A cube with a straight line near black; both parts give 216/24389 at 6/29, so there is no step
  // between them.
  auto g = [](double x) { return x >= 6.0 / 29 ? x * x * x : 108.0 / 841 * (x - 4.0 / 29); };
  return XYZToColor(WhitePoint[0] * g(Lx), WhitePoint[1] * g(M), WhitePoint[2] * g(Lz));
}

uint32_t TPDFLabColorSpace::ConvertColor(uint32_t c) {
  // The first byte spans 0 to 100, the others span their part of Range. With a range of -100 to
  // 100, byte 128 gives about 0.39.
  return LabToColor((c & 255) / 255.0 * 100, Range[0] + (c >> 8 & 255) / 255.0 * (Range[1] - Range[0]),
                    Range[2] + (c >> 16 & 255) / 255.0 * (Range[3] - Range[2]));
}

uint32_t TPDFLabColorSpace::ColorFromNumbers(const double* V, int32_t Count) {
  // Lab operands are L*, a* and b* themselves, not numbers 0..1.
  if (Count < 3) return 0;
  return LabToColor(V[0], V[1], V[2]);
}

// ---- Indexed ----

TPDFIndexedColorSpace::TPDFIndexedColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth)
    : TPDFColorSpace(A, ADocument), Palette(256, 0xFF000000u) {
  // CreateColorSpace drops an object whose Valid is false and uses device RGB instead.
  if (!A || A->Count() < 4) {
    Valid = false;
    return;
  }
  TPDFObject* Base = A->Items(1);
  if (Base) BaseName = Base->GetAsText();
  auto* Hi = dynamic_cast<TPDFNumberObject*>(A->Items(2));
  if (!Hi || !std::isfinite(Hi->GetAsNumber())) {
    Valid = false;
    return;
  }
  // Clamped before the cast, since converting a double outside the range of int32_t is undefined.
  HiVal = int32_t(std::clamp(Hi->GetAsNumber(), -1.0, 255.0));
  // The factory returns a space for whatever it is given, also past the depth limit, so BaseSpace
  // can be used without a null test.
  BaseSpace = CreateColorSpace(ADocument, Base, pcsUnknown, Depth + 1);
  TBytes Lookup;
  TPDFObject* L = A->Items(3);
  if (auto* S = dynamic_cast<TPDFStreamObject*>(L))
    Lookup = S->GetData();
  else if (dynamic_cast<TPDFStringObject*>(L) || dynamic_cast<TPDFHexString*>(L))
    Lookup = L->GetAsBytes();
  else
    return;  // black
  const int32_t n = BaseSpace->InComponentCount();
  if (n <= 0) return;  // a base without components: the palette stays black
  // Only whole entries count: 10 bytes with 3 components make 3 entries, and the last byte is
  // ignored.
  const size_t Entries = std::min<size_t>(Lookup.size() / size_t(n), 256);
  const uint8_t* b = Lookup.data();
  for (size_t i = 0; i < Entries; ++i, b += n) {
    uint32_t P = 0;
    switch (n) {
      case 1: P = BaseSpace->ConvertColor(0xFF000000u | uint32_t(b[0]) * 0x010101u); break;
      case 3: P = BaseSpace->ConvertColor(0xFF000000u | b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16); break;
      case 4: P = BaseSpace->ConvertColor(b[0] | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24); break;
      // Component counts that have no packed form go through doubles instead. The loop still
      // advances by n, so entries stay in step with the data.
      default: {
        double V[MaxComponents];
        for (int32_t k = 0; k < n && k < MaxComponents; ++k) V[k] = b[k] / 255.0;
        P = BaseSpace->ColorFromNumbers(V, std::min(n, MaxComponents));
      }
    }
    Palette[i] = P;
  }
  // Indexes past the table draw as entry 0. With no entry at all, entry 0 is still the black set
  // at construction.
  for (size_t i = std::max<size_t>(Entries, 1); i < 256; ++i) Palette[i] = Palette[0];
}

uint32_t TPDFIndexedColorSpace::ColorFromNumbers(const double* V, int32_t Count) {
  if (Count < 1) return 0;
  // The operand is the index itself, not a number 0 to 1, hence Byte and not Byte01. Its clamping
  // keeps the index inside the 256 entries.
  return Palette[Byte(V[0])];
}

bool TPDFIndexedColorSpace::Convert8to32(const uint8_t* SourceData, uint32_t* DestData, int32_t SourceWidth,
                                         int32_t SourceHeight, int32_t SourceStride) {
  for (int32_t y = 0; y < SourceHeight; ++y) {
    // The source has one index byte per pixel and rows SourceStride apart, while the output rows
    // follow each other without gaps. The 64-bit product keeps large images from overflowing.
    const uint8_t* Row = SourceData + int64_t(y) * SourceStride;
    for (int32_t x = 0; x < SourceWidth; ++x) *DestData++ = Palette[Row[x]];
  }
  return true;
}

// ---- ICCBased ----

TPDFICCColorSpace::TPDFICCColorSpace(TPDFObject* Stream, TPDFDocument* ADocument) : TPDFColorSpace(Stream, ADocument) {
  auto* S = dynamic_cast<TPDFStreamObject*>(Stream);
  if (!S || !S->Dictionary) return;
  const int32_t v = S->Dictionary->GetInteger(u"N", 3);
  // Profiles are not read: their component count chooses gray, RGB or CMYK.
  N = (v == 1 || v == 3 || v == 4) ? v : 3;
}

uint32_t TPDFICCColorSpace::ConvertColor(uint32_t c) {
  // The same byte swap as in the device RGB space, done here without going through DeviceSpace for
  // each pixel.
  if (N == 3) return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
  return DeviceSpace()->ConvertColor(c);
}

bool TPDFICCColorSpace::IsIdentity() { return DeviceSpace()->IsIdentity(); }

// ---- tint spaces ----

TPDFTintColorSpace::~TPDFTintColorSpace() = default;

void TPDFTintColorSpace::SetTintTransform(TPDFObject* AFunction, TPDFObject* AlternateSpace, int32_t Depth) {
  // Set even if no usable Function results, so that callers take the tint path and get black from
  // EvaluateTint.
  TintTransform = AFunction;
  if (!AFunction) return;
  Function = TPDFFunction::Create(AFunction);
  if (AlternateSpace) Alternate = CreateColorSpace(Document, AlternateSpace, pcsUnknown, Depth + 1);
}

uint32_t TPDFTintColorSpace::EvaluateTint(const double* V, int32_t Count) {
  constexpr uint32_t Black = 0xFF000000u;
  double Out[TPDFFunction::MaxOutputs];
  if (!Function || !Function->Evaluate(V, Count, Out)) return Black;
  const int32_t n = Function->OutputCount();
  // The alternate must take as many components as the function yields. An Indexed alternate would
  // read the first output as a palette index, and a tint alternate would start another evaluation.
  // For these, and when the alternate answers 0, the output count chooses gray, RGB or CMYK below.
  if (Alternate && Alternate->InComponentCount() == n && !dynamic_cast<TPDFTintColorSpace*>(Alternate.get()) &&
      !dynamic_cast<TPDFIndexedColorSpace*>(Alternate.get()))
    if (const uint32_t C = Alternate->ColorFromNumbers(Out, n)) return C;
  switch (n) {
    case 1: return Black | Byte01(Out[0]) * 0x010101u;
    // This is already the final layout, so the first output goes to the red position, unlike the
    // packed input of the CMYK case.
    case 3: return Black | Byte01(Out[0]) << 16 | Byte01(Out[1]) << 8 | Byte01(Out[2]);
    case 4: return CMYKToColor(Byte01(Out[0]) | Byte01(Out[1]) << 8 | Byte01(Out[2]) << 16 | Byte01(Out[3]) << 24);
    default: return Black;
  }
}

TPDFSeparationColorSpace::TPDFSeparationColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth)
    : TPDFTintColorSpace(A, ADocument) {
  if (!A) return;
  if (TPDFObject* N = A->Items(1)) ColorantName = N->GetAsText();
  // Element 2 of the array is the alternate space and element 3 the function.
  SetTintTransform(A->Items(3), A->Items(2), Depth);
}

uint32_t TPDFSeparationColorSpace::ConvertColor(uint32_t c) {
  if (c == FLastInput && FLastResult != 0) return FLastResult;
  uint32_t R = c;
  if (TintTransform) {
    double V[4];
    SplitColor4(c, V);
    for (double& v : V) v /= 255;
    // A separation has one tint, the lowest byte of c.
    R = EvaluateTint(V, 1);
  }
  FLastInput = c;
  FLastResult = R;
  return R;
}

TPDFDeviceNColorSpace::TPDFDeviceNColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth)
    : TPDFTintColorSpace(A, ADocument) {
  auto* Colorants = A ? dynamic_cast<TPDFArray*>(A->Items(1)) : nullptr;
  if (!Colorants) return;
  for (int32_t i = 0; i < Colorants->Count() && i < MaxComponents; ++i) {
    TPDFObject* It = Colorants->Items(i);
    String Name = It ? It->GetAsText() : String();
    for (Char& ch : Name)
      if (ch >= u'A' && ch <= u'Z') ch = Char(ch + 32);
    // The position of the colorant in a packed CMYK value, for use without a tint transform; cyan
    // and unrecognised names get the lowest byte. Names were lowered to ASCII small letters first,
    // so case does not matter. Shifts and Names grow together and share their indexes.
    Shifts.push_back(Name == u"magenta" ? 8 : Name == u"yellow" ? 16 : Name == u"black" ? 24 : 0);
    Names.push_back(std::move(Name));
  }
  if (A->Count() > 3) SetTintTransform(A->Items(3), A->Items(2), Depth);
}

uint32_t TPDFDeviceNColorSpace::ConvertColor(uint32_t c) {
  // Image rows call this once a pixel: runs of one colour cost one evaluation.
  if (c == FLastInput && FLastResult != 0) return FLastResult;
  double V[4];
  SplitColor4(c, V);
  for (double& v : V) v /= 255;
  FLastInput = c;
  // Packed input carries four components. With more colorants the count is too small for
  // ColorFromNumbers, which answers 0; such colours have to be passed as numbers.
  FLastResult = ColorFromNumbers(V, std::min<int32_t>(InComponentCount(), 4));
  return FLastResult;
}

uint32_t TPDFDeviceNColorSpace::ColorFromNumbers(const double* V, int32_t Count) {
  const int32_t n = InComponentCount();
  if (n == 0 || Count < n) return 0;
  if (TintTransform) return EvaluateTint(V, n);
  uint32_t P = 0;
  // Magenta 1 with black 0.5 gives 0x8000FF00.
  for (int32_t i = 0; i < n; ++i) P |= Byte01(V[i]) << Shifts[size_t(i)];
  return CMYKToColor(P);
}

uint32_t TPDFDeviceNColorSpace::ColorFromComponents(const double C[4]) {
  double V[4];
  for (int i = 0; i < 4; ++i) V[i] = C[i] / 255;
  return ColorFromNumbers(V, 4);
}

// ---- the factory ----

std::unique_ptr<TPDFColorSpace> CreateColorSpace(TPDFDocument* Document, TPDFObject* Obj, TPDFColorSpaceType Default,
                                                 int32_t Depth) {
  std::unique_ptr<TPDFColorSpace> R;
  // Past the limit nothing is parsed and the RGB fallback applies, which ends the recursion of
  // spaces that contain themselves.
  if (Depth <= MaxColorSpaceDepth) {
    if (auto* A = dynamic_cast<TPDFArray*>(Obj)) {
      TPDFObject* First = A->Items(0);
      // A first element that is no name gives an empty string, which matches none of the cases.
      const String Name = First && dynamic_cast<TPDFNameObject*>(First) ? First->GetAsText() : String();
      if (Name == u"ICCBased")
        R = std::make_unique<TPDFICCColorSpace>(A->Items(1), Document);
      else if (Name == u"Separation")
        R = std::make_unique<TPDFSeparationColorSpace>(A, Document, Depth);
      else if (Name == u"Indexed") {
        auto I = std::make_unique<TPDFIndexedColorSpace>(A, Document, Depth);
        if (I->Valid) R = std::move(I);
      } else if (Name == u"Pattern")
        R = std::make_unique<TPDFPatternColorSpace>(A, Document);
      else if (Name == u"CalRGB")
        R = std::make_unique<TPDFCalRGBColorSpace>(A->Items(1), Document);
      else if (Name == u"CalGray")
        R = std::make_unique<TPDFCalGrayColorSpace>(A->Items(1), Document);
      else if (Name == u"Lab")
        R = std::make_unique<TPDFLabColorSpace>(A->Items(1), Document);
      else if (Name == u"DeviceN" && dynamic_cast<TPDFArray*>(A->Items(1)) &&
               static_cast<TPDFArray*>(A->Items(1))->Count() > 0)
        R = std::make_unique<TPDFDeviceNColorSpace>(A, Document, Depth);
    } else if (dynamic_cast<TPDFNameObject*>(Obj)) {
      const String Name = Obj->GetAsText();
      if (Name == u"ICCBased")
        R = std::make_unique<TPDFICCColorSpace>(nullptr, Document);
      else if (Name == u"DeviceGray")
        R = std::make_unique<TPDFDeviceGrayColorSpace>(nullptr, Document);
      else if (Name == u"DeviceCMYK")
        R = std::make_unique<TPDFDeviceCMYKColorSpace>(nullptr, Document);
      else if (Name == u"Pattern")
        R = std::make_unique<TPDFPatternColorSpace>(nullptr, Document);
    } else if (!Obj) {
      // Default counts just for a missing object; an unrecognised name or another type of object
      // becomes RGB whatever Default says.
      switch (Default) {
        case pcsDeviceGray: R = std::make_unique<TPDFDeviceGrayColorSpace>(nullptr, Document); break;
        case pcsDeviceCMYK: R = std::make_unique<TPDFDeviceCMYKColorSpace>(nullptr, Document); break;
        case pcsPattern: R = std::make_unique<TPDFPatternColorSpace>(nullptr, Document); break;
        default: break;
      }
    }
  }
  // Ensures that the result is not null. DeviceRGB itself also arrives here, as no branch names
  // it.
  if (!R) R = std::make_unique<TPDFDeviceRGBColorSpace>(nullptr, Document);
  return R;
}

}  // namespace qv
