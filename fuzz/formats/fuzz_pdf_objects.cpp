// The PDF tokenizer and object reader on arbitrary bytes: every value read until the end of
// the data, each written in PDF syntax and read again, which must give the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../../tests/formats/pdf_same_value.h"
#include "office/office_exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  TPDFTokenizer Tk(TBytes(data, data + size));
  try {
    Tk.NextToken();
  } catch (const EHtOfficeException&) {
    return 0;
  }
  while (!Tk.AtEnd) {
    int64_t Before = Tk.Position();
    std::unique_ptr<TPDFObject> O;
    try {
      O = TPDFObject::ReadObject(Tk, nullptr);
    } catch (const EHtOfficeException&) {
      try {
        Tk.NextToken();
      } catch (const EHtOfficeException&) {
        return 0;
      }
      continue;
    }
    if (O && !PDFValueRoundTrips(*O)) std::abort();
    if (!O && Tk.Position() == Before) {
      try {
        if (!Tk.NextToken()) break;
      } catch (const EHtOfficeException&) {
        return 0;
      }
    }
  }
  return 0;
}
