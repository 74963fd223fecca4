// One-page PDF files around a content stream, and the pieces the page tests look at: the page
// block, the output's records and the interpreter's state after a run.
#pragma once

#include <memory>
#include <string>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "pdf_document_fixture.h"

namespace qv {

// Catalog 1, Pages 2, page 3 of 200 x 100 points with the content stream 4 and the resources
// given (a dictionary's inside); further objects may be added.
inline TPdfFixture PageFixture(const std::string& Content, const std::string& Resources = "",
                               const std::string& PageExtra = "") {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Resources<<" + Resources + ">>" +
                  PageExtra + ">>")
      .Obj(4, "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream");
  return F;
}

inline std::string U8Text(const String& S) { return rtl::UTF16ToUTF8(S); }

// The page block of page 1.
inline std::string PageHTML(const TPdfFixture& F) {
  auto D = LoadPdf(F.Bytes());
  return U8Text(D->Pages.at(0)->AsHTML());
}

inline std::string PageHTML(const std::string& Content, const std::string& Resources = "") {
  return PageHTML(PageFixture(Content, Resources));
}

// A run of page 1's content through an interpreter that the test keeps, with its output.
struct TPageRun {
  std::unique_ptr<TPDFDocument> Document;
  std::unique_ptr<TPDFOutput> Output;
  std::unique_ptr<TPDFProcessor> Processor;

  explicit TPageRun(const TPdfFixture& F) {
    Document = LoadPdf(F.Bytes());
    TPDFPage* P = Document->Pages.at(0).get();
    Output = std::make_unique<TPDFOutput>(Document.get(), P);
    P->LoadContents();
    Processor = std::make_unique<TPDFProcessor>(P->ContentData, P, P->GetResources(), Output.get());
  }
  explicit TPageRun(const std::string& Content, const std::string& Resources = "")
      : TPageRun(PageFixture(Content, Resources)) {}

  TPageRun& Run() {
    Processor->Run(Document->Pages.at(0)->PageMatrix);
    return *this;
  }
  TPDFState& State() { return *Processor->State; }
  // The written layers.
  std::string Graphics() {
    Output->WriteRecords();
    return U8Text(Output->GraphicsLayer.AsString());
  }
};

inline size_t Occurrences(const std::string& S, const std::string& Part) {
  size_t n = 0;
  for (size_t p = S.find(Part); p != std::string::npos; p = S.find(Part, p + Part.size())) ++n;
  return n;
}

}  // namespace qv
