// Fuzz target of the PDF canvas: any bytes load as a recorded page (fonts through the PDF font
// collection, whose files come from the system), the page is played onto a PDF canvas, and the
// content must come out balanced and without "nan" or "inf". Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "canvas/meta_records.h"
#include "fonts/pdf_canvas.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  THtPDFFontCollection Fonts;
  THtPDFImageList Images;
  THtMetaList List(true);
  TPointerStream In(Data, int64_t(Size));
  THtPDFCanvas C(&Fonts, &Images);
  try {
    List.LoadfromStream(In, THtPDFCanvas::ClassRef(), &Fonts);
  } catch (const rtl::Exception&) {
    // the completed records stay and are used below
  }
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  C.BeginScene(S);
  try {
    List.Play(C, 1);
  } catch (const rtl::Exception&) {
    // a record the canvas refuses (a quadratic path record)
  }
  C.EndScene();
  TBytes B = C.Data();
  std::string Out(B.begin(), B.end());
  if (Out.find("nan") != std::string::npos || Out.find("inf") != std::string::npos) __builtin_trap();
  size_t q = 0, Q = 0;
  for (size_t i = 0; i + 1 < Out.size(); ++i) {
    bool Start = i == 0 || Out[i - 1] == ' ' || Out[i - 1] == '\r';
    if (Start && Out[i] == 'q' && Out[i + 1] == ' ') ++q;
    if (Start && Out[i] == 'Q' && (Out[i + 1] == ' ' || Out[i + 1] == '\r')) ++Q;
  }
  if (q != Q) __builtin_trap();
  return 0;
}
