// PDF functions of all four types, and arrays of them, from arbitrary bytes: the first byte
// chooses the type, the next ones the inputs; the rest is a calculator program, the samples of a
// sampled function, or a dictionary's inside for the exponential and stitching ones (or an
// array's inside). Every output must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/pdf/pdf_function.h"
#include "formats/pdf/pdf_tokenizer.h"
#include "rtl/exceptions.h"

namespace {

std::unique_ptr<qv::TPDFObject> Parse(const std::string& Text) {
  qv::TPDFTokenizer Tk(qv::TBytes(Text.begin(), Text.end()));
  Tk.NextToken();
  return qv::TPDFObject::ReadObject(Tk, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size < 6) return 0;
  const uint8_t Kind = data[0] % 5;
  const std::string Rest(reinterpret_cast<const char*>(data + 6), size - 6);
  static const char* Sizes[] = {"[2]", "[3]", "[2 2]", "[16]", "[1]", "[255 3]"};
  static const int Bits[] = {1, 2, 4, 8, 12, 16, 24, 32};
  std::unique_ptr<TPDFObject> Obj;
  std::unique_ptr<TPDFStreamObject> Stream;
  try {
    switch (Kind) {
      case 0: {
        const int Dims = data[1] % 6 == 2 || data[1] % 6 == 5 ? 2 : 1;
        Stream = std::make_unique<TPDFStreamObject>(nullptr);
        Stream->Dictionary.reset(static_cast<TPDFDictionary*>(
            Parse(std::string("<</FunctionType 0/Domain[0 1") + (Dims == 2 ? " 0 1" : "") + "]/Range[0 1 0 1 0 1]/Size" +
                  Sizes[data[1] % 6] + "/BitsPerSample " + std::to_string(Bits[data[2] % 8]) +
                  (data[3] & 1 ? "/Encode[1 0 0 1]" : "") + (data[3] & 2 ? "/Decode[1 0 0 1 0.5 0.2]" : "") + ">>")
                .release()));
        Stream->Data.assign(Rest.begin(), Rest.end());
        Stream->Decoded = true;
        break;
      }
      case 4: {
        Stream = std::make_unique<TPDFStreamObject>(nullptr);
        Stream->Dictionary.reset(static_cast<TPDFDictionary*>(
            Parse(std::string("<</FunctionType 4/Domain[0 1") + (data[1] & 1 ? " -1 1" : "") + "]/Range[0 1" +
                  (data[1] & 2 ? " -5 5 0 1" : "") + "]>>")
                .release()));
        Stream->Data.assign(Rest.begin(), Rest.end());
        Stream->Decoded = true;
        break;
      }
      case 2: Obj = Parse("<</FunctionType 2/Domain[0 1]" + Rest + ">>"); break;
      case 3: Obj = Parse("<</FunctionType 3/Domain[0 1]" + Rest + ">>"); break;
      default: Obj = Parse("[" + Rest + "]"); break;
    }
  } catch (const rtl::Exception&) {
    return 0;
  }
  auto F = TPDFFunction::Create(Stream ? static_cast<TPDFObject*>(Stream.get()) : Obj.get());
  if (!F) return 0;
  double In[TPDFFunction::MaxInputs];
  for (int32_t i = 0; i < TPDFFunction::MaxInputs; ++i) In[i] = (data[1 + i % 5] - 64) / 100.0;
  double Out[TPDFFunction::MaxOutputs];
  for (int Round = 0; Round < 4; ++Round) {
    In[0] += 0.3;
    if (!F->Evaluate(In, F->InputCount(), Out)) continue;
    for (int32_t o = 0; o < F->OutputCount(); ++o)
      if (!std::isfinite(Out[o])) std::abort();
  }
  return 0;
}
