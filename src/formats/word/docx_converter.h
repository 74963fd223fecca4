// The converter the registry hands out for DOCX files: every call goes to TDOCXDocument.
#pragma once

#include "office/converters.h"

namespace qv {

class TDOCXConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

// Builds the DOCX tag map; the start-up calls it once, before any document is converted.
void StartDOCXConverter();

}  // namespace qv
