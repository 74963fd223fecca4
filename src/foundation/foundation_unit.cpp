/*
 * Fills the CRC-32 and UTF-8 lookup tables in one constructor and hands them out through a
 * function-local static; the start routine builds them first and then registers the default zip
 * implementation.
 */
#include "foundation/foundation_unit.h"

#include "foundation/zip_stream.h"

namespace qv {

TFoundationTables::TFoundationTables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    CRC32Table[i] = c;
    CRC32Slices[0][i] = c;
  }
  // Needs the finished CRC32Table: each slice pushes one more zero byte through the register of
  // the slice before.
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) {
      uint32_t prev = CRC32Slices[k - 1][i];
      CRC32Slices[k][i] = (prev >> 8) ^ CRC32Table[prev & 0xFF];
    }

  for (uint32_t u = 0; u < 65536; ++u) {
    if (u < 0x80) {
      UTF8Codes[u] = u;
      UTF8CodeLengths[u] = 1;
    } else if (u < 0x800) {
      // U+00E9 gives 0xC3 and 0xA9, packed as 0xA9C3.
      UTF8Codes[u] = (0xC0 | (u >> 6)) | ((0x80 | (u & 0x3F)) << 8);
      UTF8CodeLengths[u] = 2;
    } else {
      UTF8Codes[u] = (0xE0 | (u >> 12)) | ((0x80 | ((u >> 6) & 0x3F)) << 8) | ((0x80 | (u & 0x3F)) << 16);
      UTF8CodeLengths[u] = 3;
    }
  }
}

const TFoundationTables& FoundationTables() {
  static const TFoundationTables tables;
  return tables;
}

void InitFoundationUnit() {
  static const bool started = [] {
    FoundationTables();
    THtZIP::InstallDefault(MakeRef<TDefZipImplementation>());
    return true;
  }();
  (void)started;
}

}  // namespace qv
