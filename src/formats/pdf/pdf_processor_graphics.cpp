// The operators of the interpreter that bring in other content or change how painting blends:
// form XObjects run in nested processors, and graphics-state parameter dictionaries.
#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "formats/pdf/pdf_shading.h"
#include "markup/colour_values.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

// Succeeds only when Obj is an array whose first six entries are all numbers; further entries are
// ignored. V can be half written when it fails, so read V only after a true result.
bool ReadSix(TPDFObject* Obj, double V[6]) {
  auto* A = dynamic_cast<TPDFArray*>(Obj);
  if (!A || A->Count() < 6) return false;
  for (int32_t i = 0; i < 6; ++i) {
    TPDFObject* It = A->Items(i);
    if (!dynamic_cast<TPDFNumberObject*>(It)) return false;
    V[i] = ClampToPage(It->GetAsNumber());
  }
  return true;
}

// Finite factors can still overflow float once they are multiplied, so the callers test the
// product rather than its parts.
bool MatrixUsable(const THtMatrixData& M) {
  for (float v : M.Data)
    if (!std::isfinite(v) || std::fabs(v) > 1.0e30f) return false;
  return true;
}

}  // namespace

// Runs the form's content in a nested processor that starts from this one's graphics state.
// Without Placement the form's own Matrix is multiplied onto the CTM. With Placement that entry is
// ignored, because PatternFill has already worked the pattern's Matrix into the cell matrix it
// passes.
void TPDFProcessor::DrawForm(TPDFStreamObject* Form, const THtMatrixData* Placement) {
  if (!Form || !Form->Dictionary || Depth >= MaxDepth) return;
  // A form that is already being drawn further out would draw itself without end.
  for (TPDFProcessor* P = this; P; P = P->Parent)
    if (P->FormStream == Form) return;
  // NestedRuns is not lowered again here, so it bounds the total number of runs for one output.
  // Depth alone would not: if each form draws ten others, the work grows tenfold with each level.
  if (Output) {
    if (Output->NestedRuns >= TPDFOutput::MaxNestedRuns) return;
    ++Output->NestedRuns;
  }
  TPDFDictionary& D = *Form->Dictionary;
  THtMatrixData T = Placement ? *Placement : State->CTM;
  double V[6];
  if (!Placement && ReadSix(D.GetValue(u"Matrix"), V)) {
    THtMatrixData M;
    M.Init(float(V[0]), float(V[1]), float(V[2]), float(V[3]), float(V[4]), float(V[5]));
    M.UpdateFlags();
    T.Multiply(M);
    T.UpdateFlags();
    if (!MatrixUsable(T)) return;
  }
  auto* R = dynamic_cast<TPDFDictionary*>(D.GetValue(u"Resources"));
  // A form without its own resources finds names in those of the content that draws it.
  if (!R) R = Resources;
  const TBytes& Data = Form->GetData();
  if (Data.empty()) return;
  TPDFProcessor Nested(Data, Page, R, Output);
  // Depth, Parent and FormStream must be set before Run, since DrawForm in the nested processor
  // reads them for its depth check and for its search for a form already being drawn.
  Nested.Depth = Depth + 1;
  Nested.Parent = this;
  Nested.FormStream = Form;
  Nested.State->Assign(*State);
  Nested.InTilingPattern = InTilingPattern;
  // Taken before the box is clipped, so that Close below also ends the box's clip.
  const int32_t ClipDepth = Output ? Output->ClipDepth : 0;
  // The form's box clips what it draws.
  auto* Box = dynamic_cast<TPDFArray*>(D.GetValue(u"BBox"));
  if (Display && Output && Box && Box->Count() >= 4) {
    double B[4];
    // Corners may come in either order: a box of [100 50 0 0] gives a rectangle at 0, 0 that is
    // 100 wide and 50 high.
    for (int32_t i = 0; i < 4; ++i) B[i] = ClampToPage(Box->Items(i) ? Box->Items(i)->GetAsNumber() : 0);
    // DoClip maps the path through the state's CTM, so the CTM has to be set here, ahead of Run.
    // The path is cleared afterwards because DoClip leaves it in place, and the form's first path
    // would otherwise include the box.
    Nested.State->CTM = T;
    Nested.Path->AddRectangle(float(std::min(B[0], B[2])), float(std::min(B[1], B[3])), float(std::fabs(B[2] - B[0])),
                              float(std::fabs(B[3] - B[1])));
    Nested.DoClip(PDFCommandCode(u"W"));
    Nested.Path->Clear();
  }
  // Closing the clips in a destructor brings the output back to the caller's clip depth even when
  // Run throws.
  struct TCloseClips {
    TPDFProcessor& P;
    int32_t Depth;
    ~TCloseClips() { P.CloseClips(Depth); }
  } Close{*this, ClipDepth};
  Nested.Run(T);
  if (!Display) Nested.FlushPlainText();
}

// Copies the entries of the named ExtGState dictionary into the current state. Entries that are
// absent leave their value as it was, and an unknown name changes nothing.
void TPDFProcessor::DoGraphicsState(uint32_t) {
  if (!Resources || OperandCount() < 1 || Tokenizer->Token(-1).Kind != pttName) return;
  auto* States = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"ExtGState"));
  auto* G = States ? dynamic_cast<TPDFDictionary*>(States->GetValue(Tokenizer->Token(-1).Text)) : nullptr;
  if (!G) return;
  TPDFState& S = *State;
  if (TPDFObject* BM = G->GetValue(u"BM")) {
    // Of a list of modes the first is the one meant; the others are fallbacks of older readers.
    auto* A = dynamic_cast<TPDFArray*>(BM);
    TPDFObject* First = A ? A->Items(0) : BM;
    if (First) S.BlendMode = First->GetAsText();
  }
  if (G->HasKey(u"op")) S.Overprint = G->GetString(u"op") == u"true";
  if (G->HasKey(u"OPM")) S.OverprintMode = G->GetInteger(u"OPM", 0);
  // Writes Out only when the entry is a finite number, which is why one v can serve all the
  // entries below.
  auto Number = [G](const char16_t* Key, double& Out) {
    auto* N = dynamic_cast<TPDFNumberObject*>(G->GetValue(Key));
    if (!N || !std::isfinite(N->GetAsNumber())) return false;
    Out = N->GetAsNumber();
    return true;
  };
  double v;
  if (Number(u"ca", v)) {
    // The comparison needs the old alpha, so it comes before the assignment.
    if (S.FillAlpha != v) StyleChanged = true;
    S.FillAlpha = std::clamp(v, 0.0, 1.0);
  }
  if (Number(u"CA", v)) S.StrokeAlpha = std::clamp(v, 0.0, 1.0);
  if (Number(u"LW", v)) S.LineWidth = std::clamp(v, 0.0, MaxPageNumber);
  if (Number(u"LC", v)) {
    const int32_t c = int32_t(v);
    // Code 0 and unknown codes give the flat cap; the join below falls back to the miter in the
    // same way.
    S.LineCap = c == 1 ? lcRound : c == 2 ? lcSquare : lcFlat;
  }
  if (Number(u"LJ", v)) {
    const int32_t j = int32_t(v);
    S.LineJoin = j == 1 ? ljRound : j == 2 ? ljBevel : ljMiter;
  }
  // A limit below 1 is ignored, not raised to 1.
  if (Number(u"ML", v) && v >= 1) S.MiterLimit = float(std::min(v, MaxPageNumber));
  // D: [[dashes] phase]
  if (auto* DA = dynamic_cast<TPDFArray*>(G->GetValue(u"D")); DA && DA->Count() >= 2)
    if (auto* Dashes = dynamic_cast<TPDFArray*>(DA->Items(0))) {
      // One negative length rejects the whole entry and the earlier dashes stay, while lengths
      // that are all zero mean a solid line. So [0 0] ends up solid, and [-1 2] changes nothing.
      TSingleArray L;
      bool Valid = true, Any = false;
      for (int32_t i = 0; i < Dashes->Count() && i < 1024; ++i) {
        const double d = ClampToPage(Dashes->Items(i) ? Dashes->Items(i)->GetAsNumber() : 0);
        if (d < 0) Valid = false;
        Any = Any || d > 0;
        L.push_back(float(d));
      }
      if (Valid) {
        if (!Any) L.clear();
        const size_t n = L.size();
        // DashStyle is a rough label taken from the first two lengths: [3] and [3 3] give hpsDash,
        // [3 1] gives hpsDashDot. The exact lengths are kept in DashArray. L is moved from on the
        // next line, so the label must be chosen first.
        S.DashStyle = n == 0 ? hpsSolid : n == 1 ? hpsDash : (L[0] != L[1] ? hpsDashDot : hpsDash);
        S.DashArray = std::move(L);
        S.DashPhase = float(ClampToPage(DA->Items(1) ? DA->Items(1)->GetAsNumber() : 0));
      }
    }
  // Font: [font size]
  if (auto* FA = dynamic_cast<TPDFArray*>(G->GetValue(u"Font")); FA && FA->Count() >= 2 && Document)
    if (auto* FD = dynamic_cast<TPDFDictionary*>(FA->Items(0))) {
      // A cached font is used only if it was built from this very dictionary; otherwise the font
      // is loaded. When loading fails the current font stays but the new size still applies.
      // Running out of memory is passed on to the caller.
      TPDFFont* F = FD->ObjectNumber > 0 ? CachedFont(*Document, FD->ObjectNumber) : nullptr;
      if (!F || F->FontDict != FD) {
        try {
          F = LoadPDFFont(*Document, FD);
        } catch (const rtl::EOutOfMemory&) {
          throw;
        } catch (const rtl::Exception&) {
          F = S.Font;
        }
      }
      const double Size = ClampToPage(FA->Items(1) ? FA->Items(1)->GetAsNumber() : 0);
      if (F != S.Font || Size != S.FontSize) StyleChanged = true;
      S.Font = F;
      S.FontSize = Size;
      // This font came from a dictionary and not by a resource name, so the name remembered last
      // no longer describes it.
      LastFontName.clear();
    }
  // A dictionary without SMask leaves the soft mask as it was; /None removes it.
  if (TPDFObject* M = G->GetValue(u"SMask")) {
    // Case is levelled so that /None and /none both remove the mask. Anything else is stored as it
    // is, without being interpreted here.
    String Name = dynamic_cast<TPDFNameObject*>(M) ? M->GetAsText() : String();
    for (Char& c : Name)
      if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    S.SoftMask = Name == u"none" ? nullptr : M;
  }
}

// ---- shadings and patterns ----

void TPDFProcessor::ShadeFill(TPDFObject* Shading, THtCustomPath& Area, const THtMatrixData& ToPixels) {
  if (!Output || Area.Empty()) return;
  // The number is drawn first because it is used twice: inside the gradient's definition and in
  // the url that refers to it.
  const int32_t Id = Output->NextId();
  const TPDFShadingPaint P = ShadingPaint(Document, Shading, ToPixels, Id);
  String Opacity;
  if (State->FillAlpha < 1) {
    TFastString S(16);
    S.Add(std::max(0.0, State->FillAlpha), 3, true);
    Opacity = u" fill-opacity=\"" + S.AsString() + u"\"";
  }
  String Opening;
  if (!P.Definition.empty()) {
    Output->Definitions += P.Definition;
    Opening = u"<path" + BlendText() + u" fill=\"url(#grad" + rtl::UTF8ToUTF16(std::to_string(Id)) + u")\"";
  } else if (P.Color != 0) {
    Opening = u"<path" + BlendText() + u" fill=\"" + ColorToHTML(P.Color) + u"\"";
  } else {
    // Neither a definition nor a colour means that the shading could not be worked out, and
    // nothing is drawn.
    return;
  }
  // Area is already in page pixels, so no matrix goes with it.
  Output->AddPath(Opening + Opacity + u" d=\"", Area, nullptr);
}

void TPDFProcessor::DoShade(uint32_t) {
  if (!Display || !Output || !Resources || OperandCount() < 1 || Tokenizer->Token(-1).Kind != pttName) return;
  auto* Shadings = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"Shading"));
  TPDFObject* S = Shadings ? Shadings->GetValue(Tokenizer->Token(-1).Text) : nullptr;
  if (!S) return;
  // The shading paints the current clip: the clip group already cuts it to the clipping path,
  // so its box (the whole page without a clip) is the area to fill.
  THtCustomPath Area(false);
  if (State->HasClipBox()) {
    const TRectF& B = State->ClipBox;
    Area.AddRectangle(B.Left, B.Top, B.Right - B.Left, B.Bottom - B.Top);
  } else if (Page) {
    Area.AddRectangle(0, 0, Page->Width, Page->Height);
  }
  // The shading's coordinates are in current user space, hence the CTM; PatternFill passes the
  // pattern's matrix instead. With neither a clip box nor a page, Area is empty and ShadeFill
  // returns at once.
  ShadeFill(S, Area, State->CTM);
}

// Fills the current path with the state's pattern. The tiling branch empties Path and the shading
// branch does not, so callers must clear it themselves and keep a copy if they still need the
// outline.
void TPDFProcessor::PatternFill(bool EvenOdd) {
  TPDFObject* Pat = State->Pattern;
  if (!Pat || !Output || Path->Empty()) return;
  auto* PS = dynamic_cast<TPDFStreamObject*>(Pat);
  TPDFDictionary* D = PS ? PS->Dictionary.get() : dynamic_cast<TPDFDictionary*>(Pat);
  if (!D) return;
  // Pattern space maps to the space the content started in (the page's, or the form's).
  THtMatrixData Base = FStartMatrix;
  double V[6];
  if (ReadSix(D->GetValue(u"Matrix"), V)) {
    THtMatrixData M;
    M.Init(float(V[0]), float(V[1]), float(V[2]), float(V[3]), float(V[4]), float(V[5]));
    M.UpdateFlags();
    Base.Multiply(M);
    Base.UpdateFlags();
    if (!MatrixUsable(Base)) return;
  }
  // Whatever is not a stream of PatternType 1 is taken as a shading pattern, and draws nothing if
  // it has no Shading entry.
  if (!PS || D->GetInteger(u"PatternType", 0) != 1) {
    if (TPDFObject* Sh = D->GetValue(u"Shading")) {
      THtCustomPath Area(false);
      // Works on a copy, so that the path stays in user space for the caller.
      Area.AddPath(Path.get());
      Area.Transform(State->CTM);
      ClampPathPoints(Area);
      if (EvenOdd) {
        // The even-odd rule of the path goes with its fill.
        const int32_t Before = Output->ClipDepth;
        Output->SetClip(Area, true);
        ShadeFill(Sh, Area, Base);
        CloseClips(Before);
      } else {
        ShadeFill(Sh, Area, Base);
      }
    }
    return;
  }
  // A tiling pattern: its cell repeated by XStep and YStep over the path's box, clipped to it.
  std::vector<double> Box;
  if (auto* B = dynamic_cast<TPDFArray*>(D->GetValue(u"BBox")))
    for (int32_t i = 0; i < 4 && i < B->Count(); ++i) Box.push_back(ClampToPage(B->Items(i) ? B->Items(i)->GetAsNumber() : 0));
  if (Box.size() < 4) return;
  // A missing step defaults to the cell's own size. The sign is dropped because the cells are laid
  // out in both directions anyway; zero is refused as it is a divisor below.
  double XStep = ClampToPage(D->GetFloat(u"XStep", Box[2] - Box[0]));
  double YStep = ClampToPage(D->GetFloat(u"YStep", Box[3] - Box[1]));
  if (XStep == 0 || YStep == 0) return;
  XStep = std::fabs(XStep);
  YStep = std::fabs(YStep);
  TRectF R;
  Path->GetBounds(R, &State->CTM);
  THtMatrixData Inv = Base;
  if (!Inv.Inverse()) return;
  // The path's box in pattern space.
  double Lo[2] = {1e30, 1e30}, Hi[2] = {-1e30, -1e30};
  // Under rotation or skew any corner can become the extreme one, so all four are mapped back.
  for (const TPointF& C : {TPointF(R.Left, R.Top), TPointF(R.Right, R.Top), TPointF(R.Left, R.Bottom), TPointF(R.Right, R.Bottom)}) {
    const TPointF Q = Inv.TransformPoint(C);
    Lo[0] = std::min(Lo[0], double(Q.X)), Hi[0] = std::max(Hi[0], double(Q.X));
    Lo[1] = std::min(Lo[1], double(Q.Y)), Hi[1] = std::max(Hi[1], double(Q.Y));
  }
  const double CellLo[2] = {std::min(Box[0], Box[2]), std::min(Box[1], Box[3])};
  const double CellHi[2] = {std::max(Box[0], Box[2]), std::max(Box[1], Box[3])};
  // The cells whose box overlaps the path's: Lo < cell high and cell low < Hi.
  constexpr double Eps = 1e-6;
  // With a cell from 0 to 10, a step of 10 and a path from 12 to 35, I0 is floor(0.2) + 1 = 1 and
  // I1 is ceil(3.5) - 1 = 3. Eps keeps rounding errors from adding cells that merely touch the
  // path's box.
  const double I0 = std::floor((Lo[0] - CellHi[0]) / XStep + Eps) + 1, I1 = std::ceil((Hi[0] - CellLo[0]) / XStep - Eps) - 1;
  const double J0 = std::floor((Lo[1] - CellHi[1]) / YStep + Eps) + 1, J1 = std::ceil((Hi[1] - CellLo[1]) / YStep - Eps) - 1;
  if (!std::isfinite(I0) || !std::isfinite(I1) || !std::isfinite(J0) || !std::isfinite(J1)) return;
  // The range is empty when the path lies in a gap between cells: a cell from 0 to 2, a step of 10
  // and a path from 4 to 6 give I0 = 1 and I1 = 0.
  if (!(I1 >= I0) || !(J1 >= J0)) return;
  // Clip to the path for the cells; without room for one more saved state nothing is drawn.
  if (StateStack->Count() >= MaxSavedStates) return;
  DoSave(PDFCommandCode(u"q"));
  DoClip(EvenOdd ? PDFCommandCode(u"W*") : PDFCommandCode(u"W"));
  Path->Clear();
  // The cells inherit this state. If it still named the pattern, a fill inside the cell would
  // start the pattern again.
  State->Pattern = nullptr;
  State->FillSpaceKind = pcsDeviceGray;
  State->FillSpace = nullptr;
  // An uncoloured pattern's cell is painted in the colour given with the pattern.
  if (D->GetInteger(u"PaintType", 1) == 2) State->FillColor = State->StrokeColor = State->PatternColor;
  int32_t Drawn = 0;
  // Indices stay in double since the range may not fit an integer. Drawn limits both loops
  // together.
  for (double j = J0; j <= J1 && Drawn < MaxPatternCells; ++j)
    for (double i = I0; i <= I1 && Drawn < MaxPatternCells; ++i, ++Drawn) {
      THtMatrixData Cell = Base;
      THtMatrixData Shift;
      Shift.Init(1, 0, 0, 1, float(i * XStep), float(j * YStep));
      Shift.UpdateFlags();
      // The shift is applied in pattern space, before Base, so the rows and columns follow the
      // pattern's own rotation and scale.
      Cell.Multiply(Shift);
      Cell.UpdateFlags();
      DrawForm(PS, &Cell);
    }
  DoRestore(PDFCommandCode(u"Q"));
}

}  // namespace qv
