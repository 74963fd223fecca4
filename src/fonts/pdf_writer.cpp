/*
 * Formats PDF tokens and sends them straight to the stream, keeping only the cross-reference
 * entries in memory. Numbers are built from right to left in small stack buffers, and hex strings
 * pass through a piecewise buffer. Most methods return the writer, so that operands and their
 * operator can be chained in one expression. The caller reports each object's offset through
 * AddXRef, and WriteTrailer turns the sorted entries into the table, so it must come after the
 * last object.
 */
#include "fonts/pdf_writer.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const char HexDigits[] = "0123456789ABCDEF";
constexpr size_t BufSize = 65536;

// Digits of V (>= 0) into the buffer ending at End, least significant first; returns the
// first digit written.
char* Digits(uint64_t V, char* End) {
  char* p = End;
  // The body runs before the test, so that 0 still gives one digit.
  do {
    *--p = char('0' + V % 10);
    V /= 10;
  } while (V != 0);
  return p;
}

// Hex strings are built in a small buffer of their own, left unfilled: a text show writes one
// for every few glyphs, so the buffer costs nothing before it is written. A longer string goes
// out in pieces.
class THexOut {
 public:
  // The opening bracket takes the first byte of the buffer, so an empty value comes out as "<>".
  explicit THexOut(TStream& S) : FS(S) { FBuf[FLen++] = '<'; }
  void Unit(uint32_t V, int Nibbles) {
    // The extra byte reserves room for the ">" that Finish adds without a check of its own. With
    // four-digit units the first piece goes out at 1021 bytes: the "<" and 255 units.
    if (FLen + size_t(Nibbles) + 1 > sizeof FBuf) Flush();
    // The highest digit comes first and leading zeros are kept: 0x41 gives "41" with two nibbles
    // and "0041" with four.
    for (int i = Nibbles - 1; i >= 0; --i) FBuf[FLen++] = HexDigits[(V >> (4 * i)) & 15];
  }
  void Finish() {
    FBuf[FLen++] = '>';
    Flush();
  }

 private:
  void Flush() {
    FS.WriteBuffer(FBuf, int64_t(FLen));
    FLen = 0;
  }
  TStream& FS;
  char FBuf[1024];
  size_t FLen = 0;
};

}  // namespace

void THtPDFWriter::WriteHeader() {
  static const uint8_t H[16] = {0x25, 0x50, 0x44, 0x46, 0x2D, 0x31, 0x2E, 0x34,
                                0x0D, 0x25, 0xE2, 0xE3, 0xCF, 0xD3, 0x0D, 0x0A};
  Bytes(H, sizeof H);
}

THtPDFWriter& THtPDFWriter::Int(int64_t Value) {
  char Buf[64];
  char* End = Buf + sizeof Buf;
  // The separating space is set first and the digits are then laid down in front of it, so -12
  // leaves as "-12 " in a single write.
  End[-1] = ' ';
  // The magnitude in unsigned arithmetic, so the most negative value has its digits too.
  uint64_t A = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  char* p = Digits(A, End - 1);
  if (Value < 0) *--p = '-';
  Bytes(p, size_t(End - p));
  return *this;
}

THtPDFWriter& THtPDFWriter::PaddedInt(int64_t Value, int32_t Digits_) {
  char Buf[64];
  // At most 60 digits plus a sign and the space need 62 bytes, which fits the 64-byte buffer.
  int32_t D = std::clamp(Digits_, 1, 60);
  char* End = Buf + sizeof Buf;
  End[-1] = ' ';
  uint64_t A = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  char* Field = End - 1 - D;
  char* p = End - 1;
  // Running exactly D times both pads and cuts: 17 in ten digits gives "0000000017", and 123 in
  // two digits gives "23".
  for (int32_t i = 0; i < D; ++i) {
    *--p = char('0' + A % 10);
    A /= 10;
  }
  if (Value < 0) *--Field = '-';
  Bytes(Field, size_t(End - Field));
  return *this;
}

THtPDFWriter& THtPDFWriter::Name(const String& Value) {
  char Buf[BufSize];
  size_t Pos = 0;
  while (Pos < Value.size()) {
    size_t n = std::min(BufSize, Value.size() - Pos);
    for (size_t i = 0; i < n; ++i) Buf[i] = char(Value[Pos + i] & 0xFF);
    Bytes(Buf, n);
    Pos += n;
  }
  return *this;
}

THtPDFWriter& THtPDFWriter::Name(const char* Value) {
  size_t n = 0;
  while (Value[n]) ++n;
  if (n) Bytes(Value, n);
  return *this;
}

THtPDFWriter& THtPDFWriter::EscapedName(const String& Value) {
  const std::string U = rtl::UTF16ToUTF8(Value);  // lone surrogates as U+FFFD
  std::string Out;
  Out.reserve(U.size());
  for (char ch : U) {
    uint8_t b = uint8_t(ch);
    bool Delim = b == '(' || b == ')' || b == '<' || b == '>' || b == '[' || b == ']' || b == '{' || b == '}' ||
                 b == '/' || b == '%' || b == '#';
    // 0x21 as the lower bound puts the space among the escaped bytes: "A B" becomes "A#20B". A
    // character outside ASCII is escaped byte by byte, so U+00E9 becomes "#C3#A9".
    if (b < 0x21 || b > 0x7E || Delim) {
      Out += '#';
      Out += HexDigits[b >> 4];
      Out += HexDigits[b & 15];
    } else {
      Out += char(b);
    }
  }
  if (!Out.empty()) Bytes(Out.data(), Out.size());
  return *this;
}

THtPDFWriter& THtPDFWriter::Float(double Value) {
  char Buf[64];
  char* End = Buf + sizeof Buf;
  End[-1] = ' ';
  char* p = End - 1;
  // NaN has to be caught first: it fails every range comparison and would reach the conversion to
  // an integer, which is undefined for it.
  if (std::isnan(Value)) {
    *--p = '0';
    Bytes(p, size_t(End - p));
    return *this;
  }
  bool Neg = Value < 0;
  const double A = std::fabs(Value);
  constexpr uint64_t Limit = 2147483647;
  uint64_t IntPart;
  uint64_t F = 0;
  int Count = 5;
  if (A >= double(Limit) + 1) {
    IntPart = Limit;  // infinities and numbers beyond the integer range are clamped
  } else {
    const double I = std::trunc(A);
    IntPart = uint64_t(I);
    // The decimals are those of the fraction times 100000 in extended precision, truncated.
    // The fraction is exact in double precision and its product lies within 2^-37 of the exact
    // one, so away from whole numbers it truncates alike; only near them (a millionth) does the
    // extended product decide.
    const double P = (A - I) * 100000.0;
    if (std::fabs(P - std::round(P)) > 1e-6) {
      F = uint64_t(P);
    } else {
      const long double X = std::fabs(static_cast<long double>(Value));
      F = uint64_t((X - std::trunc(X)) * 100000.0L);
    }
    if (F > 99999) F = 99999;
    if (IntPart > Limit) {
      IntPart = Limit;
      F = 0;
    }
  }
  // Trailing zeros are dropped and Count follows the number of decimals that remain, because the
  // zeros after the point must be put back below. For 0.05, F starts at 5000 and ends at 5 with
  // Count 2, so the digit is padded to "05" and the result is "0.05 ". For 1.25, 25000 shrinks to
  // 25 and needs no padding.
  while (F != 0 && F % 10 == 0) {
    F /= 10;
    --Count;
  }
  if (F != 0) {
    char* q = Digits(F, p);
    while (p - q < Count) *--q = '0';
    p = q;
    *--p = '.';
  }
  p = Digits(IntPart, p);
  if (Neg) *--p = '-';
  Bytes(p, size_t(End - p));
  return *this;
}

THtPDFWriter& THtPDFWriter::Bool(bool Value) { return Name(Value ? "true " : "false "); }

THtPDFWriter& THtPDFWriter::HexString(const String& Value) {
  THexOut H(*FStream);
  for (Char c : Value) H.Unit(c, 4);
  H.Finish();
  return *this;
}

THtPDFWriter& THtPDFWriter::HexString(const TBytes& Value) {
  THexOut H(*FStream);
  for (uint8_t b : Value) H.Unit(b, 2);
  H.Finish();
  return *this;
}

THtPDFWriter& THtPDFWriter::HexString(const std::vector<uint16_t>& Value) {
  THexOut H(*FStream);
  for (uint16_t w : Value) H.Unit(w, 4);
  H.Finish();
  return *this;
}

THtPDFWriter& THtPDFWriter::LiteralString(const TBytes& Value) {
  std::vector<char> Out;
  // Room for the worst case, every byte escaped, plus the two parentheses.
  Out.reserve(Value.size() * 2 + 2);
  Out.push_back('(');
  for (uint8_t b : Value) {
    switch (b) {
      // A PDF reader turns a bare CR, or CR LF, inside a literal string into LF, so line ends are
      // written as escapes to keep the bytes intact. Escaping each parenthesis means they need not
      // balance.
      case 0x0A: Out.push_back('\\'); Out.push_back('n'); break;
      case 0x0D: Out.push_back('\\'); Out.push_back('r'); break;
      case '(': case ')': case '\\': Out.push_back('\\'); Out.push_back(char(b)); break;
      default: Out.push_back(char(b));
    }
  }
  Out.push_back(')');
  Bytes(Out.data(), Out.size());
  return *this;
}

THtPDFWriter& THtPDFWriter::LiteralString(const String& Value) {
  TBytes B(Value.size());
  for (size_t i = 0; i < Value.size(); ++i) B[i] = uint8_t(Value[i] & 0xFF);
  return LiteralString(B);
}

// Writes three operands and no operator, so the caller adds the one for fill or stroke. 0xFF3300FF
// gives "0.2 0 1 ".
THtPDFWriter& THtPDFWriter::Color(uint32_t Value) {
  Float(double(static_cast<long double>((Value >> 16) & 0xFF) / 255.0L));
  Float(double(static_cast<long double>((Value >> 8) & 0xFF) / 255.0L));
  return Float(double(static_cast<long double>(Value & 0xFF) / 255.0L));
}

THtPDFWriter& THtPDFWriter::Moveto(float x, float y) { return Float(x).Float(y).Name("m "); }

THtPDFWriter& THtPDFWriter::Lineto(float x, float y) { return Float(x).Float(y).Name("l "); }

THtPDFWriter& THtPDFWriter::Curveto(float x1, float y1, float x2, float y2, float x3, float y3) {
  return Float(x1).Float(y1).Float(x2).Float(y2).Float(x3).Float(y3).Name("c ");
}

THtPDFWriter& THtPDFWriter::Ellipse(float X, float Y, float w, float h) {
  // The usual factor for drawing a quarter circle as one cubic curve: the control points lie this
  // fraction of the radius away from the curve's ends. For a width of 100 the horizontal radius is
  // 50 and kx about 27.61.
  const float k = 0.5522848f;
  float rx = w / 2, ry = h / 2, cx = X + rx, cy = Y + ry;
  float kx = k * rx, ky = k * ry;
  Moveto(X, cy);
  Curveto(X, cy - ky, cx - kx, Y, cx, Y);
  Curveto(cx + kx, Y, X + w, cy - ky, X + w, cy);
  Curveto(X + w, cy + ky, cx + kx, Y + h, cx, Y + h);
  Curveto(cx - kx, Y + h, X, cy + ky, X, cy);
  // Closes the path without painting it; the caller chooses the painting operator.
  return Name("h ");
}

void THtPDFWriter::AddXRef(int32_t ID, int32_t Gen, int64_t Offset) {
  if (ID < 1) throw EHtPDFWriterError(u"PDF object numbers start at 1");
  // These limits match the five-digit and ten-digit fields of the table. PaddedInt drops leading
  // digits that do not fit, so a larger value would turn into a wrong entry without notice.
  if (Gen < 0 || Gen > 65535) throw EHtPDFWriterError(u"PDF generation numbers run from 0 to 65535");
  if (Offset < 0 || Offset > MaxOffset) throw EHtPDFWriterError(u"PDF file too large for its cross-reference table");
  // Inserting at the lower bound keeps the list sorted and free of duplicates, which WriteTrailer
  // needs to find its runs. Objects reported in ascending order are simply appended.
  auto It = std::lower_bound(FXRef.begin(), FXRef.end(), ID,
                             [](const TPDFXRefEntry& E, int32_t V) { return E.ID < V; });
  if (It != FXRef.end() && It->ID == ID) {
    It->Gen = Gen;
    It->Offset = Offset;
  } else {
    FXRef.insert(It, TPDFXRefEntry{ID, Gen, Offset});
  }
}

void THtPDFWriter::WriteTrailer(int32_t CatalogID) {
  // Taken before "xref" is written, since startxref must point at that keyword.
  int64_t TableOffset = FStream->Position();
  if (TableOffset > MaxOffset) throw EHtPDFWriterError(u"PDF file too large for its cross-reference table");
  Name("xref\n");
  size_t i = 0;
  // Object 0 is the head of the free list. When object 1 is recorded it heads the first
  // subsection; otherwise it stands alone as "0 1".
  if (FXRef.empty() || FXRef[0].ID != 1) Int(0).Int(1).Name("\n0000000000 65535 f \n");
  // Each pass writes one run of consecutive numbers. Objects 1, 2, 3 and 7 give the subsections "0
  // 4", which includes object 0, and "7 1"; objects 2 and 3 alone give "0 1" and then "2 2".
  while (i < FXRef.size()) {
    size_t j = i + 1;
    while (j < FXRef.size() && FXRef[j].ID == FXRef[j - 1].ID + 1) ++j;
    if (FXRef[i].ID == 1)
      Int(0).Int(int64_t(j - i) + 1).Name("\n0000000000 65535 f \n");
    else
      Int(FXRef[i].ID).Int(int64_t(j - i)).Name("\n");
    // The format requires entries of exactly 20 bytes: ten digits, a space, five digits, a space,
    // "n", a space and a line feed. The first two spaces come from PaddedInt.
    for (size_t k = i; k < j; ++k) PaddedInt(FXRef[k].Offset, 10).PaddedInt(FXRef[k].Gen, 5).Name("n \n");
    i = j;
  }
  int64_t Size = FXRef.empty() ? 1 : int64_t(FXRef.back().ID) + 1;
  Name("trailer\n<</Size ");
  char Buf[32];
  char* End = Buf + sizeof Buf;
  // Digits is used directly because Int would add a space before the line end. The buffer can
  // serve again for the offset, as this number has been written by then.
  char* p = Digits(uint64_t(Size), End);
  Bytes(p, size_t(End - p));
  Name("\n/Root ").Int(CatalogID).Name("0 R>>\nstartxref\n");
  p = Digits(uint64_t(TableOffset), End);
  Bytes(p, size_t(End - p));
  Name("\n%%EOF");
}

}  // namespace qv
