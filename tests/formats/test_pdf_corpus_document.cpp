// Every PDF of the corpus opens as a document (the encrypted ones with their passwords, and
// without them either opening or refused as encrypted), its pages are drawn, and its page count,
// page sizes and rotations equal what pdfinfo (poppler-utils, when installed) prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "office/office_exceptions.h"
#include "pdf_corpus_files.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The passwords of the encrypted corpus files (the others open with the empty password).
const std::map<std::string, std::string> Passwords = {
    {"issue3371.pdf", "ELXRTQWS"}, {"r4-aes-user-password.pdf", "asdfzxcv"}, {"r6-user-password.pdf", "asdfzxcv"}};

struct TPageInfo {
  double W = 0, H = 0;
  int Rotate = -1;
};

TEST(PdfCorpusDocument, PagesSizesAndRotationsEqualPdfinfo) {
  const std::string Dir = CorpusDir();
  if (Dir.empty()) GTEST_SKIP() << "the corpus is not present";
  std::string Probe;
  const bool HavePdfinfo = RunCommand("pdfinfo -v 2>/dev/null", Probe);
  int Files = 0;
  for (const auto& Entry : fs::directory_iterator(Dir)) {
    if (Entry.path().extension() != ".pdf") continue;
    const std::string Name = Entry.path().filename().string();
    SCOPED_TRACE(Name);
    ++Files;
    const TBytes Bytes = ReadFile(Entry.path());
    auto Found = Passwords.find(Name);
    const std::string Password = Found == Passwords.end() ? "" : Found->second;
    // Without the password a file opens or is refused as encrypted, nothing else.
    if (!Password.empty()) {
      try {
        LoadPdf(Bytes);
      } catch (const EHtOfficeFileEncrypted& E) {
        EXPECT_STREQ(E.what(), "File is encrypted");
      }
    }
    auto D = LoadPdf(Bytes, rtl::UTF8ToUTF16(Password));
    ASSERT_GT(D->PartCount(), 0);
    const String Html = D->GetHTML();
    // Every page block holds its drawing as one svg element.
    size_t Svgs = 0;
    for (size_t At = Html.find(u"<svg "); At != String::npos; At = Html.find(u"<svg ", At + 1)) ++Svgs;
    EXPECT_EQ(Svgs, size_t(D->PartCount()));
    if (!HavePdfinfo) continue;
    std::string Out;
    ASSERT_TRUE(RunCommand("pdfinfo -f 1 -l " + std::to_string(D->PartCount()) +
                            (Password.empty() ? "" : " -upw '" + Password + "'") + " '" + Entry.path().string() +
                            "' 2>/dev/null",
                        Out));
    std::map<int, TPageInfo> Info;
    int Pages = 0;
    std::istringstream Lines(Out);
    for (std::string L; std::getline(Lines, L);) {
      int Page;
      double W, H;
      int R;
      if (sscanf(L.c_str(), "Pages: %d", &Pages) == 1) continue;
      if (sscanf(L.c_str(), "Page %d size: %lf x %lf", &Page, &W, &H) == 3) {
        Info[Page].W = W;
        Info[Page].H = H;
      } else if (sscanf(L.c_str(), "Page %d rot: %d", &Page, &R) == 2) {
        Info[Page].Rotate = R;
      }
    }
    EXPECT_EQ(D->PartCount(), Pages);
    for (const auto& P : D->Pages) {
      const TPageInfo& I = Info[P->PageIndex + 1];
      EXPECT_NEAR(P->BoxWidth, I.W, 0.01) << "page " << P->PageIndex + 1;
      EXPECT_NEAR(P->BoxHeight, I.H, 0.01) << "page " << P->PageIndex + 1;
      EXPECT_EQ(P->Rotate, I.Rotate) << "page " << P->PageIndex + 1;
    }
  }
  EXPECT_GT(Files, 0);
}

}  // namespace
}  // namespace qv
