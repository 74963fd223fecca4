// The page assembler of the PDF export: it takes finished PDF page canvases and writes a whole
// PDF 1.4 file -- catalog and page tree; each font as Type0 / CIDFontType2 with Identity-H,
// widths from hmtx, the used-glyph subset as FontFile2 and a ToUnicode map; JPEG pictures as
// DCTDecode, PNG pictures decoded to Flate images with a soft mask; axial shadings for gradient
// brushes; URI link annotations; Flate content streams.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/pdf_canvas.h"

namespace qv {

class TPDFAssembler {
 public:
  TPDFAssembler();
  ~TPDFAssembler();

  THtPDFFontCollection& Fonts() { return *FFonts; }
  THtPDFImageList& Images() { return FImages; }

  // A new canvas for a page of the document (owned by the assembler until AddPage).
  std::unique_ptr<THtPDFCanvas> NewCanvas();
  // Takes the page of a canvas whose scene has ended; the page is WidthPx x HeightPx.
  void AddPage(THtPDFCanvas& Canvas, float WidthPx, float HeightPx);
  int32_t PageCount() const { return int32_t(FPages.size()); }

  // Writes the file. The fonts are cut to their used glyphs, so a document is written once.
  void Write(rtl::TStream& Out);

 private:
  struct TPage {
    rtl::TBytes Content;
    float WidthPt = 0, HeightPt = 0;
    std::vector<std::unique_ptr<THtBrush>> Brushes;
    std::vector<std::unique_ptr<THtPDFAnnotaion>> Annotations;
  };
  std::unique_ptr<THtPDFFontCollection> FFonts;
  THtPDFImageList FImages;
  std::vector<TPage> FPages;
};

}  // namespace qv
