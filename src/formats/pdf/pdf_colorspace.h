// PDF colour spaces: the conversion of colour operands and image samples to 32-bit colours
// 0xAARRGGBB. Packed components are 8-bit values in one 32-bit integer with the first
// component in the low byte, the order in which image rows and colour operands arrive.
//
// Colour management is simplified: ICC profiles are not read (their component count picks the
// device space), CalRGB, CalGray and Lab go through CIE XYZ to sRGB with the white point mapped
// to sRGB's white, and tint transforms run their functions (pdf_function.h).
// CreateColorSpace never fails: a space it cannot read is DeviceRGB.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/bitmap_data.h"
#include "formats/pdf/pdf_objects.h"

namespace qv {

class TPDFDocument;
class TPDFFunction;

// The default kind of CreateColorSpace when no object is given; also the colour-space kinds of
// the graphics state (0 unknown, 1 DeviceRGB, 2 DeviceGray, 3 DeviceCMYK, 4 Pattern).
enum TPDFColorSpaceType : uint8_t { pcsUnknown, pcsDeviceRGB, pcsDeviceGray, pcsDeviceCMYK, pcsPattern };

class TPDFColorSpace : public THtColorSpace {
 public:
  TPDFColorSpace(TPDFObject* Obj, TPDFDocument* ADocument) : Document(ADocument) {}
  // An array of numbers 0..1 (the counts of the space); 0 when it holds too few numbers.
  virtual uint32_t ColorFromArray(TPDFArray* A);
  // Numbers 0..1, as many as the space takes; 0 when there are too few.
  virtual uint32_t ColorFromNumbers(const double* V, int32_t Count);
  // Four numbers on a 0..255 scale.
  virtual uint32_t ColorFromComponents(const double C[4]);
  // The device space of the same component count, created on first use.
  virtual TPDFColorSpace* DeviceSpace();

  // Most components a colour of any space carries (DeviceN).
  static constexpr int32_t MaxComponents = 32;

  TPDFDocument* Document;

 protected:
  std::unique_ptr<TPDFColorSpace> FDeviceSpace;
};

class TPDFDeviceGrayColorSpace : public TPDFColorSpace {
 public:
  using TPDFColorSpace::TPDFColorSpace;
  uint32_t ConvertColor(uint32_t c) override;
  int32_t InComponentCount() override { return 1; }
  int32_t OutComponentCount() override { return 1; }
};

class TPDFDeviceRGBColorSpace : public TPDFColorSpace {
 public:
  using TPDFColorSpace::TPDFColorSpace;
  uint32_t ConvertColor(uint32_t c) override;
  uint32_t ColorFromComponents(const double C[4]) override;
};

class TPDFDeviceCMYKColorSpace : public TPDFColorSpace {
 public:
  using TPDFColorSpace::TPDFColorSpace;
  uint32_t ConvertColor(uint32_t c) override;
  int32_t InComponentCount() override { return 4; }
  bool IsIdentity() override { return false; }

 private:
  uint32_t FLastInput = 0, FLastResult = 0;
};

// CIE-based spaces share the white and black points and the conversion of XYZ to sRGB.
class TPDFCalRGBColorSpace : public TPDFColorSpace {
 public:
  TPDFCalRGBColorSpace(TPDFObject* Dict, TPDFDocument* ADocument);
  uint32_t ConvertColor(uint32_t c) override;
  bool IsIdentity() override { return false; }

  double WhitePoint[4] = {0.9505, 1.0, 1.089, 0};
  double BlackPoint[4] = {0, 0, 0, 0};
  double Gamma[4] = {1, 1, 1, 0};
  double Matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

 protected:
  // XYZ relative to this space's white and black points to an opaque sRGB colour.
  uint32_t XYZToColor(double X, double Y, double Z) const;
};

class TPDFCalGrayColorSpace : public TPDFCalRGBColorSpace {
 public:
  using TPDFCalRGBColorSpace::TPDFCalRGBColorSpace;
  uint32_t ConvertColor(uint32_t c) override;
  int32_t InComponentCount() override { return 1; }
};

// L*a*b*: packed bytes cover L 0..100 and a, b their Range (default -100..100).
class TPDFLabColorSpace : public TPDFCalRGBColorSpace {
 public:
  TPDFLabColorSpace(TPDFObject* Dict, TPDFDocument* ADocument);
  uint32_t ConvertColor(uint32_t c) override;
  uint32_t ColorFromNumbers(const double* V, int32_t Count) override;
  uint32_t LabToColor(double L, double A, double B) const;

  double Range[4] = {-100, 100, -100, 100};
};

class TPDFIndexedColorSpace : public TPDFColorSpace {
 public:
  TPDFIndexedColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth);
  uint32_t ConvertColor(uint32_t c) override { return Palette[c & 0xFF]; }
  // The operand is the palette index itself, not a number 0..1.
  uint32_t ColorFromNumbers(const double* V, int32_t Count) override;
  int32_t InComponentCount() override { return 1; }
  int32_t OutComponentCount() override { return BaseSpace ? BaseSpace->OutComponentCount() : 3; }
  bool IsIdentity() override { return false; }
  bool Convert8to32(const uint8_t* SourceData, uint32_t* DestData, int32_t SourceWidth, int32_t SourceHeight,
                    int32_t SourceStride) override;

  String BaseName;
  int32_t HiVal = 0;
  // Always 256 entries: indices beyond the lookup's entries read entry 0.
  std::vector<uint32_t> Palette;
  std::unique_ptr<TPDFColorSpace> BaseSpace;
  // False when the array could not be read; the factory then answers DeviceRGB.
  bool Valid = true;
};

class TPDFICCColorSpace : public TPDFColorSpace {
 public:
  TPDFICCColorSpace(TPDFObject* Stream, TPDFDocument* ADocument);
  uint32_t ConvertColor(uint32_t c) override;
  int32_t InComponentCount() override { return N; }
  int32_t OutComponentCount() override { return N; }
  bool IsIdentity() override;

  int32_t N = 3;
};

class TPDFPatternColorSpace : public TPDFColorSpace {
 public:
  using TPDFColorSpace::TPDFColorSpace;
  uint32_t ConvertColor(uint32_t c) override { return 0; }
  int32_t InComponentCount() override { return 1; }
};

// The base of spaces whose colours come from a tint transform: the function's outputs are a
// colour of the alternate space (by their count gray, RGB or CMYK when the alternate space takes
// another count).
class TPDFTintColorSpace : public TPDFColorSpace {
 public:
  using TPDFColorSpace::TPDFColorSpace;
  ~TPDFTintColorSpace() override;
  bool IsIdentity() override { return false; }
  // Keeps the transform and makes its function; Alternate is element 2 of the space's array.
  void SetTintTransform(TPDFObject* Function, TPDFObject* AlternateSpace, int32_t Depth);
  // The transform's colour for components 0..1; opaque black when it has no function that can
  // be evaluated or an evaluation fails, so that the page goes on.
  uint32_t EvaluateTint(const double* V, int32_t Count);

  TPDFObject* TintTransform = nullptr;
  std::unique_ptr<TPDFFunction> Function;
  std::unique_ptr<TPDFColorSpace> Alternate;
};

class TPDFSeparationColorSpace : public TPDFTintColorSpace {
 public:
  TPDFSeparationColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth = 0);
  uint32_t ConvertColor(uint32_t c) override;
  int32_t InComponentCount() override { return 1; }

  String ColorantName;

 private:
  uint32_t FLastInput = 16777215, FLastResult = 0;
};

class TPDFDeviceNColorSpace : public TPDFTintColorSpace {
 public:
  TPDFDeviceNColorSpace(TPDFArray* A, TPDFDocument* ADocument, int32_t Depth = 0);
  uint32_t ConvertColor(uint32_t c) override;
  uint32_t ColorFromNumbers(const double* V, int32_t Count) override;
  uint32_t ColorFromComponents(const double C[4]) override;
  int32_t InComponentCount() override { return int32_t(Names.size()); }

  std::vector<String> Names;
  std::vector<int32_t> Shifts;

 private:
  uint32_t FLastInput = 0, FLastResult = 0;
};

// A new colour space owned by the caller, from a name, an array or nothing (then the default
// kind decides). Anything unknown or unreadable gives DeviceRGB. Depth counts the spaces this
// one is the base of; past MaxColorSpaceDepth the answer is DeviceRGB.
std::unique_ptr<TPDFColorSpace> CreateColorSpace(TPDFDocument* Document, TPDFObject* Obj,
                                                 TPDFColorSpaceType Default = pcsUnknown, int32_t Depth = 0);
constexpr int32_t MaxColorSpaceDepth = 8;

// Helpers of the colour operators and shadings.
// Up to four numbers of the array × 255; missing ones 0.
void ReadComponents255(TPDFArray* A, double C[4]);
// A 32-bit value's four bytes as numbers, the lowest first.
void SplitColor4(uint32_t Value, double C[4]);
// Up to four numbers of the array into V; the others keep their value. The count read.
int32_t ReadNumbers4(TPDFObject* Obj, double V[4]);
// Nine numbers of the array into M; false (M unchanged) when it holds fewer.
bool ReadMatrix3(TPDFObject* Obj, double M[9]);
void SetVector4(double V[4], double a, double b, double c, double d);
void InitIdentityMatrix3(double M[9]);
bool IsIdentityMatrix3(const double M[9]);
// A linear component to the sRGB curve, clamped to 0..1.
double LinearToSRGB(double v);

}  // namespace qv
