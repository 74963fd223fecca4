// The PDF tokenizer and object reader on arbitrary bytes: every value read until the end of
// the data, each written in PDF syntax and read again, which must give the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../tests/formats/pdf_value_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  TPDFTokenizer Tk(TBytes(data, data + size));
  ReadEveryPDFValue(Tk, [](TPDFObject& O) {
    if (!PDFValueRoundTrips(O)) std::abort();
  });
  return 0;
}
