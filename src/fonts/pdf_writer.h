// The PDF token writer: PDF 1.4 syntax on a byte stream. It knows tokens, not objects: the
// file header, integers, reals, names and keywords, booleans, hex and literal strings,
// colours, the path operators m, l, c and a four-curve ellipse; it keeps the cross-reference
// entries of the objects its caller writes and ends the file with the cross-reference table,
// the trailer and the startxref pointer.
//
// Numbers, booleans and colours end with one space; names, strings and the header add no
// separator. Text (UTF-16) is written as the low byte of each code unit. Every value is
// written safely whatever it is: reals that are not finite or lie beyond the 32-bit range
// are written as 0 or clamped, long hex strings go out in pieces, offsets are 64-bit.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace qv {

using rtl::String;
using rtl::TBytes;
using rtl::TStream;

// Raised for a file the cross-reference table cannot describe (an offset of more than ten
// digits, an object number below 1).
RTL_DECLARE_EXCEPTION(EHtPDFWriterError, rtl::Exception)

struct TPDFXRefEntry {
  int32_t ID = 0;
  int32_t Gen = 0;
  int64_t Offset = 0;
};

class THtPDFWriter {
 public:
  // Keeps the stream; writes nothing and never frees it.
  explicit THtPDFWriter(TStream& AStream) : FStream(&AStream) {}
  THtPDFWriter(const THtPDFWriter&) = delete;
  THtPDFWriter& operator=(const THtPDFWriter&) = delete;

  // The 16 header bytes: "%PDF-1.4", CR, "%", E2 E3 CF D3, CR, LF.
  void WriteHeader();

  THtPDFWriter& Int(int64_t Value);
  // Exactly Digits digits (the last ones of a longer number), "-" in front for negatives.
  THtPDFWriter& PaddedInt(int64_t Value, int32_t Digits);
  // Keywords, operators, brackets and line ends: the bytes as they stand.
  THtPDFWriter& Name(const String& Value);
  THtPDFWriter& Name(const char* Value);
  // A name's characters as PDF name syntax (without the leading "/"): UTF-8, with "#xx" for
  // every byte outside "!".."~" and for the delimiters and "#".
  THtPDFWriter& EscapedName(const String& Value);
  // At most five decimals, truncated; NaN writes 0, infinities and values beyond the 32-bit
  // range are clamped to +-2147483647.
  THtPDFWriter& Float(double Value);
  THtPDFWriter& Bool(bool Value);
  THtPDFWriter& HexString(const String& Value);
  THtPDFWriter& HexString(const TBytes& Value);
  THtPDFWriter& HexString(const std::vector<uint16_t>& Value);
  THtPDFWriter& LiteralString(const TBytes& Value);
  THtPDFWriter& LiteralString(const String& Value);
  // Red, green and blue of an ARGB value, each /255 through Float; alpha ignored.
  THtPDFWriter& Color(uint32_t Value);
  THtPDFWriter& Moveto(float x, float y);
  THtPDFWriter& Lineto(float x, float y);
  THtPDFWriter& Curveto(float x1, float y1, float x2, float y2, float x3, float y3);
  // A closed path of four cubic curves inscribed in (X, Y, w, h).
  THtPDFWriter& Ellipse(float X, float Y, float w, float h);

  // Records an object's generation and offset; an entry for the same ID is replaced.
  void AddXRef(int32_t ID, int32_t Gen, int64_t Offset);
  // The cross-reference table in runs of consecutive numbers, the trailer (/Size the highest
  // object number + 1), "startxref", the table's offset and "%%EOF".
  void WriteTrailer(int32_t CatalogID);

  const std::vector<TPDFXRefEntry>& XRef() const { return FXRef; }
  TStream& Stream() { return *FStream; }

  // The largest offset ten digits hold.
  static constexpr int64_t MaxOffset = 9999999999LL;

 private:
  void Bytes(const void* P, size_t N) { FStream->WriteBuffer(P, int64_t(N)); }

  TStream* FStream;
  std::vector<TPDFXRefEntry> FXRef;  // sorted ascending by ID, IDs unique
};

}  // namespace qv
