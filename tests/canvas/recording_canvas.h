// A canvas for tests: every primitive call is written as one line to a shared log, text is
// measured with fixed metrics (half the font height per character), and bitmaps are records
// of their size. Off-screen passes (a scene with a bitmap) prefix their lines with "bmp ".
// Tests that need a measuring canvas use it as RefCanvasClass.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "rtl/strings.h"

namespace qv::test {

// One log for the whole test program, shared by every canvas and bitmap. Nothing here empties it,
// so a test that expects exact lines has to clear it first.
inline std::vector<std::string>& RecLog() {
  static std::vector<std::string> Log;
  return Log;
}

inline std::string Num(double v) {
  char b[32];
  // %g keeps six significant digits and drops trailing zeros: 12.50 is logged as "12.5" and 10.0
  // as "10", so whole floats and integers look alike in the expected lines.
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

inline std::string Hex(uint32_t c) {
  char b[16];
  // Always eight digits, so a colour without alpha stays recognisable: 0xFF gives "000000FF".
  std::snprintf(b, sizeof b, "%08X", c);
  return b;
}

inline std::string RectText(const TRectF& R) {
  return Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom);
}
inline std::string RectText(const TRect& R) {
  return Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom);
}

// The records of a record path, one letter and the numbers each.
inline std::string PathText(const THtPath* P) {
  auto* C = dynamic_cast<const THtCustomPath*>(P);
  // A null path and a path class that keeps no records both end here, as the cast yields null for
  // either.
  if (!C) return "?";
  std::string s;
  for (int32_t i = 0; i < C->Count(); ++i) {
    const THtPathRec& R = C->Recs(i);
    if (!s.empty()) s += ' ';
    switch (R.Kind) {
      case prMoveTo: s += "M" + Num(R.Point.X) + "," + Num(R.Point.Y); break;
      case prLineTo: s += "L" + Num(R.Point.X) + "," + Num(R.Point.Y); break;
      case prCloseFigure: s += "Z"; break;
      case prStartFigure: s += "S"; break;
      default: {
        // Indexed by the numeric value of Kind, so the letters must stay in the order of the
        // enumeration. The kinds handled above take their single point from Point, the others
        // their list from Points.
        static const char* K = "MLCASZEQP";
        s += K[R.Kind];
        // Points are parted by ";" so that the space stays the mark between records: two points
        // read "1,2;3,4" after the letter.
        for (size_t k = 0; k < R.Points.size(); ++k)
          s += (k ? ";" : "") + Num(R.Points[k].X) + "," + Num(R.Points[k].Y);
      }
    }
  }
  return s;
}

class TRecBitmap : public THtBitmap {
 public:
  // The size is kept in W and H as well, and the size getters answer from these, so SetSize needs
  // to update only them.
  TRecBitmap(int32_t AWidth, int32_t AHeight, bool DIB) : THtBitmap(AWidth, AHeight, DIB), W(AWidth), H(AHeight) {
    RecLog().push_back("Bitmap.Create " + Num(AWidth) + "x" + Num(AHeight));
  }
  static const THtBitmapClass* ClassRef() {
    static const THtBitmapClass C = THtBitmapClass::Of<TRecBitmap>(u"TRecBitmap", THtBitmap::ClassRef());
    return &C;
  }
  const THtBitmapClass* ClassType() const override { return ClassRef(); }
  int32_t GetHeight() const override { return H; }
  int32_t GetWidth() const override { return W; }
  // There is no pixel surface behind the record, so callers get null and must not draw through it.
  fmx::TCanvas* GetCanvas() override { return nullptr; }
  void FillRect(const TRect& R, uint32_t Color) override {
    RecLog().push_back("Bitmap.FillRect " + RectText(R) + " " + Hex(Color));
  }
  void DrawOnCanvas(fmx::TCanvas*, const TRectF&, uint8_t, bool) override {}
  void SetSize(int32_t NewWidth, int32_t NewHeight) override {
    RecLog().push_back("Bitmap.SetSize " + Num(NewWidth) + "x" + Num(NewHeight));
    W = NewWidth;
    H = NewHeight;
  }
  int32_t W, H;
};

// The class object and the canvas refer to each other. Create is therefore only declared in the
// class and defined after TRecCanvas, where the type is complete.
class TRecCanvas;

class TRecCanvasClass : public THtCanvasClass {
 public:
  TRecCanvasClass() : THtCanvasClass(u"TRecCanvas", THtCanvas::ClassRef()) {}
  THtCanvas* Create() const override;
  THtStringList* AllFonts() const override {
    // The list is made once and this class adds nothing to it; the font names are offered by
    // GetFonts.
    static THtStringList L(64, false);
    return &L;
  }
  void GetFonts(TStringList& List) const override {
    // A fixed set of names, so that font choice in tests does not depend on the fonts installed on
    // the machine.
    for (const char16_t* n : {u"Arial", u"Arial Narrow", u"Times New Roman", u"DejaVu Sans"}) List.Add(n);
  }
  const THtBitmapClass* BitmapClass() const override { return TRecBitmap::ClassRef(); }
  // Half the font height per character, times the scale.
  float MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, float Scale, int32_t AFirstChar,
                      int32_t ALength) const override {
    // The width depends on the number of characters and not on which they are: 5 characters at
    // height 20 and scale 1 measure 50. Without a font the height counts as 16, which is 8 per
    // character.
    return float(ALength) * (Font ? Font->Height() : 16) / 2 * Scale;
  }
};

class TRecCanvas : public THtCanvas {
 public:
  static const THtCanvasClass* ClassRef() {
    static const TRecCanvasClass C;
    return &C;
  }
  const THtCanvasClass* ClassType() const override { return ClassRef(); }

  // The prefix is decided at each call from the current scene, so the same primitive logs
  // differently on screen and off screen.
  void Log(const std::string& s) { RecLog().push_back((Scene.Bitmap ? "bmp " : "") + s); }
  std::string M() const {
    // The six values of the affine matrix, the translation last; the identity reads
    // "[1,0,0,1,0,0]".
    const THtMatrixData& D = FCurrentMatrix;
    return "[" + Num(D.a11()) + "," + Num(D.a12()) + "," + Num(D.a21()) + "," + Num(D.a22()) + "," + Num(D.a31()) +
           "," + Num(D.a32()) + "]";
  }

  void DrawPath(THtPen* Pen, const THtPath* Path) override {
    // The path is logged in its own coordinates with the current matrix beside it, so a test can
    // tell a moved path from a changed transformation.
    Log("DrawPath " + Hex(Pen->Color()) + " w" + Num(Pen->Width()) + " " + PathText(Path) + " " + M());
  }
  void FillPath(THtBrush* Brush, const THtPath* Path) override {
    std::string g;
    if (Brush->Kind == hbGradient) {
      g = " gradient" + Num(Brush->Angle);
      // Positions and colours are read in pairs by index, so the brush needs at least as many
      // positions as colours.
      for (size_t i = 0; i < Brush->GradientColors.size(); ++i)
        g += " " + Num(Brush->GradientPositions[i]) + ":" + Hex(Brush->GradientColors[i]);
    }
    Log("FillPath " + Hex(Brush->Color()) + g + " " + PathText(Path) + " " + M());
  }
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle, int32_t AFirstChar,
                  int32_t ALength) override {
    // AFirstChar counts from 1 and substr from 0: first 3 and length 2 of "abcdef" log "cd". A
    // first of 0 would wrap to a huge index and make substr throw.
    Log("DrawString " + rtl::UTF16ToUTF8(s.substr(size_t(AFirstChar - 1), size_t(ALength))) + " " + RectText(R) +
        " " + Hex(TextStyle.Color));
  }
  void SetSmoothingMode(bool Smooth) override { Log(std::string("Smoothing ") + (Smooth ? "on" : "off")); }
  void SetCompositingMode(bool ModeOver) override { Log(std::string("Compositing ") + (ModeOver ? "over" : "copy")); }
  void IntersectClip(const TRectF& R) override { Log("Clip " + RectText(R)); }
  void IntersectClip(const THtPath* P) override { Log("ClipPath " + PathText(P) + " " + M()); }
  void BlurRect(const TRectF& R, const THtPath*, float BlurRadius) override {
    Log("Blur " + RectText(R) + " r" + Num(BlurRadius));
  }
  void DrawBitmap(THtBitmap* B, const TRectF& DestR, const TRect& SrcR, float Opacity) override {
    Log("DrawBitmap " + RectText(DestR) + " src " + RectText(SrcR) + " o" + Num(Opacity));
  }
  void DrawImage(THtImage* Image, const TRectF& R, float Opacity) override {
    // Logged before the inherited method runs, so whatever that method draws through this canvas
    // appears after this line.
    Log("DrawImage " + RectText(R));
    THtCanvas::DrawImage(Image, R, Opacity);
  }
  void BeginScene(const THtCanvasScene& AScene) override {
    // The inherited method comes first because Log looks at Scene.Bitmap; in the other order the
    // line would get the prefix of the previous scene.
    THtCanvas::BeginScene(AScene);
    Log("BeginScene " + RectText(AScene.ViewPort));
  }
  void EndScene() override { Log("EndScene"); }
};

inline THtCanvas* TRecCanvasClass::Create() const { return new TRecCanvas(); }

// A scene over a view port of the given size, the whole of it dirty.
inline THtCanvasScene RecScene(int32_t W, int32_t H) {
  THtCanvasScene S;
  // The null bitmap marks an on-screen pass, so lines logged in this scene carry no prefix.
  S.Init(TRect(0, 0, W, H), nullptr);
  return S;
}

// The log lines that start with Prefix.
inline std::vector<std::string> RecLines(const std::string& Prefix) {
  // Returns copies in log order, which stay valid when the log is cleared. Since the match is at
  // the start of the line, "DrawPath" leaves out off-screen calls; those need "bmp DrawPath".
  std::vector<std::string> r;
  for (const auto& l : RecLog())
    if (l.compare(0, Prefix.size(), Prefix) == 0) r.push_back(l);
  return r;
}

}  // namespace qv::test
