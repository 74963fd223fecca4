// Binary workbook packages built in memory: records with their variable-length headers, wide
// strings, colour records, and a package of workbook, styles, shared strings and sheets.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../rtl/zip_writer.h"
#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/stream.h"

namespace qvtest {

inline void Le32(std::string& s, uint32_t v) {
  // Bytes are shifted out lowest first, so the result does not depend on the byte order of the
  // host.
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline void Le16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void LeF64(std::string& s, double v) {
  uint64_t b;
  // The bits are copied through memcpy because reading a double through an integer pointer is
  // undefined; the low half is written first.
  std::memcpy(&b, &v, 8);
  Le32(s, uint32_t(b));
  Le32(s, uint32_t(b >> 32));
}
inline std::string Wide(const std::string& Ascii) {
  std::string s;
  // The prefix counts characters, not bytes: "S1" gives 02 00 00 00 and then four bytes of text.
  Le32(s, uint32_t(Ascii.size()));
  // The cast to uint8_t keeps a char above 127 from being sign-extended into the high byte.
  for (char c : Ascii) Le16(s, uint8_t(c));
  return s;
}
// A record: its type and size in their 7-bit groups, then the data.
inline std::string Rec(uint32_t Type, const std::string& Data) {
  std::string s;
  if (Type < 128) {
    s += char(Type);
  } else {
    // Type 156 becomes 9C 01: the low seven bits with the continuation bit set, then the rest. Two
    // bytes leave room for 14 bits of type.
    s += char((Type & 0x7F) | 0x80);
    s += char(Type >> 7);
  }
  uint32_t n = uint32_t(Data.size());
  // A size of 300 is written as AC 02. The loop tests at its end so that empty data still gets its
  // single zero size byte.
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    s += char(b);
  } while (n);
  return s + Data;
}
inline std::string Color(uint8_t Type, uint8_t Index, uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  std::string s;
  // The type sits above bit 0, which is set just for type 2: type 2 gives 5, type 1 gives 2.
  s += char((Type << 1) | (Type == 2 ? 1 : 0));
  s += char(Index);
  Le16(s, 0);
  s += char(R);
  s += char(G);
  s += char(B);
  s += char(A);
  return s;
}
inline std::string CellHeader(uint32_t Column, uint32_t XF) {
  std::string s;
  Le32(s, Column);
  Le32(s, XF);
  return s;
}
// The body is 17 bytes long, and apart from the row number and the height in twips it is all zero.
inline std::string RowHdr(uint32_t Row, uint16_t Twips = 0) {
  std::string s;
  Le32(s, Row);
  Le32(s, 0);
  Le16(s, Twips);
  s += std::string(3, '\0');
  Le32(s, 0);
  return Rec(0, s);
}
inline std::string Range4(uint32_t A, uint32_t B, uint32_t C, uint32_t D) {
  std::string s;
  Le32(s, A);
  Le32(s, B);
  Le32(s, C);
  Le32(s, D);
  return s;
}

struct TBinaryBook {
  std::vector<std::string> Sheets{""};
  std::string Styles, SharedStrings, WorkbookExtra;
  // Eight bytes of sheet state before the sheet id, as some writers put them.
  bool WideSheetState = false;
};

inline std::string BuildBinaryBook(const TBinaryBook& B) {
  // WorkbookExtra starts the workbook stream, so its records come before the sheet records.
  std::string wb = B.WorkbookExtra, rels = "<Relationships>";
  std::vector<TZipEntryDesc> e;
  for (size_t i = 0; i < B.Sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    std::string d;
    Le32(d, 0);
    if (B.WideSheetState) Le32(d, 0);
    // Sheet ids, relationship ids, names and part names all count from 1: Sheets[0] is id 1, rId1,
    // S1 and sheet1.bin.
    Le32(d, uint32_t(i + 1));
    wb += Rec(156, d + Wide("rId" + n) + Wide("S" + n));
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".bin\"/>";
    e.push_back({"xl/worksheets/sheet" + n + ".bin", B.Sheets[i], true});
  }
  e.push_back({"xl/workbook.bin", wb, true});
  e.push_back({"xl/_rels/workbook.bin.rels", rels + "</Relationships>", true});
  // Empty styles or shared strings leave the part out of the package altogether instead of adding
  // an empty one.
  if (!B.Styles.empty()) e.push_back({"xl/styles.bin", B.Styles, true});
  if (!B.SharedStrings.empty()) e.push_back({"xl/sharedStrings.bin", B.SharedStrings, true});
  return MakeZip(e);
}

// Members are destroyed in reverse order, so the document goes before the stream it points to, and
// the stream before its bytes.
struct TLoadedBook {
  std::string Bytes;
  std::unique_ptr<rtl::TPointerStream> Stream;
  std::unique_ptr<qv::TXLSXDocument> Doc;
};

inline std::unique_ptr<TLoadedBook> LoadBinaryBook(const TBinaryBook& B, bool TextOnly = false) {
  auto l = std::make_unique<TLoadedBook>();
  l->Bytes = BuildBinaryBook(B);
  l->Stream = std::make_unique<rtl::TPointerStream>(l->Bytes.data(), int64_t(l->Bytes.size()));
  l->Doc = std::make_unique<qv::TXLSXDocument>();
  // Text-only mode is set before LoadDocument so that it is in force during the load.
  if (TextOnly) l->Doc->SetTextOnly(true);
  l->Doc->FStream = l->Stream.get();
  l->Doc->FStreamSize = int64_t(l->Bytes.size());
  l->Doc->LoadDocument();
  return l;
}

}  // namespace qvtest
