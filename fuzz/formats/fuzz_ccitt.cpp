// The fax decoder on arbitrary data with parameters from the first bytes: K, Columns, Rows and
// the flags. Whatever the data, the output is whole rows, never beyond the known row count or
// the limit, and a known row count is always filled when the data was damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fmx/image_limits.h"
#include "formats/pdf/pdf_ccitt.h"
#include "office/office_exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  if (size < 6) return 0;
  fmx::SetImagePixelBudget(int64_t(1) << 22);
  TPDFCCITTFaxDecoder D(nullptr);
  static const int32_t Ks[] = {-1, 0, 1, 2, 4, -5, 1000, 0};
  D.K = Ks[data[0] & 7];
  D.EncodedByteAlign = data[0] & 8;
  D.BlackIs1 = data[0] & 16;
  D.EndOfLine = data[0] & 32;
  D.Columns = (data[1] | data[2] << 8) & 0x1FFF;
  D.Rows = data[3] & 0x80 ? 0 : (data[3] | data[4] << 8) & 0x7FFF;
  const int64_t Limit = int64_t(data[5]) << 10;
  TBytes Data(data + 6, data + size);
  try {
    D.Decode(Data, Limit);
  } catch (const EHtOfficeException&) {
    // Unusable parameters: Columns below 1 or sizes beyond the budget.
    if (D.Columns >= 1 && int64_t(D.Columns) * D.Rows <= fmx::ImagePixelBudget()) std::abort();
    return 0;
  }
  const int64_t RowBytes = D.RowBytes();
  const int64_t Rows = int64_t(Data.size()) / RowBytes;
  if (int64_t(Data.size()) % RowBytes != 0) std::abort();
  if (D.Rows > 0 && Rows > D.Rows) std::abort();
  if (Rows * D.Columns > fmx::ImagePixelBudget()) std::abort();
  if (D.Rows == 0 && int64_t(Data.size()) > Limit) std::abort();
  if (D.Failed() && D.Rows > 0 && Rows != std::min<int64_t>(D.Rows, Limit / RowBytes)) std::abort();
  return 0;
}
