// A Markdown file as a document: the text decoded (byte-order mark, else UTF-8, else
// Windows-1252), converted by TMDParser and shown with the Markdown style sheet.
#pragma once

#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

class TMarkDownDocument : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(TMarkDownDocument)
 public:
  void LoadDocument() override;
  // A Markdown document converts no pictures (they stay addresses), so it loads without an
  // image converter.
  void LoadFromFile(const String& FileName) override;
  void LoadFromStream(rtl::TStream& Stream) override;
  bool FixedLayout() const override { return false; }
  String GetCSS() override;
};

class TMarkDownConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &TMarkDownDocument::ClassRef; }
};

}  // namespace qv
