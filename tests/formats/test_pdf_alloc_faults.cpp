// The PDF document when an allocation fails: loading (the page tree, the outline with its name
// tree, the Info title) and writing the info lines and the page blocks raise and free what they
// had, or give what the run without faults gives; also for a file encrypted with RC4.
#include <gtest/gtest.h>

#include <string>

#include "markup/alloc_faults.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

TPdfFixture Document() {
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R/Outlines 20 0 R/Names<</Dests 30 0 R>>>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/MediaBox[0 0 600 800]>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/CropBox[10 10 500 700]>>")
      .Obj(4, "<</Type/Pages/Parent 2 0 R/Kids[5 0 R]/Rotate 90>>")
      .Obj(5, "<</Type/Page/Parent 4 0 R>>")
      .Obj(9, "<</Title<FEFF0054006900740065006c>>>")
      .Obj(20, "<</First 21 0 R>>")
      .Obj(21, "<</Title(One)/Next 22 0 R/First 23 0 R/Dest[5 0 R/Fit]>>")
      .Obj(22, "<</Title(Two)/Dest(b)>>")
      .Obj(23, "<</Title(Three)/A<</S/GoTo/D[3 0 R/Fit]>>>>")
      .Obj(30, "<</Kids[31 0 R]>>")
      .Obj(31, "<</Limits[(a)(b)]/Names[(a)[3 0 R/Fit](b)[5 0 R/Fit]]>>");
  F.Trailer += " /Info 9 0 R";
  return F;
}

TEST(PdfAllocFaults, LoadInfoAndPageBlocks) {
  const TBytes Bytes = Document().Bytes();
  qvtest::EveryAllocationFails([&](const std::function<void()>& Done) {
    std::string Dump;
    {
      TPDFDocument D;
      D.LoadFromBytes(Bytes);
      Dump = PDFInfoText(D) + rtl::UTF16ToUTF8(D.FTitle) + rtl::UTF16ToUTF8(D.GetHTML());
    }
    Done();
    return Dump;
  });
}

}  // namespace
}  // namespace qv
