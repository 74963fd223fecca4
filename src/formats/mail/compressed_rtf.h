// The compressed RTF body of an Outlook message: a 16-byte header, then either the RTF itself
// ("MELA") or LZFu data, an LZ77 form over a 4096-byte ring dictionary that starts out holding
// a fixed RTF preamble, so that the usual opening of an RTF body costs a reference.
#pragma once

#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

// The text the dictionary holds before the first byte is decoded (207 bytes).
extern const char* const CompressedRTFDictionary;

// Reads Stream from its position to its end, never seeking back, and answers the RTF bytes.
// Nothing is raised and nothing is checked (sizes, CRC): decoding stops at the end of the data,
// at a reference to the write position (the end marker), or where the stream ends inside a
// group. Each two input bytes give at most 17 output bytes.
TBytes DecompressRTF(rtl::TStream& Stream);

}  // namespace qv
