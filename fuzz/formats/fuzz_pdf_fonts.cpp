// PDF fonts from arbitrary parts: the input is split at "~~~" into a font dictionary's body, a
// CMap program (the font's ToUnicode and, as object 13, a possible Encoding), an embedded
// program (object 12, named by FontFile, FontFile2 or FontFile3) and the strings to decode. The
// font is loaded in a small document, every string decoded and measured. Without a font
// dictionary the CMap program is read on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/formats/pdf_document_fixture.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_objects.h"
#include "rtl/exceptions.h"

namespace {

std::string Stream(const std::string& Dict, const std::string& Data) {
  return "<<" + Dict + "/Length " + std::to_string(Data.size()) + ">>\nstream\n" + Data + "\nendstream";
}

void Decode(const qv::TPDFFont& Font, const qv::TBytes& Text) {
  qv::TPDFLine Line;
  Font.DecodeText(Text, Line);
  if (Line.CharCount > int32_t(Line.Chars.size()) || Line.CodeCount > int32_t(Line.Codes.size()) ||
      Line.Adjustments.size() < size_t(Line.CharCount) + 1)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string_view In(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> Parts;
  size_t P = 0;
  while (Parts.size() < 3) {
    const size_t E = In.find("~~~", P);
    if (E == std::string_view::npos) break;
    Parts.emplace_back(In.substr(P, E - P));
    P = E + 3;
  }
  Parts.emplace_back(In.substr(P));
  Parts.resize(4);
  const TBytes Text(Parts[3].begin(), Parts[3].end());

  // Without a font dictionary the CMap program is read and decoded on its own.
  if (Parts[0].empty()) {
    TPDFCMap Map;
    ParseCMapProgram(TBytes(Parts[1].begin(), Parts[1].end()), Map);
    TPDFLine Line;
    Map.DecodeToLine(Text, Line, 2, true);
    Map.DecodeToLine(Text, Line, 1, false);
    return 0;
  }

  TPdfFixture F;
  F.Obj(1, "<</Type/Catalog/Pages 2 0 R>>")
      .Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
      .Obj(3, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F 10 0 R>>>>>>")
      .Obj(10, "<<" + Parts[0] + ">>")
      .Obj(11, Stream("", Parts[1]))
      .Obj(12, Stream("/Subtype/Type1C", Parts[2]))
      .Obj(13, Stream("/Type/CMap", Parts[1]));
  try {
    auto Doc = LoadPdf(F.Bytes());
    for (auto& Page : Doc->Pages) {
      TPDFPageFonts Fonts;
      LoadPageFonts(*Doc, *Page->PageDict, Fonts);
      for (TPDFFont* Font : Fonts.Fonts) {
        Decode(*Font, Text);
        for (size_t I = 0; I + 1 < Text.size() && I < 64; I += 2) {
          Font->GetWidths(int32_t(Text[I] << 8 | Text[I + 1]));
          Font->GIDtoCID(uint16_t(Text[I] << 8 | Text[I + 1]));
          Font->GIDtoUnicode(uint16_t(Text[I]));
          Font->UnicodetoGID(Text[I]);
        }
      }
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}
