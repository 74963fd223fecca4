/*
 * Plays recorded pages onto PDF canvases that share the fonts and images of one assembler. The
 * assembler gathers the pages from BeginDocument on, and nothing is written until SavetoStream.
 */
#include "pdf_exporter.h"

#include <cmath>
#include <memory>

#include "canvas/meta_records.h"
#include "canvas/paged_exporters.h"
#include "pdf_assembler.h"

namespace qvtool {

namespace {

// The PDF canvas draws with the fonts of its own collection: the recorded fonts are looked up
// there by family, style and size.
class TToolPDFCanvas : public qv::THtPDFCanvas {
 public:
  // The canvas keeps references into the assembler's collections, so it must not outlive the
  // assembler.
  explicit TToolPDFCanvas(TPDFAssembler& A) : THtPDFCanvas(&A.Fonts(), &A.Images()), FFonts(A.Fonts()) {}
  void DrawString(const qv::String& s, const qv::TRectF& R, qv::THtFont* Font, const qv::THtTextStyle& TextStyle,
                  int32_t AFirstChar, int32_t ALength) override {
    if (!Font) return;
    // The recorded font only serves as a key here; the base class gets the collection's own font.
    qv::THtFont* F = FFonts.GetFont(Font->Family(), Font->Style(), {}, Font->Height());
    THtPDFCanvas::DrawString(s, R, F, TextStyle, AFirstChar, ALength);
  }

 private:
  qv::THtPDFFontCollection& FFonts;
};

class TToolPDFExporter : public qv::THtPagedExporter {
 public:
  qv::String FileFormat() override { return u"PDF"; }
  // A new assembler drops the pages gathered for an earlier document.
  void BeginDocument() override { FAssembler = std::make_unique<TPDFAssembler>(); }
  // The assembler has to survive this call, as SavetoStream still writes from it.
  void EndDocument() override {}
  bool RenderPage(const qv::THtMetaList* AMeta, int32_t W, int32_t H) override {
    if (!THtPagedExporter::RenderPage(AMeta, W, H)) return false;
    if (!FAssembler) BeginDocument();
    TToolPDFCanvas c(*FAssembler);
    qv::THtCanvasScene scene;
    scene.Init(qv::TRect(0, 0, W, H), nullptr);
    c.BeginScene(scene);
    // A null list plays nothing but still adds an empty page of W by H.
    if (AMeta) const_cast<qv::THtMetaList*>(AMeta)->Play(c, 1);
    c.EndScene();
    FAssembler->AddPage(c, float(W), float(H));
    return true;
  }
  void SavetoStream(rtl::TStream& S) override {
    // Saving before any page was rendered still needs an assembler to write from.
    if (!FAssembler) BeginDocument();
    FAssembler->Write(S);
  }

 private:
  std::unique_ptr<TPDFAssembler> FAssembler;
};

const qv::THtPagedExporterClass ToolPDFExporterClass = qv::THtPagedExporterClass::Of<TToolPDFExporter>(u"TToolPDFExporter");

}  // namespace

void RegisterPdfExporter() {
  // The registry is given an address, which stays valid because the class object is static. A
  // second call finds the name taken and changes nothing.
  if (!qv::THtPagedExporter::FindExporter(u"PDF")) qv::THtPagedExporter::RegisterExporter(u"PDF", &ToolPDFExporterClass);
}

}  // namespace qvtool
