// The "PDF" paged exporter: each recorded page is played onto a PDF page canvas and the page
// assembler writes the file. The engine's start-up registers it.
#pragma once

#include "canvas/paged_exporters.h"

namespace qv {

// The class side of the exporter, for THtPagedExporter::RegisterExporter.
const THtPagedExporterClass* PDFPageExporterClass();

}  // namespace qv
