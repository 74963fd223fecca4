// The predefined CMaps of composite PDF fonts: built-in resources "C" + CMap name in a compact
// binary form, read on demand into THtCMap code maps (code -> CID; for the GB family
// code -> Unicode through the "GB2312" CID table) and kept in a process-wide cache that all
// threads share. TPDFEncoding::GetCMap (pdf_encodings.h) is the entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "canvas/cmap.h"
#include "rtl/strings.h"

namespace qv {

// A cursor over binary CMap data.
struct TBCCursor {
  const uint8_t* P;
  const uint8_t* End;
  bool AtEnd() const { return P >= End; }
};

// The number readers of the binary form. An unsigned number is a run of 7-bit groups, most
// significant first, a byte with its top bit set followed by another (the run also ends at the
// end of the data); a signed one is an unsigned v with odd v = -((v + 1) / 2), even v = v / 2;
// a hex value is the big-endian value of DataSize bytes (1 to 4, else "Wrong datasize in
// BCMAP"); a word is two bytes. Missing bytes read as 0.
uint32_t ReadBCNumber(TBCCursor& C);
int32_t ReadBCSigned(TBCCursor& C);
uint32_t ReadBCHex(TBCCursor& C, int32_t DataSize);
uint32_t ReadBCWord(TBCCursor& C);

// Adds the records of a binary CMap to Map and sets its CodeSpaceBytes; nothing happens for
// empty data. Raises rtl::Exception "Incorrect rectype in BCMap" for a record of type 6 and
// "Wrong datasize in BCMAP" for a code of more than 4 bytes or a destination of more than 4
// bytes that is not UTF-16 text (an odd size); a text destination becomes the record's
// Ligature, its first unit the base.
void ReadBCMap(const uint8_t* Data, size_t Size, THtCMap& Map);

// The code point of an Adobe-GB1 CID from the "GB2312" table, 0 when it has none.
uint32_t GB2312CodePoint(uint32_t CID);

}  // namespace qv
