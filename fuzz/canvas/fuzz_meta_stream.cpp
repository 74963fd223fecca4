// Fuzz target of the meta stream reader: any bytes load (or raise EHtMetaStreamError or a
// path parser error), the records are written again, and the list is played on the SVG
// canvas, whose page must come out. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "canvas/font_collection.h"
#include "canvas/meta_records.h"
#include "canvas/svg_canvas.h"

using namespace qv;

namespace {

class TFuzzCanvasClass : public THtCanvasClass {
 public:
  TFuzzCanvasClass() : THtCanvasClass(u"TFuzzCanvas", THtCanvas::ClassRef()) {}
  float MeasureString(const String&, THtFont*, const THtTextStyle&, float, int32_t, int32_t ALength) const override {
    return float(ALength) * 8;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const TFuzzCanvasClass CanvasClass;
  RefCanvasClass = &CanvasClass;
  THtFontCollection Fonts(&CanvasClass, false);
  THtMetaList List(true);
  TPointerStream In(Data, int64_t(Size));
  try {
    List.LoadfromStream(In, &CanvasClass, &Fonts);
  } catch (const rtl::Exception&) {
    // the completed records stay and are used below
  }
  TBytesStream Out;
  List.SavetoStream(Out);
  THtSVGCanvas C;
  C.SetFontCollection(&Fonts);
  C.BeginPaging(210, 297, 96, coPortrait);
  THtCanvasScene S;
  S.Init(TRect(0, 0, 794, 1123), nullptr);
  C.BeginScene(S);
  List.Play(C, 0.5f);
  C.EndScene();
  if (C.SVGPage(0)->SVG.empty()) __builtin_trap();
  return 0;
}
