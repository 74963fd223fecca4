/*
 * Decodes an RTF byte buffer into the document's HTML body, or its plain text, plus a style sheet.
 * The bytes are first checked for the RTF opening; one processor then walks them, filling this
 * object's margins and info fields as it goes, and afterwards writes out what it gathered.
 */
#include "formats/word/rtf_document.h"

#include <cstring>

#include "formats/word/rtf_processor.h"

namespace qv {

QV_DEFINE_OFFICE_DOCUMENT_CLASS(TRTFDocument, THtOfficeDocument)

namespace {

// Where "{\rtf" begins after a UTF-8 byte-order mark and blanks.
size_t RTFStart(const uint8_t* Data, size_t Size) {
  size_t i = 0;
  if (Size >= 3 && Data[0] == 0xEF && Data[1] == 0xBB && Data[2] == 0xBF) i = 3;
  while (i < Size && (Data[i] == ' ' || Data[i] == '\t' || Data[i] == '\r' || Data[i] == '\n')) ++i;
  return i;
}

}  // namespace

bool LooksLikeRTF(const uint8_t* Data, size_t Size) {
  const size_t i = RTFStart(Data, Size);
  // RTFStart stops at Size at the latest, so the subtraction cannot wrap.
  return Size - i >= 5 && std::memcmp(Data + i, "{\\rtf", 5) == 0;
}

void TRTFDocument::LoadFromRTF(const uint8_t* Data, size_t Size) {
  if (!LooksLikeRTF(Data, Size)) throw EHtOfficeException(u"Not an RTF file");
  MarginTop = MarginRight = MarginBottom = MarginLeft = 48;
  const size_t start = RTFStart(Data, Size);
  TRTFProcessor p(Data + start, Size - start, this, FTextOnly);
  p.Start();
  p.ClosePara();
  if (!FTextOnly) p.AssignLists();
  const String body = FTextOnly ? p.WriteText() : p.WriteHTML();
  // The last paragraph may lack a \par, so it is closed before lists are assigned and anything is
  // written.
  FHTML->Clear();
  FHTML->Add(body);
  CSS = p.DocumentCSS();
}

void TRTFDocument::LoadDocument() {
  TBytes bytes;
  const int64_t left = std::max<int64_t>(0, FStream->Size() - FStream->Position());
  bytes.resize(size_t(left));
  if (left > 0) bytes.resize(size_t(std::max<int64_t>(0, FStream->Read(bytes.data(), left))));
  LoadFromRTF(bytes.data(), bytes.size());
}

String TRTFDocument::AsText(const THtTextCallback& Callback) {
  if (FTextOnly) return THtOfficeDocument::AsHTML();
  return THtOfficeDocument::AsText(Callback);
}

TBytes TRTFDocument::GetImage(const String& Name) {
  // Nine digits stay below 1,000,000,000, so n cannot overflow; "12" gives picture 12.
  if (Name.empty() || Name.size() > 9) return TBytes();
  size_t n = 0;
  for (Char c : Name) {
    if (c < u'0' || c > u'9') return TBytes();
    n = n * 10 + size_t(c - u'0');
  }
  return n < Pictures.size() ? Pictures[n] : TBytes();
}

THtOfficeDocumentClass TRTFConverterInt::OfficeDocumentClass() { return &TRTFDocument::ClassRef; }

}  // namespace qv
