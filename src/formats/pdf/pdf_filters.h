// The decoders of PDF stream data: FlateDecode (zlib), ASCII85Decode, ASCIIHexDecode,
// LZWDecode and RunLengthDecode, and the PNG and TIFF predictors that may follow Flate and LZW;
// and the two bilevel image codecs, CCITTFaxDecode and JBIG2Decode.
// Each works on a whole byte array and returns a new one. None raises for malformed data: a
// decoder stops at the first byte it cannot use and keeps what it produced. Every output is
// bounded by a byte limit given by the caller (the stream's share of the document's budget);
// decoding stops there with what it made.
#pragma once

#include <cstdint>

#include "rtl/strings.h"

namespace qv {

using rtl::TBytes;
class TPDFObject;

// The most bytes one stream may decode to, and all streams of one document together.
constexpr int64_t PDFStreamOutputLimit = int64_t(256) << 20;
constexpr int64_t PDFDocumentOutputLimit = int64_t(1) << 30;

// Inflates a zlib stream. Truncated data ends quietly; corrupt data raises the zip service's
// EZDecompressionError. SizeHint (the stream's "DL", or 0) only presizes the output, within
// Limit.
TBytes DecodeFlate(const TBytes& Input, int64_t Limit, int64_t SizeHint = 0);

// Base-85 groups of "!".."u", "z" for four zero bytes; PDF white space is skipped and any other
// byte (the "~" of "~>") ends the data.
TBytes DecodeASCII85(const TBytes& Input, int64_t Limit);

// Pairs of hexadecimal digits; white space is skipped, ">" or any other byte ends the data, a
// lone last digit counts as followed by 0.
TBytes DecodeASCIIHex(const TBytes& Input, int64_t Limit);

// A length byte L: 0..127 copy L + 1 bytes, 129..255 repeat the next byte 257 - L times, 128
// ends the data.
TBytes DecodeRunLength(const TBytes& Input, int64_t Limit);

// LZW with 9- to 12-bit codes, 256 clearing the table and 257 ending the data. The table holds
// each string as its prefix code and last byte, so its memory stays fixed; it stops growing at
// 4096 entries until the next clear code.
class TLZWDecoder {
 public:
  // EarlyChange 1 (the default) widens the codes one entry before the table needs it.
  explicit TLZWDecoder(int32_t AEarlyChange = 1) : FEarlyChange(AEarlyChange == 0 ? 0 : 1) {}
  // Appends the decoded bytes of Input to Output, never growing Output beyond Limit bytes.
  void Decode(const TBytes& Input, TBytes& Output, int64_t Limit);

 private:
  void Reset();
  // The next code of Width bits, most significant bit first; false when fewer bits are left.
  bool ReadCode(int32_t& Code);
  // Appends the string of Code to Output; false when it does not fit within the limit.
  bool WriteString(int32_t Code, TBytes& Output, int64_t Limit);

  static constexpr int32_t TableSize = 4096;
  int32_t FEarlyChange;
  int32_t FWidth = 9;
  int32_t FNextCode = 258;
  const uint8_t* FInput = nullptr;
  int64_t FInputBits = 0;  // bits of the input
  int64_t FBitPos = 0;     // bits read so far
  // The table: per code its prefix code, last byte, first byte and length.
  int16_t FPrefix[TableSize];
  uint8_t FLast[TableSize];
  uint8_t FFirst[TableSize];
  int32_t FLength[TableSize];
};

// Undoes the TIFF predictor (2) or a PNG predictor (any other value above 1: the type byte of
// each row decides).
class TPDFPredictor {
 public:
  // The un-predicted rows; the input unchanged for Predictor 1 or less, for BitsPerComponent
  // other than 1, 2, 4, 8 and 16, for Colors or Columns below 1, and when the rows would
  // decode to more than Limit bytes.
  static TBytes Decode(const TBytes& Input, int32_t Predictor, int32_t Colors, int32_t Columns, int32_t BitsPerComponent,
                       int64_t Limit);
  static uint8_t Paeth(uint8_t Left, uint8_t Up, uint8_t UpperLeft);

 private:
  static void DecodeRows(const TBytes& Input, TBytes& Output, int64_t RowLength, int32_t BytesPerPixel);
  static void DecodeTIFF(const TBytes& Input, TBytes& Output, int64_t RowLength, int32_t Colors,
                         int32_t BitsPerComponent);
};

// The bilevel codecs give the image's samples as a 1-bit DeviceGray image without filter has
// them: rows of Width pixels, most significant bit first, each row padded to a whole byte, 0
// black and 1 white (for fax data with BlackIs1 the other way round, as the data says).

// Fax data with the filter's DecodeParms (its entry of the stream's DecodeParms, or nil): rows
// of Columns pixels, or, with Width and Height above 0, cut or padded (white) to Width pixels
// and Height rows.
// Malformed data keeps the rows decoded before the fault. Raises EHtOfficeException "Incorrect
// CCITT image in PDF" for unusable parameters and for sizes beyond the pixel budget or Limit.
TBytes DecodeCCITTFax(const TBytes& Input, TPDFObject* Parms, int32_t Width, int32_t Height, int64_t Limit);

// JBIG2 data, after the segments of Globals when given: the page's rows, cut or padded (white)
// to Width x Height when both are above 0. Raises EHtOfficeException "Invalid JBIG2 image".
TBytes DecodeJBIG2Filter(const TBytes& Input, const TBytes* Globals, int32_t Width, int32_t Height, int64_t Limit);

}  // namespace qv
