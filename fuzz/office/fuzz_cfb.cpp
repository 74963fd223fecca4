// Fuzz target of the compound-file container: open the bytes, walk the directory tree, look
// names up and read every stream. A bad file may only raise the container's own errors; no
// crash, no endless loop, and no stream larger than the chain that delivers it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "office/cdf_container.h"
#include "office/office_exceptions.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TPointerStream s(data, int64_t(size));
  try {
    TCDFContainer c(s);
    const int64_t bound = int64_t(size) + c.SectorSize() + c.MiniSectorSize() * 2;
    for (const auto& p : c.StreamPaths()) (void)c.IndexbyNameInParent(c.FEntries[size_t(p.Index)].Name(), 0);
    c.IndexbyName(u"WordDocument");
    for (size_t i = 0; i < c.FEntries.size(); ++i) {
      auto st = c.StreambyIndex(int32_t(i));
      if (st->Size() > bound) std::abort();
    }
  } catch (const EHtOfficeException&) {
  }
  return 0;
}
