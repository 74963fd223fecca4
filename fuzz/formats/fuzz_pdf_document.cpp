// A whole PDF file opened as a document (decrypted with the empty password when encrypted) and
// printed as "qvtool pdf --info" prints it, its page blocks and style sheet written: each page
// line belongs to a page, every size is finite and positive.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/pdf/pdf_document.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  TPDFDocument D;
  D.SetTextOnly(true);
  D.FOutputBudget = int64_t(8) << 20;
  try {
    D.LoadFromBytes(TBytes(data, data + size));
  } catch (const rtl::Exception&) {
    return 0;
  }
  try {
    const std::string Info = PDFInfoText(D);
    (void)Info;
    for (const auto& P : D.Pages) {
      if (!(std::isfinite(P->Width) && std::isfinite(P->Height) && P->Width > 0 && P->Height > 0)) std::abort();
      if (P->Rotate % 90 != 0 || P->Rotate < 0 || P->Rotate >= 360) std::abort();
    }
    D.GetHTML();
  } catch (const rtl::Exception&) {
  }
  return 0;
}
