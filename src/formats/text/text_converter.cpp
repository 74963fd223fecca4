/*
 * Ties each converter to the document class that loads its kind of file, by returning the address
 * of that class's ClassRef.
 */
#include "formats/text/text_converter.h"

#include "formats/text/html_container.h"
#include "formats/text/text_document.h"

namespace qv {

THtOfficeDocumentClass TTextConverterInt::OfficeDocumentClass() { return &TTextDocument::ClassRef; }

THtOfficeDocumentClass TCSVConverterInt::OfficeDocumentClass() { return &TCSVDocument::ClassRef; }

THtOfficeDocumentClass THTMLConverterInt::OfficeDocumentClass() { return &THTMLContainer::ClassRef; }

}  // namespace qv
