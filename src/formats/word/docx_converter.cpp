/*
 * Connects the converter framework to TDOCXDocument by class reference; no conversion work happens
 * here.
 */
#include "formats/word/docx_converter.h"

#include "formats/word/docx_document.h"
#include "formats/word/docx_node.h"

namespace qv {

THtOfficeDocumentClass TDOCXConverterInt::OfficeDocumentClass() { return &TDOCXDocument::ClassRef; }

void StartDOCXConverter() { RegisterDOCXNodeClasses(); }

}  // namespace qv
