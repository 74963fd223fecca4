// The converter the registry hands out for Word 97-2003 files: every call goes to TWordDocument.
#pragma once

#include "office/converters.h"

namespace qv {

class TWordConverterInt : public TBaseConverterInt {
 public:
  THtOfficeDocumentClass OfficeDocumentClass() override;
};

}  // namespace qv
