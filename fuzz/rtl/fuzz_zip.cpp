// Fuzz target of the zip reader: open the bytes as an archive, look a name up and read every
// entry. Only EZipException may come out, and no entry is larger than the reader's cap allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/zip_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtl::TPointerStream s(data, int64_t(size));
  rtl::TZipFile z;
  try {
    z.Open(&s);
    z.SetMaxEntrySize(int64_t(64) << 20);
    z.IndexOf(u"word/document.xml", true);
    for (int32_t i = 0; i < z.FileCount(); ++i) {
      rtl::TBytes b;
      try {
        z.Read(i, b);
      } catch (const rtl::EZipException&) {
        continue;
      }
      if (b.size() != z.FileInfo(i).UncompressedSize) std::abort();
    }
  } catch (const rtl::EZipException&) {
  }
  return 0;
}
