// qvtool meta FILE.meta... --pdf OUT.pdf: each recorded page stream replayed onto a PDF canvas
// (one page per file, A4 at 96 pixels per inch) and the pages written with the page assembler.
#include <cstdio>
#include <memory>

#include "canvas/meta_records.h"
#include "fonts/pdf_assembler.h"
#include "qvtool.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace qvtool {

int RunMetaPDF(const Args& Files, const std::string& OutFile) {
  using namespace qv;
  if (Files.empty()) throw UsageError("expected FILE.meta before --pdf");
  constexpr int32_t PageW = 794, PageH = 1123;
  qv::TPDFAssembler A;
  for (const std::string& F : Files) {
    rtl::TBytes Data = ReadFileArg(F);
    THtMetaList List(true);
    TBytesStream S(std::move(Data));
    auto Canvas = A.NewCanvas();
    try {
      List.LoadfromStream(S, THtPDFCanvas::ClassRef(), &A.Fonts());
      THtCanvasScene Scene;
      Scene.Init(TRect(0, 0, PageW, PageH), nullptr);
      Canvas->BeginScene(Scene);
      List.Play(*Canvas, 1);
      Canvas->EndScene();
    } catch (const rtl::Exception& e) {
      std::fprintf(stderr, "qvtool meta: %s: %s\n", F.c_str(), e.what());
      return 2;
    }
    A.AddPage(*Canvas, PageW, PageH);
  }
  TBytesStream Out;
  A.Write(Out);
  TBytes B = Out.Bytes();
  std::FILE* f = std::fopen(OutFile.c_str(), "wb");
  if (!f || std::fwrite(B.data(), 1, B.size(), f) != B.size()) {
    if (f) std::fclose(f);
    std::fprintf(stderr, "qvtool meta: cannot write %s\n", OutFile.c_str());
    return 2;
  }
  std::fclose(f);
  return 0;
}

}  // namespace qvtool
