// Fuzz target of the format qualifier: any bytes get a key or the empty string, or one of the
// container readers' errors, and the stream is put back where it stood.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "office/format_qualifier.h"
#include "office/office_exceptions.h"
#include "rtl/zip_file.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TPointerStream s(data, int64_t(size));
  THtFormatQualifier q;
  try {
    q.GetFormat(s);
  } catch (const EHtOfficeException&) {
  } catch (const rtl::EZipException&) {
  }
  if (s.Position() != 0) std::abort();
  return 0;
}
