// The "PDF" paged exporter. Each recorded page is replayed on a PDF page canvas; the canvases
// share one font collection and one picture list. Saving turns what they collected into a
// PDF 1.4 file: catalog and page tree, every font embedded as a Type0 / CIDFontType2 subset
// (the glyphs drawn, glyph ids kept) with widths and a ToUnicode map, JPEG pictures as
// DCTDecode and PNG ones as Flate RGB with a soft mask, axial and radial shadings over every
// gradient stop, and link annotations (web and mail links as URI actions, "#name" links as
// GoTo actions to the page that holds the anchor). The engine's start-up registers the
// exporter under "PDF".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/paged_exporters.h"
#include "fonts/pdf_canvas.h"

namespace qv {

// One page of the document being written.
class TPDFExportPage {
 public:
  float WidthPt = 0, HeightPt = 0;  // the MediaBox in points
  std::unique_ptr<THtPDFCanvas> PDFCanvas;
  // The anchors drawn on the page: name and the top of the anchor's box in page space (points, y up).
  std::vector<std::pair<String, float>> Anchors;
};

// The PDF document built for writing: its pages, the font collection and picture list all page
// canvases share, written once by WritePDF.
class TPDFExportDocument {
 public:
  TPDFExportDocument();
  ~TPDFExportDocument();
  TPDFExportDocument(const TPDFExportDocument&) = delete;
  TPDFExportDocument& operator=(const TPDFExportDocument&) = delete;

  THtPDFFontCollection& FontCollection() { return *FFontCollection; }
  THtPDFImageList& Images() { return FImages; }
  int32_t PageCount() const { return int32_t(FPages.size()); }
  TPDFExportPage& Pages(int32_t Index) { return *FPages[size_t(Index)]; }

  // A page of WidthMM x HeightMM with its canvas; the MediaBox is the size in points, kept to
  // two decimals, so that an A4 page of 794 pixels stays 595.5 points wide.
  TPDFExportPage& AddPage(double WidthMM, double HeightMM);
  // Writes the file. The fonts are cut to their drawn glyphs on the first call; a later call
  // writes the same bytes again.
  void WritePDF(TStream& Stream);

  // The largest number of entries one bfchar block of a ToUnicode map holds.
  static constexpr size_t MaxCMapBlock = 100;

 private:
  void Build(TStream& Stream);
  std::unique_ptr<THtPDFFontCollection> FFontCollection;
  THtPDFImageList FImages;
  std::vector<std::unique_ptr<TPDFExportPage>> FPages;
  TBytes FWritten;
  bool FDone = false;
};

class THtPDFExport : public THtPagedExporter {
 public:
  THtPDFExport();
  ~THtPDFExport() override;

  static const THtPagedExporterClass* ClassRef();

  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override {}
  void EndDocument() override {}
  // Width and height in CSS pixels at 96 dpi.
  bool RenderPage(const THtMetaList* AMeta, int32_t APageWidthPixels, int32_t APageHeightPixels) override;
  void SavetoStream(TStream& AStream) override;

  TPDFExportDocument& Document() { return *FDocument; }
  TPDFExportPage* CurrentPage = nullptr;  // the page rendered last, owned by the document

 private:
  std::unique_ptr<TPDFExportDocument> FDocument;
};

// The BaseFont name of a font of the family and style: the family without blanks, "Times New
// Roman", "Courier New" and "Arial" as "Times", "Courier" and "Helvetica", then ",BoldItalic",
// ",Italic" or ",Bold".
String PDFBaseFontName(const String& Family, THtFontStyles Style);

}  // namespace qv
