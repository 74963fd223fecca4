// The converters of plain text ("TXT", "CFG"), CSV and HTML files.
#pragma once

#include "office/converters.h"

namespace qv {

class TTextConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

class TCSVConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

class THTMLConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
