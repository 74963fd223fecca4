// Names a file's type from its first 512 bytes: compound files by their top-level streams, zip
// packages by their main part, RTF, PDF, binary Excel, and text with or without a byte-order mark.
#pragma once

#include "canvas/document_converter.h"

namespace qv {

class THtFormatQualifier : public IHtDocumentFormatQualifier {
 public:
  // "DOC", "XLS", "PPT", "MSG", "RTF", "XLSX", "PPTX", "DOCX", "EPUB", "SXC", "PDF", "HTML", "TXT",
  // "EML", or empty. The stream is put back where it stood, whatever the answer. A damaged
  // compound file or zip raises its reader's error.
  String GetFormat(rtl::TStream& AStream) override;
};

}  // namespace qv
