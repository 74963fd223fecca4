// qvtool pdf --info: the page count, encryption, page lines and outline lines of a file, and
// exit status 2 with "File is encrypted" for a protected file opened without its password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pdf_corpus_files.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

// Builds small PDFs in memory, writes them to temporary files and runs the real qvtool binary on
// them through the shell, comparing exit status and printed text. Each test deletes its files once
// the commands have finished and before it checks the results, so a failed expectation leaves
// nothing behind. The encryption test also needs the qpdf program and is skipped where that cannot
// be run.
struct TRun {
  int Status = -1;
  std::string Out;
};

// Joins stderr to stdout, so error messages land in Out too. Args reaches the shell as written:
// callers must quote paths themselves.
TRun RunQvtool(const std::string& Args) {
  TRun R;
  R.Status = CommandStatus("'" + std::string(QVTOOL_PATH) + "' " + Args + " 2>&1", R.Out);
  return R;
}

// The process id keeps parallel test processes apart; within one process each call needs its own
// Name. The unnamed stream is closed at the end of its statement, so the file is complete when the
// path is returned.
std::string WriteTemp(const TBytes& B, const std::string& Name) {
  const std::string Path = testing::TempDir() + Name + std::to_string(getpid()) + ".pdf";
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
  return Path;
}

TEST(PdfQvtool, InfoListsPagesAndOutline) {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/MediaBox[0 0 612 792]>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/CropBox[0 0 300.5 400]>>")
      .Obj(4, "<</Type/Page/Parent 2 0 R/Rotate -90>>")
      .Obj(20, "<</First 21 0 R>>")
      .Obj(21, "<</Title(Start)/First 22 0 R/Dest[4 0 R/Fit]>>")
      .Obj(22, "<</Title(Inner\\nline)/Dest[3 0 R/Fit]/Next 23 0 R>>")
      .Obj(23, "<</Title(Nowhere)/Dest[99 0 R/Fit]>>");
  const std::string Path = WriteTemp(F.Bytes(), "qv_pdf_info_");
  const TRun R = RunQvtool("pdf '" + Path + "' --info");
  std::remove(Path.c_str());
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out,
            "pages=2\nencrypted=none\n"
            "page 1: width=300.5 height=400 rotate=0\n"
            "page 2: width=612 height=792 rotate=270\n"
            "outline 1 Start -> page 2\n"
            "outline 2 Inner line -> page 1\n"
            "outline 2 Nowhere -> page 0\n");
}

TEST(PdfQvtool, ProtectedFileWithoutItsPasswordExitsWith2) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>").Obj(2, "<</Type/Pages/Kids[3 0 R]>>").Obj(3, "<</Type/Page/MediaBox[0 0 200 100]>>");
  const std::string Plain = WriteTemp(F.Bytes(), "qv_pdf_plain_");
  const std::string Locked = Plain + ".locked.pdf";
  // The first password opens the file as user, the second as owner, and 256 is the key length
  // behind the expected AES-256.
  ASSERT_EQ(std::system(("qpdf --encrypt secret owner 256 -- '" + Plain + "' '" + Locked + "'").c_str()), 0);
  const TRun Without = RunQvtool("pdf '" + Locked + "' --info");
  const TRun Wrong = RunQvtool("pdf '" + Locked + "' --info --password nope");
  const TRun With = RunQvtool("pdf '" + Locked + "' --info --password secret");
  const TRun Convert = RunQvtool("convert '" + Locked + "' --password secret");
  std::remove(Plain.c_str());
  std::remove(Locked.c_str());
  // A missing password and a wrong one must end alike.
  for (const TRun* R : {&Without, &Wrong}) {
    EXPECT_EQ(R->Status, 2);
    EXPECT_NE(R->Out.find("File is encrypted"), std::string::npos) << R->Out;
  }
  EXPECT_EQ(With.Status, 0);
  EXPECT_EQ(With.Out, "pages=1\nencrypted=AES-256\npage 1: width=200 height=100 rotate=0\n");
  EXPECT_EQ(Convert.Status, 0);
  EXPECT_NE(Convert.Out.find("id=\"pdfpage0\""), std::string::npos);
}

}  // namespace
}  // namespace qv
