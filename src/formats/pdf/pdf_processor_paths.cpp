// The path operators of the interpreter: construction in user space, painting into path
// records of the page output, and clipping.
#include <algorithm>
#include <cmath>

#include "canvas/svg_writer.h"
#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "foundation/geometry_colour.h"
#include "markup/colour_values.h"

namespace qv {

namespace {

// A value that is not finite is written as 0, so that no text such as nan gets into an attribute.
String Num(double v, int32_t Digits) {
  TFastString S(32);
  S.Add(std::isfinite(v) ? v : 0.0, Digits, false);
  return S.AsString();
}

// The CSS names of the blend modes; every other name draws normally.
String BlendCSSName(const String& Mode) {
  // Names are matched exactly, including case.
  static const struct {
    const char16_t* PDF;
    const char16_t* CSS;
  } Modes[] = {{u"Multiply", u"multiply"},     {u"Screen", u"screen"},         {u"Overlay", u"overlay"},
               {u"Darken", u"darken"},         {u"Lighten", u"lighten"},       {u"ColorDodge", u"color-dodge"},
               {u"ColorBurn", u"color-burn"},  {u"HardLight", u"hard-light"},  {u"SoftLight", u"soft-light"},
               {u"Difference", u"difference"}, {u"Exclusion", u"exclusion"},   {u"Hue", u"hue"},
               {u"Saturation", u"saturation"}, {u"Color", u"color"},           {u"Luminosity", u"luminosity"}};
  for (const auto& M : Modes)
    if (Mode == M.PDF) return M.CSS;
  return String();
}

}  // namespace

// ---- construction ----

void TPDFProcessor::DoMoveTo(uint32_t) {
  double v[2];
  if (Numbers(2, v)) Path->MoveTo(float(v[0]), float(v[1]));
  const THtMatrixData& T = State->TextMatrix.Matrix;
  // A larger scale in the text matrix gives a finer tolerance: 0.04 at scale 1, 0.004 at scale 10.
  // The lower bound of 0.01 avoids a division by zero and limits the tolerance to 4.
  Path->Tolerance = 0.04f / std::max(std::fabs(T.a11()) + std::fabs(T.a12()), 0.01f);
}

void TPDFProcessor::DoLineTo(uint32_t) {
  double v[2];
  if (Numbers(2, v)) Path->LineTo(float(v[0]), float(v[1]));
}

// The three points continue from the path's current point. With too few numbers the operator is
// skipped and the path stays as it was.
void TPDFProcessor::DoCurveTo(uint32_t) {
  double v[6];
  if (!Display || !Numbers(6, v)) return;
  Path->AddBeziers({TPointF(float(v[0]), float(v[1])), TPointF(float(v[2]), float(v[3])),
                    TPointF(float(v[4]), float(v[5]))});
}

// The current point doubles as the first control point, so an empty path has nothing to start from
// and the operator is ignored.
void TPDFProcessor::DoCurveV(uint32_t) {
  double v[4];
  if (!Display || !Numbers(4, v) || Path->Empty()) return;
  Path->AddBeziers({Path->LastPoint(), TPointF(float(v[0]), float(v[1])), TPointF(float(v[2]), float(v[3]))});
}

// The end point doubles as the second control point.
void TPDFProcessor::DoCurveY(uint32_t) {
  double v[4];
  if (!Display || !Numbers(4, v)) return;
  const TPointF End{float(v[2]), float(v[3])};
  Path->AddBeziers({TPointF(float(v[0]), float(v[1])), End, End});
}

void TPDFProcessor::DoClosePath(uint32_t) {
  if (!Path->Empty()) Path->CloseFigure();
}

void TPDFProcessor::DoRectangle(uint32_t) {
  double v[4];
  if (!Display || !Numbers(4, v)) return;
  Path->AddRectangle(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
}

// Drops the path unpainted. A clip taken from it remains, since DoClip keeps its own copy in
// ClipPath.
void TPDFProcessor::DoEndPath(uint32_t) { Path->Clear(); }

// ---- paint ----

bool TPDFProcessor::PathVisible() {
  // Both boxes are in page pixels: GetBounds applies the CTM, and DoClip stored ClipBox that way.
  // Without a clip box every path counts as visible.
  if (!State->HasClipBox()) return true;
  TRectF R;
  Path->GetBounds(R, &State->CTM);
  // A path of no extent (a line along one axis) still shows when it lies in the box.
  if (R.Right == R.Left) R.Right += 0.001f;
  if (R.Bottom == R.Top) R.Bottom += 0.001f;
  return RectsIntersect(R, State->ClipBox);
}

// Gives a whole style attribute with its leading space, ready to append to an opening tag, or
// nothing for normal and unknown modes.
String TPDFProcessor::BlendText() const {
  if (State->BlendMode.empty() || State->BlendMode == u"Normal") return String();
  const String Name = BlendCSSName(State->BlendMode);
  return Name.empty() ? String() : u" style=\"mix-blend-mode:" + Name + u"\"";
}

namespace {

// The measures of a stroke after scaling to page pixels, shared by the attribute form and the CSS
// form.
struct TStrokeParts {
  float Width;
  bool Hairline;
  TSingleArray Dashes;
  float Phase;
};

TStrokeParts StrokePartsOf(const TPDFState& S) {
  TStrokeParts P;
  const THtMatrixData& M = S.CTM;
  // Line widths and dash lengths are in user units: the CTM's scale makes them page pixels, so
  // a line of one point is 1.33 pixels wide, as wide as on paper.
  const double Scale = std::sqrt(double(M.a11()) * M.a11() + double(M.a12()) * M.a12());
  // Width 0 stands for the thinnest line. It is drawn one pixel wide, and StrokeExtras marks it as
  // non-scaling so that zooming does not thicken it.
  P.Hairline = S.LineWidth <= 0;
  double W = P.Hairline ? 1.0 : Scale * S.LineWidth;
  P.Width = float(std::isfinite(W) ? std::min(W, 1.0e6) : 1.0);
  for (float d : S.DashArray) P.Dashes.push_back(float(std::min(1.0e6, Scale * d)));
  P.Phase = float(std::min(1.0e6, Scale * S.DashPhase));
  return P;
}

// What a stroke adds to its colour and width, as attributes or as CSS declarations.
String StrokeExtras(const TPDFState& S, const TStrokeParts& P, bool CSS) {
  String R;
  // The CSS form writes name:value; and the attribute form name="value", each after a space, so
  // the pieces can be joined in any number.
  auto Put = [&R, CSS](const char16_t* Name, const String& Value) {
    R += CSS ? u" " + String(Name) + u":" + Value + u";" : u" " + String(Name) + u"=\"" + Value + u"\"";
  };
  if (!P.Dashes.empty()) {
    String List;
    for (size_t i = 0; i < P.Dashes.size(); ++i) List += (i ? u"," : u"") + Num(P.Dashes[i], 2);
    Put(u"stroke-dasharray", List);
    // The offset is written only along with dashes, as it has no effect on a solid line.
    if (P.Phase != 0) Put(u"stroke-dashoffset", Num(P.Phase, 2));
  }
  // Values that SVG assumes by itself are left out: butt caps, miter joins, a miter limit of 4 and
  // full opacity.
  if (S.LineCap != lcFlat) Put(u"stroke-linecap", S.LineCap == lcRound ? u"round" : u"square");
  if (S.LineJoin != ljMiter) Put(u"stroke-linejoin", S.LineJoin == ljRound ? u"round" : u"bevel");
  if (S.LineJoin == ljMiter && S.MiterLimit != 4) Put(u"stroke-miterlimit", Num(S.MiterLimit, 2));
  if (S.StrokeAlpha < 1) Put(u"stroke-opacity", Num(std::max(0.0, S.StrokeAlpha), 3));
  if (P.Hairline) Put(u"vector-effect", u"non-scaling-stroke");
  return R;
}

}  // namespace

// The writer is asked for a solid line without dashes because StrokeExtras adds the scaled dashes
// itself; passing them here would write them twice.
String TPDFProcessor::StrokeAttributes() {
  const TStrokeParts P = StrokePartsOf(*State);
  return THtSVGWriter::StrokeStyle(State->StrokeColor, P.Width, hpsSolid, TSingleArray()) +
         StrokeExtras(*State, P, false);
}

// Registers the stroke as a CSS rule with the document and returns the class name for it. Without
// a document there is nowhere to register it, and a fixed name is returned.
String TPDFProcessor::StrokeClass() {
  const TStrokeParts P = StrokePartsOf(*State);
  const String R =
      THtSVGWriter::StrokeStyleCSS(State->StrokeColor, P.Width, hpsSolid, TSingleArray()) + StrokeExtras(*State, P, true);
  if (!Document) return u"s0";
  return Document->StyleIndexer.AddStyle(R, String());
}

// Colour 0 stands for no colour at all; opaque black is 0xFF000000 and does get painted. White
// under Multiply leaves the backdrop as it is, so the path can be saved.
bool TPDFProcessor::FillPainted() const {
  const uint32_t C = State->FillColor;
  if (C == 0) return false;
  if (C == 0xFFFFFFFFu && (State->BlendMode == u"Multiply" || State->BlendMode == u"Overlay")) return false;
  return true;
}

namespace {

String FillOpacityText(const TPDFState& S) {
  if (!(S.FillAlpha < 1)) return String();
  return u" fill-opacity=\"" + Num(std::max(0.0, S.FillAlpha), 3) + u"\"";
}

// Only undashed paths made of straight lines get the extra class ce.
bool Crisp(const TPDFState& S, const THtCustomPath& P) { return S.DashArray.empty() && !P.HasCurves(); }

}  // namespace

// Strokes the current path, closing it first for the operator s. The path is cleared even if
// nothing was drawn, because a painting operator ends it; otherwise its figures would turn up
// again in the next path.
void TPDFProcessor::DoStroke(uint32_t Code) {
  if (Display && Output && !Path->Empty() && PathVisible()) {
    if (Code == 's') Path->CloseFigure();
    String Opening = u" <path class=\"" + StrokeClass() + (Crisp(*State, *Path) ? u" ce" : u"") + u"\" d=\"";
    // The path is still in user space, and the CTM passed here takes it to pixels.
    Output->AddPath(Opening, *Path, &State->CTM);
  }
  Path->Clear();
}

void TPDFProcessor::DoFill(uint32_t Code) {
  const bool EvenOdd = Code == PDFCommandCode(u"f*");
  if (State->FillSpaceKind == pcsPattern) {
    // PatternFill works from the state's pattern and not from FillColor, so FillPainted is not
    // asked here.
    if (Display && Output && !Path->Empty() && PathVisible()) PatternFill(EvenOdd);
    Path->Clear();
    return;
  }
  if (Display && Output && !Path->Empty() && State->FillSpaceKind != pcsPattern && FillPainted() && PathVisible()) {
    const String Color = ColorToHTML(State->FillColor);
    String Opening = EvenOdd ? u" <path fill-rule=\"evenodd\" " + BlendText() + u" fill=\"" + Color + u"\""
                             : u" <path " + BlendText() + u" fill=\"" + Color + u"\"";
    Opening += FillOpacityText(*State) + u" d=\"";
    Output->AddPath(Opening, *Path, &State->CTM);
  }
  Path->Clear();
}

// Without a pattern, fill and stroke share one path element. A pattern may need many elements, so
// that case is handed to PatternFillStroke.
void TPDFProcessor::DoFillStroke(uint32_t Code) {
  const bool EvenOdd = Code == PDFCommandCode(u"B*");
  if (State->FillSpaceKind == pcsPattern) {
    PatternFillStroke(EvenOdd, false);
    return;
  }
  if (Display && Output && !Path->Empty() && State->FillSpaceKind != pcsPattern && PathVisible()) {
    String Opening = u" <path ";
    if (Crisp(*State, *Path)) Opening += u" class=\"ce\" ";
    Opening += BlendText();
    if (FillPainted()) Opening += u" fill=\"" + ColorToHTML(State->FillColor) + u"\"" + FillOpacityText(*State) + u" ";
    if (EvenOdd) Opening += u"fill-rule=\"evenodd\" ";
    Opening += u" " + StrokeAttributes() + u" d=\"";
    Output->AddPath(Opening, *Path, &State->CTM);
  }
  Path->Clear();
}

void TPDFProcessor::DoCloseFillStroke(uint32_t Code) {
  const bool EvenOdd = Code == PDFCommandCode(u"b*");
  if (State->FillSpaceKind == pcsPattern) {
    PatternFillStroke(EvenOdd, true);
    return;
  }
  if (Display && Output && !Path->Empty() && State->FillSpaceKind != pcsPattern && PathVisible()) {
    // The figure is closed before Crisp looks at the path and before it is written, so the stroke
    // includes the closing edge.
    Path->CloseFigure();
    String Opening = u"<path";
    if (Crisp(*State, *Path)) Opening += u" class=\"ce\"";
    Opening += BlendText();
    const bool Filled = FillPainted();
    if (Filled) Opening += u" fill=\"" + ColorToHTML(State->FillColor) + u"\"" + FillOpacityText(*State);
    if (EvenOdd) Opening += u" fill-rule=\"evenodd\"";
    // A path stroked in its own fill colour with a solid line is only filled.
    const bool FillOnly = Filled && State->FillColor == State->StrokeColor && State->DashArray.empty() &&
                          State->FillAlpha == State->StrokeAlpha;
    // FillOnly requires a painted fill, so a path without a fill colour keeps its stroke.
    if (!FillOnly) Opening += u" " + StrokeAttributes();
    Opening += u" d=\"";
    Output->AddPath(Opening, *Path, &State->CTM);
  }
  Path->Clear();
}

// The pattern goes down first and the stroke on top. PatternFill may empty Path, so the outline is
// set aside and put back for DoStroke, which finally clears it. Closing happens before the copy,
// and code S then keeps DoStroke from closing again.
void TPDFProcessor::PatternFillStroke(bool EvenOdd, bool Close) {
  if (Close && !Path->Empty()) Path->CloseFigure();
  THtCustomPath Outline(false);
  Outline.AddPath(Path.get());
  if (Display && Output && !Path->Empty() && PathVisible()) PatternFill(EvenOdd);
  Path->Clear();
  Path->AddPath(&Outline);
  DoStroke(PDFCommandCode(u"S"));
}

// ---- clipping ----

void TPDFProcessor::DoClip(uint32_t Code) {
  // Makes the current path the clip while leaving Path itself alone, so the same path can still be
  // painted.
  ClipPath->Clear();
  ClipPath->AddPath(Path.get());
  // Clipping to no path leaves nothing visible.
  if (ClipPath->Empty()) ClipPath->AddRectangle(0, 0, 0, 0);
  State->ClipMatrix.Matrix = State->CTM;
  TRectF B;
  // The bounds are taken while ClipPath is in user space, because GetBounds applies the CTM
  // itself. After the Transform below the matrix would count twice.
  ClipPath->GetBounds(B, &State->CTM);
  // Rounds the box outwards to whole pixels: edges at 10.4 and 20.2 become 10 and 21. Infinite or
  // undefined edges become 0, and the range is held to ten million either way.
  auto Whole = [](float v, bool Up) {
    if (!std::isfinite(v)) return 0.0f;
    v = std::clamp(v, -1.0e7f, 1.0e7f);
    return Up ? std::ceil(v) : std::trunc(v);
  };
  // The new box replaces the old one and is not intersected with it, so it can be larger than the
  // area that is really visible.
  State->ClipBox = TRectF(Whole(B.Left, false), Whole(B.Top, false), Whole(B.Right, true), Whole(B.Bottom, true));
  ClipPath->Transform(State->CTM);
  ClampPathPoints(*ClipPath);
  if (Output) Output->SetClip(*ClipPath, Code == PDFCommandCode(u"W*"));
}

}  // namespace qv
