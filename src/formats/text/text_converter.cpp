#include "formats/text/text_converter.h"

#include "formats/text/text_document.h"

namespace qv {

THtOfficeDocumentClass TTextConverterInt::OfficeDocumentClass() { return &TTextDocument::ClassRef; }

THtOfficeDocumentClass TCSVConverterInt::OfficeDocumentClass() { return &TCSVDocument::ClassRef; }

}  // namespace qv
