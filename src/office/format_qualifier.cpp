/*
 * Matches the first bytes against known signatures, and opens the container where several types
 * share one signature. GetFormat reads the 512 bytes and Qualify tests them in a fixed order,
 * going back to the stream only for compound files and zips. The stream's position is restored on
 * return and on an exception alike.
 */
#include "office/format_qualifier.h"

#include <cstring>

#include "office/cdf_container.h"
#include "rtl/zip_file.h"

namespace qv {

namespace {

bool IsSpace(uint8_t c) { return c == 8 || c == 9 || c == 10 || c == 13 || c == 32; }

// The answer for text after a byte-order mark: the first other byte decides.
String TextAfterMark(const uint8_t* B, size_t From) {
  // After a UTF-8 mark, a line feed and then '<' give HTML; nothing but spaces gives an empty
  // answer.
  for (size_t i = From; i < 512; ++i)
    if (!IsSpace(B[i])) return B[i] == '<' ? u"HTML" : u"TXT";
  return String();
}

String Qualify(rtl::TStream& S, int64_t At, const uint8_t* B) {
  if (B[0] == 0xD0 && B[1] == 0xCF && B[2] == 0x11) {
    // The read in GetFormat left the stream 512 bytes further on, so it is set back for the
    // container reader.
    S.Seek(At, rtl::soBeginning);
    TCDFContainer c(S);
    if (c.IndexbyName(u"WordDocument") >= 0) return u"DOC";
    if (c.IndexbyName(u"Workbook") >= 0 || c.IndexbyName(u"Book") >= 0) return u"XLS";
    if (c.IndexbyName(u"PowerPoint Document") >= 0) return u"PPT";
    if (c.IndexbyName(u"__properties_version1.0") >= 0) return u"MSG";
    return String();
  }
  if (std::memcmp(B, "{\\rt", 4) == 0) return u"RTF";
  if (B[0] == 0x09 && B[1] == 0x08) return u"XLS";
  if (B[0] == 'P' && B[1] == 'K' && B[2] == 3) {
    S.Seek(At, rtl::soBeginning);
    // Bytes before the stream's position count as a prefix of the archive, which the zip
    // reader allows for.
    rtl::TZipFile zip;
    zip.Open(&S);
    static const struct {
      const char16_t* Entry;
      const char16_t* Type;
    } kParts[] = {{u"xl/workbook.xml", u"XLSX"},
                  {u"ppt/presentation.xml", u"PPTX"},
                  {u"word/document.xml", u"DOCX"},
                  {u"OEBPS/content.opf", u"EPUB"},
                  {u"content.xml", u"SXC"}};
    // The first entry found decides. A zip with none of them matches no later test either and ends
    // as empty.
    for (const auto& p : kParts)
      if (zip.IndexOf(p.Entry) >= 0) return p.Type;
  }
  if (std::memcmp(B, "%PDF", 4) == 0) return u"PDF";
  if (B[0] == 0xEF && B[1] == 0xBB && B[2] == 0xBF) return TextAfterMark(B, 3);
  if ((B[0] == 0xFE && B[1] == 0xFF) || (B[0] == 0xFF && B[1] == 0xFE)) return TextAfterMark(B, 2);
  size_t i = 0;
  while (i < 512 && IsSpace(B[i])) ++i;
  // Keeps the comparisons below inside the buffer: from 503 the longest one ends at byte 507.
  if (i > 503) return String();
  auto lower = [](uint8_t c) { return uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  if (B[i] == '<' && lower(B[i + 1]) == 'h' && lower(B[i + 2]) == 't' && lower(B[i + 3]) == 'm') return u"HTML";
  if (std::memcmp(B + i, "From:", 5) == 0) return u"EML";
  return String();
}

}  // namespace

String THtFormatQualifier::GetFormat(rtl::TStream& AStream) {
  const int64_t at = AStream.Position();
  // Input with fewer than 512 bytes left is never examined, even if its signature would match.
  if (AStream.Size() - at < 512) return String();
  uint8_t b[512];
  if (AStream.Read(b, 512) != 512) {
    AStream.Seek(at, rtl::soBeginning);
    return String();
  }
  struct TRestore {
    rtl::TStream& S;
    int64_t At;
    ~TRestore() {
      // An exception leaving a destructor would end the program, so a failing seek is swallowed.
      try {
        S.Seek(At, rtl::soBeginning);
      } catch (...) {
      }
    }
  } restore{AStream, at};
  return Qualify(AStream, at, b);
}

}  // namespace qv
