// The document of an RTF file: LoadDocument runs the RTF reader over the whole file and leaves
// the HTML body (or, text-only, one line per paragraph) and the document style sheet behind.
// Bytes that do not begin with "{\rtf" (after blanks and a UTF-8 byte-order mark) are refused
// with "Not an RTF file"; damaged RTF after that yields whatever was read.
#pragma once

#include <cstdint>
#include <vector>

#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

class TRTFDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TRTFDocument)
 public:
  String CSS;
  int32_t MarginTop = 48, MarginRight = 48, MarginBottom = 48, MarginLeft = 48;
  std::vector<TBytes> Pictures;
  // From the document information group.
  String FTitle, FAuthor, FKeywords;

  void LoadDocument() override;
  String AsText(const THtTextCallback& Callback) override;
  bool CanExtractText() const override { return true; }
  bool FixedLayout() const override { return false; }
  TBytes GetImage(const String& Name) override;
  String GetCSS() override { return CSS; }

  // Runs the reader over bytes already in memory (LoadDocument and the mail reader's bodies).
  void LoadFromRTF(const uint8_t* Data, size_t Size);
};

// True when the bytes begin, after blanks and a UTF-8 byte-order mark, with "{\rtf".
bool LooksLikeRTF(const uint8_t* Data, size_t Size);

class TRTFConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
