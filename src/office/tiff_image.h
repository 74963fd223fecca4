// TIFF files as a document of pictures: one centred img element of class "tiffimage" per page,
// each page a PNG picture made by the registered image converter.
#pragma once

#include <vector>

#include "office/converters.h"
#include "office/office_document.h"

namespace qv {

class THtTiffImage : public THtOfficeDocument {
  QV_OFFICE_DOCUMENT_CLASS(THtTiffImage)
 public:
  void LoadDocument() override;
  // Page N's PNG bytes for a name that reads as N (0-based); empty otherwise.
  TBytes GetImage(const String& Name) override;
  String GetCSS() override;

  // One PNG picture per page.
  std::vector<TBytes> FPages;
};

class TTiffConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override { return &THtTiffImage::ClassRef; }
};

}  // namespace qv
