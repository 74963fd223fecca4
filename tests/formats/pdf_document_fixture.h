// Small PDF files for the document tests: numbered objects, a classic cross-reference table and
// a trailer, every offset counted.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "formats/pdf/pdf_document.h"

namespace qv {

// Builds a PDF file in memory from object bodies keyed by number. The map writes them in ascending
// order whatever the order of the Obj calls, and a repeated number replaces the earlier body.
struct TPdfFixture {
  std::map<int, std::string> Objects;
  // Goes inside the trailer dictionary after Size, so a replacement has to name the Root itself.
  std::string Trailer = "/Root 1 0 R";

  TPdfFixture& Obj(int N, const std::string& Body) {
    Objects[N] = Body;
    return *this;
  }
  std::string Text() const {
    std::string T = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, size_t> Offsets;
    int Max = 0;
    for (const auto& [N, Body] : Objects) {
      // Taken before the object is appended, so it is the byte offset of its "N 0 obj" line.
      Offsets[N] = T.size();
      T += std::to_string(N) + " 0 obj\n" + Body + "\nendobj\n";
      Max = std::max(Max, N);
    }
    const size_t XRef = T.size();
    T += "xref\n0 " + std::to_string(Max + 1) + "\n";
    // Numbers without an object get free entries: objects 1 and 3 give "0 4", with 0 and 2 free.
    // Each entry is exactly 20 bytes, as the format demands.
    for (int N = 0; N <= Max; ++N) {
      char Entry[32];
      auto It = Offsets.find(N);
      if (It == Offsets.end())
        snprintf(Entry, sizeof Entry, "%010d %05d f\r\n", 0, N == 0 ? 65535 : 0);
      else
        snprintf(Entry, sizeof Entry, "%010zu 00000 n\r\n", It->second);
      T += Entry;
    }
    T += "trailer\n<</Size " + std::to_string(Max + 1) + " " + Trailer + ">>\nstartxref\n" + std::to_string(XRef) +
         "\n%%EOF\n";
    return T;
  }
  TBytes Bytes() const {
    const std::string T = Text();
    return TBytes(T.begin(), T.end());
  }
};

inline std::unique_ptr<TPDFDocument> LoadPdf(const TBytes& Bytes, const String& Password = String()) {
  auto D = std::make_unique<TPDFDocument>();
  // Set before loading, so it is already there when the bytes are parsed.
  D->FPassword = Password;
  D->LoadFromBytes(Bytes);
  return D;
}

}  // namespace qv
