/*
 * Draws text for paper by building a fresh layout for each call and rendering it on the scene's
 * canvas, while the other drawing operations are inherited from the screen canvas. A class
 * descriptor of its own creates the printing canvas and passes its other queries on to the screen
 * canvas's descriptor, so tools, fonts and text widths are the same for paper as for the screen.
 * DrawString relies on the inherited TextToDraw to pick the piece of text and to turn down
 * unusable input before a layout is made.
 */
#include "canvas/canvas_fmx_print.h"

namespace qv {

namespace {

class THtCanvasFMXPrintClass : public THtCanvasClass {
 public:
  using THtCanvasClass::THtCanvasClass;
  THtCanvas* Create() const override { return new THtCanvasFMXPrint(); }
  // Everything else is the screen canvas's.
  THtStringList* AllFonts() const override { return Screen()->AllFonts(); }
  const THtBrushClass* BrushClass() const override { return Screen()->BrushClass(); }
  const THtPenClass* PenClass() const override { return Screen()->PenClass(); }
  const THtFontClass* FontClass() const override { return Screen()->FontClass(); }
  const THtImageClass* ImageClass() const override { return Screen()->ImageClass(); }
  const THtPathClass* PathClass() const override { return Screen()->PathClass(); }
  const THtPageClass* PageClass() const override { return Screen()->PageClass(); }
  const THtCanvasClass* PrintCanvasClass() const override { return Screen()->PrintCanvasClass(); }
  const THtBitmapClass* BitmapClass() const override { return Screen()->BitmapClass(); }
  THtFontCollection* SharedFontCollection() const override { return Screen()->SharedFontCollection(); }
  THtFontCollection* CreateFontCollection() const override { return Screen()->CreateFontCollection(); }
  THtCanvasFlags GetFlags() const override { return Screen()->GetFlags(); }
  void GetFonts(TStringList& List) const override { Screen()->GetFonts(List); }
  bool HasFont(const String& FontName) const override { return Screen()->HasFont(FontName); }
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale,
                      int32_t AFirstChar, int32_t ALength) const override {
    return Screen()->MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  }
  bool PointInPath(float X, float Y, const THtPath* Path) const override {
    return Screen()->PointInPath(X, Y, Path);
  }

 private:
  static const THtCanvasClass* Screen() { return THtCanvasFMX::ClassRef(); }
};

// Naming the screen canvas's descriptor as parent keeps the printing canvas a descendant of it in
// the class chain.
const THtCanvasFMXPrintClass HtCanvasFMXPrintClass(u"THtCanvasFMXPrint", THtCanvasFMX::ClassRef());

}  // namespace

const THtCanvasClass* THtCanvasFMXPrint::ClassRef() { return &HtCanvasFMXPrintClass; }

void THtCanvasFMXPrint::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                   int32_t AFirstChar, int32_t ALength) {
  auto* F = dynamic_cast<THtFontFMX*>(Font);
  String t;
  // TextToDraw also returns false when the cast above gave null, so F can be dereferenced from
  // here on.
  if (!TextToDraw(s, F, TextStyle, AFirstChar, ALength, t)) return;
  // The font map of the font's collection, so that a document's own fonts print as well.
  fmx::TFontMap* Map = nullptr;
  if (auto* C = dynamic_cast<THtFMXFontCollection*>(F->Owner())) Map = C->FontMap();
  fmx::TTextLayout L(Map);
  L.BeginUpdate();
  L.SetText(t);
  L.SetTopLeft(TPointF(R.Left, R.Top));
  L.SetRightToLeft(TextStyle.RTL);
  L.SetFont(F->Font);
  // A right-to-left run needs the real box, because its right edge is where the text starts. A
  // left-to-right run gets a fixed, generous limit instead, so a box slightly narrower than the
  // printed text does not constrain it.
  L.SetMaxSize(TextStyle.RTL ? TPointF(R.Width(), R.Height()) : TPointF(10000, 500));
  L.SetColor(TextStyle.Color);
  L.EndUpdate();
  L.RenderLayout(Canvas);
}

}  // namespace qv
