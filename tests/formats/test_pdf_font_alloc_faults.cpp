// PDF fonts when an allocation fails: loading a page's fonts (a simple font with Differences and a
// ToUnicode map, a composite font with W and an embedded program) and decoding their text raise
// and free what they had, or give what the run without faults gives.
#include <gtest/gtest.h>

#include <string>

#include "fonts/font_test_support.h"
#include "formats/pdf/pdf_fonts.h"
#include "markup/alloc_faults.h"
#include "pdf_document_fixture.h"

namespace qv {
namespace {

std::string Stream(const std::string& Data) {
  return "<</Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

TEST(PdfFontAllocFaults, LoadPageFontsAndDecode) {
  using namespace fonttest;
  const Bytes Program = BuildSfnt(0x00010000, TinyFont({SimpleGlyph(3), SimpleGlyph(3)}));
  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/Resources<</Font<</A 10 0 R/B 11 0 R>>>>>>")
      .Obj(10, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding"
               "/Differences[65/periodcentered/middot]>>/ToUnicode 12 0 R>>")
      .Obj(11, "<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H/DescendantFonts[<</W[1[500 600]]"
               "/FontDescriptor<</FontFile2 13 0 R>>>>]>>")
      .Obj(12, Stream("1 begincodespacerange <00> <FF> endcodespacerange "
                      "1 beginbfrange <20> <7E> <0020> endbfrange 1 beginbfchar <41> <00660069> endbfchar"))
      .Obj(13, Stream(std::string(Program.begin(), Program.end())));
  const TBytes Bytes = F.Bytes();
  auto Read = [&] {
    std::string Dump;
    auto D = LoadPdf(Bytes);
    TPDFPageFonts Fonts;
    LoadPageFonts(*D, *D->Pages.at(0)->PageDict, Fonts);
    for (const String& E : Fonts.Errors) Dump += rtl::UTF16ToUTF8(E) + "\n";
    for (TPDFFont* Font : Fonts.Fonts) {
      TPDFLine Line;
      Font->DecodeText(TBytes{0x00, 0x41, 0x42, 0x01}, Line);
      Dump += rtl::UTF16ToUTF8(Font->FontName) + " " + std::to_string(Font->GetWidths(2)) + " " +
              rtl::UTF16ToUTF8(Line.Text()) + "\n";
    }
    return Dump;
  };
  // Code 0x42 reads as a private value: its glyph name differs from 0x41's, whose character it
  // shares; the composite font's raw codes move into the private use area (16-bit).
  EXPECT_EQ(Read(), std::string("Helvetica 600 \0\xC2\xB7\xC4\x80\x01\n", 21) + "X11 600 \xEE\x81\x81\xE2\x88\x81\n");
  qvtest::EveryAllocationFails([&](const std::function<void()>& Done) {
    std::string Dump = Read();
    Done();
    return Dump;
  });
}

}  // namespace
}  // namespace qv
