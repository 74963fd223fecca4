// The "PDF" paged exporter of the developer tool: until the product registers its own, each
// recorded page is played onto a PDF page canvas and the page assembler writes the file.
#pragma once

namespace qvtool {

// Registers the exporter under "PDF" unless one is registered already.
void RegisterPdfExporter();

}  // namespace qvtool
