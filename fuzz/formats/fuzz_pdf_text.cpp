// Text operators and annotations. The first byte chooses what the rest is:
//   bit 2 clear: a content stream run over the first page of a corpus PDF (bits 3-7 pick the
//     file, $QV_CORPUS/pdf, or a built-in page with a simple, a Type 3 and a composite font when
//     the corpus is absent), in display mode (bit 0 clear) or text-only mode (bit 0 set);
//   bit 2 set: the Annots array of a fixed page that shows text, the page written as HTML.
// No text run holds more than the run bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "rtl/exceptions.h"

namespace {

using namespace qv;

std::string FixturePdf(const std::string& Annots) {
  const std::string Content =
      "BT /F1 10 Tf 10 50 Td (Hello) Tj /T3 10 Tf (ab) Tj /C0 10 Tf <00410042> Tj ET";
  std::vector<std::string> Objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 8 0 R]/Count 2>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<</Font<</F1 5 0 R/T3 6 0 R"
      "/C0 9 0 R>>>>/Annots " + Annots + ">>",
      "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/CharProcs<</a 7 0 R/b 7 0 R>>"
      "/Resources<</Font<</T3 6 0 R>>>>/Encoding<</Type/Encoding/Differences[97/a/b]>>/FirstChar 97/LastChar 98"
      "/Widths[1000 500]>>",
      "<</Length 48>>\nstream\n1000 0 d0 0 0 500 500 re f BT /T3 1 Tf (a) Tj ET\nendstream",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>",
      "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</Type/Font/Subtype/CIDFontType2"
      "/BaseFont/X/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/W[65[600 700]]/DW 500>>]>>",
  };
  std::string T = "%PDF-1.7\n";
  std::vector<size_t> Offsets;
  for (size_t i = 0; i < Objects.size(); ++i) {
    Offsets.push_back(T.size());
    T += std::to_string(i + 1) + " 0 obj\n" + Objects[i] + "\nendobj\n";
  }
  const size_t XRef = T.size();
  T += "xref\n0 " + std::to_string(Objects.size() + 1) + "\n0000000000 65535 f\r\n";
  for (size_t O : Offsets) {
    char Entry[32];
    snprintf(Entry, sizeof Entry, "%010zu 00000 n\r\n", O);
    T += Entry;
  }
  T += "trailer\n<</Size " + std::to_string(Objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
       std::to_string(XRef) + "\n%%EOF\n";
  return T;
}

std::unique_ptr<TPDFDocument> Open(const TBytes& Bytes, bool TextOnly) {
  auto D = std::make_unique<TPDFDocument>();
  D->SetTextOnly(TextOnly);
  D->FOutputBudget = int64_t(8) << 20;
  try {
    D->LoadFromBytes(Bytes);
  } catch (const rtl::Exception&) {
    return nullptr;
  }
  if (D->Pages.empty()) return nullptr;
  return D;
}

// Display and text-only documents whose first page's resources the content runs over.
struct TPages {
  std::vector<std::unique_ptr<TPDFDocument>> Display, Text;
  TPages() {
    std::vector<TBytes> Files;
    const std::string Fixture = FixturePdf("[]");
    Files.emplace_back(Fixture.begin(), Fixture.end());
    if (const char* Corpus = std::getenv("QV_CORPUS")) {
      const std::filesystem::path Dir = std::filesystem::path(Corpus) / "pdf";
      std::error_code E;
      for (const auto& F : std::filesystem::directory_iterator(Dir, E)) {
        if (F.path().extension() != ".pdf") continue;
        std::ifstream In(F.path(), std::ios::binary);
        Files.emplace_back((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
      }
    }
    for (const TBytes& B : Files) {
      auto A = Open(B, false);
      auto T = Open(B, true);
      if (A && T) {
        Display.push_back(std::move(A));
        Text.push_back(std::move(T));
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static TPages Pages;
  const uint8_t Mode = data[0];
  const TBytes Rest(data + 1, data + size);
  if (Mode & 4) {
    const std::string Annots(Rest.begin(), Rest.end());
    const std::string File = FixturePdf(Annots);
    auto D = Open(TBytes(File.begin(), File.end()), false);
    if (!D) return 0;
    try {
      D->GetHTML();
    } catch (const rtl::Exception&) {
    }
    return 0;
  }
  const bool TextOnly = Mode & 1;
  auto& Docs = TextOnly ? Pages.Text : Pages.Display;
  if (Docs.empty()) return 0;
  TPDFDocument* D = Docs[(Mode >> 3) % Docs.size()].get();
  TPDFPage* P = D->Pages[0].get();
  TPDFOutput Output(D, P);
  try {
    TPDFProcessor Processor(Rest, P, P->GetResources(), &Output);
    Processor.Run(TextOnly ? THtMatrixData::Identity() : P->PageMatrix);
    if (TextOnly)
      Processor.FlushPlainText();
    else
      Output.WriteRecords();
  } catch (const rtl::Exception&) {
  }
  if (Output.RunLength > TPDFOutput::MaxRunLength) std::abort();
  if (TextOnly) {
    // Reading order moves characters within their lines and loses or adds none.
    String Plain = Output.TextLayer.AsString();
    String Ordered = PlainTextInReadingOrder(Plain);
    for (size_t i = 0; i < Plain.size() && i < Ordered.size(); ++i)
      if ((Plain[i] == u'\r') != (Ordered[i] == u'\r')) std::abort();
    std::sort(Plain.begin(), Plain.end());
    std::sort(Ordered.begin(), Ordered.end());
    if (Plain != Ordered) std::abort();
  }
  return 0;
}
