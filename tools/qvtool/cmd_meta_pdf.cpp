// qvtool meta FILE.meta... --pdf OUT.pdf: each recorded page stream (one page per file, A4 at
// 96 pixels per inch) handed to the exporter registered as "PDF", which writes the file.
#include <cstdio>
#include <memory>

#include "canvas/meta_records.h"
#include "canvas/paged_exporters.h"
#include "fonts/pdf_canvas.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace qvtool {

int RunMetaPDF(const Args& Files, const std::string& OutFile) {
  using namespace qv;
  if (Files.empty()) throw UsageError("expected FILE.meta before --pdf");
  constexpr int32_t PageW = 794, PageH = 1123;
  StartEngine();
  const THtPagedExporterClass* C = THtPagedExporter::FindExporter(u"PDF");
  if (!C) throw rtl::Exception(SPDFExporterNotRegistered);
  std::unique_ptr<THtPagedExporter> E(C->Create());
  // The recorded fonts are loaded as PDF fonts; the exporter finds its own by family and style.
  THtPDFFontCollection Fonts;
  std::vector<std::unique_ptr<THtMetaList>> Lists;
  for (const std::string& F : Files) {
    rtl::TBytes Data = ReadFileArg(F);
    auto List = std::make_unique<THtMetaList>(true);
    TBytesStream S(std::move(Data));
    try {
      List->LoadfromStream(S, THtPDFCanvas::ClassRef(), &Fonts);
    } catch (const rtl::Exception& e) {
      std::fprintf(stderr, "qvtool meta: %s: %s\n", F.c_str(), e.what());
      return 2;
    }
    Lists.push_back(std::move(List));
  }
  TBytesStream Out;
  try {
    E->BeginDocument();
    for (size_t i = 0; i < Lists.size(); ++i)
      if (!E->RenderPage(Lists[i].get(), PageW, PageH)) break;
    E->EndDocument();
    E->SavetoStream(Out);
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "qvtool meta: %s\n", e.what());
    return 2;
  }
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
