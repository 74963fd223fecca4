// Start of the foundation library: the tables that the byte-string and checksum routines
// read, and the default zip implementation.
//
// The start runs exactly once, on first use, through function-local statics: every routine
// that reads a table asks FoundationTables(), and every THtZIP call goes through
// InitFoundationUnit() first. A static library drops object files nobody references, so a
// start hooked to static initialisation alone could silently never run; first-use start
// cannot be skipped and is thread-safe. The end is the destruction of those statics at
// process exit: the registered zip implementation is released then.
#pragma once

#include <cstdint>

namespace qv {

struct TFoundationTables {
  // Reflected CRC-32, polynomial EDB88320: entry i is the CRC register after shifting i
  // eight times.
  uint32_t CRC32Table[256];
  // The same polynomial sliced eight ways: CRC32Slices[k][i] is the register for byte i
  // followed by k zero bytes. CRC32Slices[0] equals CRC32Table. Lets the CRC consume eight
  // bytes per step.
  uint32_t CRC32Slices[8][256];
  // For every UTF-16 code unit its UTF-8 bytes packed from the low byte up, and their count
  // (1, 2 or 3). Surrogate units get three-byte entries; the encoder never lets them out.
  uint32_t UTF8Codes[65536];
  uint8_t UTF8CodeLengths[65536];

  TFoundationTables();
};

// The tables, built on the first call.
const TFoundationTables& FoundationTables();

// Builds the tables and registers the default zip implementation, once. Called by every
// entry point that needs either; calling it again does nothing.
void InitFoundationUnit();

}  // namespace qv
