// PDF functions: the tint transforms of Separation and DeviceN spaces and the colour functions
// of shadings. Four kinds are evaluated as PDF defines them: sampled functions (type 0, 1 to 32
// bits a sample, with Encode, Decode and Domain), exponential interpolation (type 2), stitching
// (type 3) and the PostScript calculator (type 4); an array of one-output functions is one
// function of as many outputs. Inputs are clipped to the Domain and outputs to the Range.
//
// Every function is bounded. A sampled function takes at most MaxSampledInputs inputs and never
// reads past its data; stitching nests at most MaxDepth levels. A calculator program is compiled
// once: only the operators of the PDF calculator are accepted (any other name refuses the whole
// function), its stack holds at most MaxStack values and one evaluation runs at most
// MaxOperations operators. An evaluation that fails answers false and the caller chooses a
// colour of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/pdf/pdf_objects.h"

namespace qv {

class TPDFFunction {
 public:
  virtual ~TPDFFunction() = default;
  // A function of a dictionary, a stream or an array of one-output functions; nil when the
  // object is no function that can be evaluated.
  static std::unique_ptr<TPDFFunction> Create(TPDFObject* Obj, int32_t Depth = 0);

  // Evaluates the inputs (missing ones 0) into OutputCount() outputs; false on failure.
  bool Evaluate(const double* In, int32_t InCount, double* Out);
  int32_t InputCount() const { return FInputs; }
  int32_t OutputCount() const { return FOutputs; }

  static constexpr int32_t MaxInputs = 32;
  static constexpr int32_t MaxOutputs = 32;
  static constexpr int32_t MaxSampledInputs = 16;
  static constexpr int32_t MaxDepth = 8;
  static constexpr int32_t MaxStack = 100;
  static constexpr int32_t MaxOperations = 10000;

 protected:
  // In holds InputCount() values clipped to the Domain.
  virtual bool Eval(const double* In, double* Out) = 0;
  // Reads Domain and Range of the dictionary; false when the Domain is missing or malformed.
  bool ReadDomainRange(TPDFDictionary& D, bool RangeRequired);

  std::vector<double> FDomain, FRange;
  int32_t FInputs = 0;
  int32_t FOutputs = 0;
};

}  // namespace qv
