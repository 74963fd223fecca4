// The fax decoder of CCITTFaxDecode streams: Group 3 one-dimensional (modified Huffman), Group 3
// mixed one- and two-dimensional, and Group 4 (two-dimensional only) data become packed rows of
// 1-bit pixels, most significant bit first, each row padded to whole bytes. Without BlackIs1 a
// 0 bit is black and a 1 bit white (the sample values of a DeviceGray image); with it, the
// other way round.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

class TPDFObject;
using rtl::TBytes;

class TPDFCCITTFaxDecoder {
 public:
  // Reads the parameters of a DecodeParms dictionary, or of the first dictionary of an array;
  // without one the defaults apply.
  explicit TPDFCCITTFaxDecoder(TPDFObject* DecodeParms);

  // Replaces Data by its decoded rows. Data that turns out malformed keeps the rows decoded
  // before the fault, followed by white rows up to Rows when Rows is known, and Failed() then
  // answers true. Raises EHtOfficeException "Incorrect CCITT image in PDF" only when the
  // parameters themselves are unusable: Columns below 1, or Columns x Rows beyond the pixel
  // budget. Without Rows, decoding stops at the pixel budget and at OutputLimit bytes.
  void Decode(TBytes& Data, int64_t OutputLimit = int64_t(256) << 20);

  bool Failed() const { return FFailed; }
  int32_t RowBytes() const { return (Columns + 7) / 8; }

  int32_t K = 0;  // < 0 Group 4; 0 Group 3 one-dimensional; > 0 mixed
  bool EndOfLine = false;
  bool EncodedByteAlign = false;
  bool EndOfBlock = true;
  bool BlackIs1 = false;
  int32_t Columns = 1728;
  int32_t Rows = 0;  // 0 when unknown
  int32_t DamageRowsBeforeError = 0;

 private:
  struct TState;
  bool FFailed = false;
};

}  // namespace qv
