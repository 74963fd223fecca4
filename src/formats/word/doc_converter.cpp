/*
 * Ties the converter to TWordDocument, the class that opens its files.
 */
#include "formats/word/doc_converter.h"

#include "formats/word/doc_document.h"

namespace qv {

THtOfficeDocumentClass TWordConverterInt::OfficeDocumentClass() { return &TWordDocument::ClassRef; }

}  // namespace qv
