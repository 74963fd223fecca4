// The operators of the interpreter that bring in other content or change how painting blends:
// form XObjects run in nested processors, and graphics-state parameter dictionaries.
#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_output.h"
#include "formats/pdf/pdf_processor.h"
#include "rtl/exceptions.h"

namespace qv {

namespace {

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

bool MatrixUsable(const THtMatrixData& M) {
  for (float v : M.Data)
    if (!std::isfinite(v) || std::fabs(v) > 1.0e30f) return false;
  return true;
}

}  // namespace

void TPDFProcessor::DrawForm(TPDFStreamObject* Form) {
  if (!Form || !Form->Dictionary || Depth >= MaxDepth) return;
  // A form that is already being drawn further out would draw itself without end.
  for (TPDFProcessor* P = this; P; P = P->Parent)
    if (P->FormStream == Form) return;
  if (Output) {
    if (Output->NestedRuns >= TPDFOutput::MaxNestedRuns) return;
    ++Output->NestedRuns;
  }
  TPDFDictionary& D = *Form->Dictionary;
  THtMatrixData T = State->CTM;
  double V[6];
  if (ReadSix(D.GetValue(u"Matrix"), V)) {
    THtMatrixData M;
    M.Init(float(V[0]), float(V[1]), float(V[2]), float(V[3]), float(V[4]), float(V[5]));
    M.UpdateFlags();
    T.Multiply(M);
    T.UpdateFlags();
    if (!MatrixUsable(T)) return;
  }
  auto* R = dynamic_cast<TPDFDictionary*>(D.GetValue(u"Resources"));
  if (!R) R = Resources;
  const TBytes& Data = Form->GetData();
  if (Data.empty()) return;
  TPDFProcessor Nested(Data, Page, R, Output);
  Nested.Depth = Depth + 1;
  Nested.Parent = this;
  Nested.FormStream = Form;
  Nested.State->Assign(*State);
  Nested.InTilingPattern = InTilingPattern;
  const int32_t ClipDepth = Output ? Output->ClipDepth : 0;
  // The form's box clips what it draws.
  auto* Box = dynamic_cast<TPDFArray*>(D.GetValue(u"BBox"));
  if (Display && Output && Box && Box->Count() >= 4) {
    double B[4];
    for (int32_t i = 0; i < 4; ++i) B[i] = ClampToPage(Box->Items(i) ? Box->Items(i)->GetAsNumber() : 0);
    Nested.State->CTM = T;
    Nested.Path->AddRectangle(float(std::min(B[0], B[2])), float(std::min(B[1], B[3])), float(std::fabs(B[2] - B[0])),
                              float(std::fabs(B[3] - B[1])));
    Nested.DoClip(PDFCommandCode(u"W"));
    Nested.Path->Clear();
  }
  struct TCloseClips {
    TPDFProcessor& P;
    int32_t Depth;
    ~TCloseClips() { P.CloseClips(Depth); }
  } Close{*this, ClipDepth};
  Nested.Run(T);
  if (!Display) Nested.FlushPlainText();
}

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
  auto Number = [G](const char16_t* Key, double& Out) {
    auto* N = dynamic_cast<TPDFNumberObject*>(G->GetValue(Key));
    if (!N || !std::isfinite(N->GetAsNumber())) return false;
    Out = N->GetAsNumber();
    return true;
  };
  double v;
  if (Number(u"ca", v)) {
    if (S.FillAlpha != v) StyleChanged = true;
    S.FillAlpha = std::clamp(v, 0.0, 1.0);
  }
  if (Number(u"CA", v)) S.StrokeAlpha = std::clamp(v, 0.0, 1.0);
  if (Number(u"LW", v)) S.LineWidth = std::clamp(v, 0.0, MaxPageNumber);
  if (Number(u"LC", v)) {
    const int32_t c = int32_t(v);
    S.LineCap = c == 1 ? lcRound : c == 2 ? lcSquare : lcFlat;
  }
  if (Number(u"LJ", v)) {
    const int32_t j = int32_t(v);
    S.LineJoin = j == 1 ? ljRound : j == 2 ? ljBevel : ljMiter;
  }
  if (Number(u"ML", v) && v >= 1) S.MiterLimit = float(std::min(v, MaxPageNumber));
  // D: [[dashes] phase]
  if (auto* DA = dynamic_cast<TPDFArray*>(G->GetValue(u"D")); DA && DA->Count() >= 2)
    if (auto* Dashes = dynamic_cast<TPDFArray*>(DA->Items(0))) {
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
        S.DashStyle = n == 0 ? hpsSolid : n == 1 ? hpsDash : (L[0] != L[1] ? hpsDashDot : hpsDash);
        S.DashArray = std::move(L);
        S.DashPhase = float(ClampToPage(DA->Items(1) ? DA->Items(1)->GetAsNumber() : 0));
      }
    }
  // Font: [font size]
  if (auto* FA = dynamic_cast<TPDFArray*>(G->GetValue(u"Font")); FA && FA->Count() >= 2 && Document)
    if (auto* FD = dynamic_cast<TPDFDictionary*>(FA->Items(0))) {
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
      LastFontName.clear();
    }
  // A dictionary without SMask leaves the soft mask as it was; /None removes it.
  if (TPDFObject* M = G->GetValue(u"SMask")) {
    String Name = dynamic_cast<TPDFNameObject*>(M) ? M->GetAsText() : String();
    for (Char& c : Name)
      if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    S.SoftMask = Name == u"none" ? nullptr : M;
  }
}

}  // namespace qv
