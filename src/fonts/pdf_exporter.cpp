/*
 * Turns recorded pages into a PDF file. RenderPage plays a page's meta list onto a fresh canvas
 * that draws on the assembler's own font and image collections, then passes that canvas to the
 * assembler; SavetoStream has the assembler write the result. BeginDocument replaces the assembler
 * and so drops earlier pages, while the other two create one only when none exists yet.
 */
#include "fonts/pdf_exporter.h"

#include <cmath>
#include <memory>

#include "canvas/meta_records.h"
#include "fonts/pdf_assembler.h"

namespace qv {

namespace {

// The PDF canvas draws with the fonts of its own collection: the recorded fonts are looked up
// there by family, style and size.
class TPDFPageCanvas : public THtPDFCanvas {
 public:
  explicit TPDFPageCanvas(TPDFAssembler& A) : THtPDFCanvas(&A.Fonts(), &A.Images()), FFonts(A.Fonts()) {}
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  int32_t AFirstChar, int32_t ALength) override {
    // Text without a font is skipped, because the lookup below reads the family, style and height
    // from it.
    if (!Font) return;
    THtFont* F = FFonts.GetFont(Font->Family(), Font->Style(), {}, Font->Height());
    THtPDFCanvas::DrawString(s, R, F, TextStyle, AFirstChar, ALength);
  }

 private:
  THtPDFFontCollection& FFonts;
};

class TPDFPageExporter : public THtPagedExporter {
 public:
  String FileFormat() override { return u"PDF"; }
  void BeginDocument() override { FAssembler = std::make_unique<TPDFAssembler>(); }
  void EndDocument() override {}
  bool RenderPage(const THtMetaList* AMeta, int32_t W, int32_t H) override {
    if (!THtPagedExporter::RenderPage(AMeta, W, H)) return false;
    if (!FAssembler) BeginDocument();
    TPDFPageCanvas c(*FAssembler);
    THtCanvasScene scene;
    scene.Init(TRect(0, 0, W, H), nullptr);
    c.BeginScene(scene);
    // Once the base call has accepted the page, a null list only leaves the canvas undrawn; the
    // page is still added at its size.
    if (AMeta) const_cast<THtMetaList*>(AMeta)->Play(c, 1);
    c.EndScene();
    FAssembler->AddPage(c, float(W), float(H));
    return true;
  }
  void SavetoStream(rtl::TStream& S) override {
    if (!FAssembler) BeginDocument();
    FAssembler->Write(S);
  }

 private:
  std::unique_ptr<TPDFAssembler> FAssembler;
};

const THtPagedExporterClass PDFPageExporter = THtPagedExporterClass::Of<TPDFPageExporter>(u"TPDFPageExporter");

}  // namespace

const THtPagedExporterClass* PDFPageExporterClass() { return &PDFPageExporter; }

}  // namespace qv
