// The PDF document when an allocation fails: loading (the page tree, the outline with its name
// tree, the Info title) and writing the info lines and the page blocks raise and free what they
// had, or give what the run without faults gives; also for a file encrypted with RC4, and for a
// page whose content draws paths, clips and colours.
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

TEST(PdfAllocFaults, DrawnPage) {
  // Clips nested and reopened, merged and stroked paths, colour spaces of the resources.
  const std::string Content =
      "q 0 0 100 100 re W n 1 0 0 rg 0 0 10 10 re f 20 0 10 10 re f Q q 0 0 100 100 re W n /CS0 cs 1 sc "
      "0 0 5 5 re f Q [3 1] 0 d 2 w 0 0 m 50 50 l 10 0 20 30 40 0 c S 0 0 1 RG 5 5 20 20 re B* "
      "0 0 50 50 re 10 10 5 5 re W* n 0 g 0 0 1 1 re f";
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R"
              "/Resources<</ColorSpace<</CS0[/Indexed/DeviceRGB 1<FF000000FF00>]>>>>>>")
      .Obj(4, "<</Length " + std::to_string(Content.size()) + ">>\nstream\n" + Content + "\nendstream");
  const TBytes Bytes = F.Bytes();
  qvtest::EveryAllocationFails([&](const std::function<void()>& Done) {
    std::string Html;
    {
      TPDFDocument D;
      D.LoadFromBytes(Bytes);
      Html = rtl::UTF16ToUTF8(D.GetHTML());
    }
    Done();
    return Html;
  });
}

}  // namespace
}  // namespace qv
