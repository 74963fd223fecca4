/*
 * Runs a content stream against a graphics state. Run lets tokens gather in the tokenizer's
 * history until an operator comes, finds its code in the shared table and calls the handler, which
 * reads its operands backwards from the operator. Saves and restores swap whole state objects and
 * bring the output's clip groups back to the matching depth. Colour operators work in two steps: a
 * space is recorded in the state, then the operands are turned into a colour through conversion
 * objects cached in the processor. In text-only mode Run hands over to TextLoop and the table is
 * not used.
 */
#include "formats/pdf/pdf_processor.h"

#include <algorithm>
#include <cmath>

#include "formats/pdf/pdf_document.h"
#include "formats/pdf/pdf_fonts.h"
#include "formats/pdf/pdf_output.h"

namespace qv {

namespace {

// A component 0..1 as a byte, rounded.
uint32_t ComponentByte(double v) {
  // Written as a negation so that NaN gives 0 too. Inside the range 0.5 becomes 127.5 and rounds
  // to 128.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint32_t(std::lround(v * 255));
}

bool MatrixFinite(const THtMatrixData& M) {
  // The bound lies well below the float maximum of about 3.4e38, so a matrix is refused before its
  // values reach infinity.
  for (float v : M.Data)
    if (!std::isfinite(v) || std::fabs(v) > 1.0e30f) return false;
  return true;
}

}  // namespace

// ---- the graphics state ----

TPDFState::TPDFState(TPDFDocument* ADocument) : Document(ADocument) {}

void TPDFState::Assign(const TPDFState& Source) {
  // Assigning a state to itself changes nothing, so the line matrix is not reset in that case.
  if (&Source == this) return;
  TPDFDocument* Keep = Document;
  *this = Source;
  Document = Keep;
  LineMatrix = THtMatrixData::Identity();
}

bool TPDFState::HasClipBox(float* AWidth) const {
  const float W = ClipBox.Right - ClipBox.Left;
  // The width is written even when the answer is false. A NaN width also answers false.
  if (AWidth) *AWidth = W;
  return W > 1;
}

std::unique_ptr<TPDFState> TPDFStateStack::Pop() {
  // The result is never null, so DoRestore can use it without a test.
  if (Items.empty()) return std::make_unique<TPDFState>(Document);
  std::unique_ptr<TPDFState> S = std::move(Items.back());
  Items.pop_back();
  return S;
}

// ---- the operator table ----

uint32_t PDFCommandCode(StringView Name) {
  uint32_t Code = 0;
  // For example "re" gives 0x6572: 'r' (0x72) in the low byte, 'e' (0x65) above it. A one-letter
  // operator's code is the letter itself, which is why handlers can compare with 'G' or 'K'. Names
  // longer than four characters are cut, so "ActualText" is found under "Actu".
  for (size_t k = 0; k < Name.size() && k < 4; ++k) Code |= uint32_t(Name[k] & 0xFF) << (8 * k);
  return Code;
}

const std::unordered_map<uint32_t, TCommandRec>& PDFCommandTable() {
  // Built once and only read afterwards, so processors may run on any thread.
  static const std::unordered_map<uint32_t, TCommandRec> Table = [] {
    std::unordered_map<uint32_t, TCommandRec> T;
    T.reserve(128);
    auto Reg = [&T](StringView Name, TCommandProc Handler) {
      // emplace keeps the first entry for a code, so a later name with the same first four
      // characters would be dropped silently.
      T.emplace(PDFCommandCode(Name), TCommandRec{String(Name), Handler});
    };
    using P = TPDFProcessor;
    Reg(u"q", &P::DoSave);
    Reg(u"Q", &P::DoRestore);
    Reg(u"m", &P::DoMoveTo);
    Reg(u"l", &P::DoLineTo);
    Reg(u"c", &P::DoCurveTo);
    Reg(u"v", &P::DoCurveV);
    Reg(u"y", &P::DoCurveY);
    Reg(u"h", &P::DoClosePath);
    Reg(u"re", &P::DoRectangle);
    Reg(u"s", &P::DoStroke);
    Reg(u"S", &P::DoStroke);
    Reg(u"f", &P::DoFill);
    Reg(u"F", &P::DoFill);
    Reg(u"f*", &P::DoFill);
    Reg(u"n", &P::DoEndPath);
    Reg(u"sh", &P::DoShade);
    Reg(u"b", &P::DoCloseFillStroke);
    Reg(u"b*", &P::DoCloseFillStroke);
    Reg(u"B", &P::DoFillStroke);
    Reg(u"B*", &P::DoFillStroke);
    Reg(u"W*", &P::DoClip);
    Reg(u"W", &P::DoClip);
    Reg(u"cm", &P::DoConcat);
    Reg(u"Tm", &P::DoTextMatrix);
    Reg(u"Tc", &P::DoCharSpacing);
    Reg(u"TL", &P::DoTextLead);
    Reg(u"Tz", &P::DoHorizScale);
    Reg(u"Tw", &P::DoWordSpacing);
    Reg(u"T*", &P::DoNextLine);
    Reg(u"Do", &P::DoXObject);
    Reg(u"Td", &P::DoTextMove);
    Reg(u"TD", &P::DoTextMoveLead);
    Reg(u"Tf", &P::DoFont);
    Reg(u"RG", &P::DoRGB);
    Reg(u"rg", &P::DoRGB);
    Reg(u"K", &P::DoCMYK);
    Reg(u"k", &P::DoCMYK);
    // Operators that share a handler are told apart by the code passed to it: G sets the stroke
    // colour, g the fill colour.
    Reg(u"G", &P::DoGray);
    Reg(u"g", &P::DoGray);
    Reg(u"SC", &P::DoStrokeColorN);
    Reg(u"sc", &P::DoFillColorN);
    Reg(u"SCN", &P::DoStrokeColorN);
    Reg(u"scn", &P::DoFillColorN);
    Reg(u"CS", &P::DoColorSpace);
    Reg(u"cs", &P::DoColorSpace);
    Reg(u"BT", &P::DoBeginText);
    Reg(u"ET", &P::DoIgnore);
    Reg(u"BI", &P::DoInlineImage);
    Reg(u"gs", &P::DoGraphicsState);
    Reg(u"Lang", &P::DoIgnore);
    Reg(u"ActualText", &P::DoIgnore);
    Reg(u"d", &P::DoDash);
    Reg(u"Tj", &P::DoShow);
    Reg(u"TJ", &P::DoShow);
    Reg(u"'", &P::DoNextLineShow);
    Reg(u"\"", &P::DoSpacingShow);
    Reg(u"w", &P::DoLineWidth);
    Reg(u"j", &P::DoLineJoin);
    Reg(u"J", &P::DoLineCap);
    Reg(u"M", &P::DoMiterLimit);
    Reg(u"i", &P::DoIgnore);
    Reg(u"Tr", &P::DoRenderMode);
    for (StringView Other : {u"MP", u"DP", u"BMC", u"BDC", u"EMC", u"BX", u"EX", u"ri", u"Ts"}) Reg(Other, &P::DoIgnore);
    Reg(u"d0", &P::DoGlyphWidth);
    Reg(u"d1", &P::DoGlyphBox);
    return T;
  }();
  return Table;
}

// ---- the processor ----

TPDFProcessor::TPDFProcessor(const TBytes& ContentData, TPDFPage* APage, TPDFDictionary* AResources,
                             TPDFOutput* AOutput)
    : Document(APage ? APage->FDocument : nullptr), Page(APage), Resources(AResources), Output(AOutput) {
  PDFCommandTable();
  Tokenizer = std::make_unique<TPDFTokenizer>(ContentData);
  StateStack = std::make_unique<TPDFStateStack>(Document);
  State = std::make_unique<TPDFState>(Document);
  Path = std::make_unique<THtCustomPath>(false);
  ClipPath = std::make_unique<THtCustomPath>(false);
  if (Document) Display = !Document->FTextOnly;
  Glyphs = std::make_unique<TPDFLine>();
}

TPDFProcessor::~TPDFProcessor() = default;

void TPDFProcessor::Run(const THtMatrixData& Matrix) {
  // Empty content returns before the CTM and the start matrix are set.
  if (Tokenizer->AtEnd || Tokenizer->DataEnd() == 0) return;
  if (Resources) Fonts = Resources->GetValue(u"Font");
  State->CTM = Matrix;
  FStartMatrix = Matrix;
  // Plain text comes from the text operators alone; the graphics are not run for it.
  if (Document && Document->FTextOnly) {
    TextLoop();
    return;
  }
  const auto& Table = PDFCommandTable();
  TPDFTokenizer& Tk = *Tokenizer;
  // Operands are counted from the start of the history, so it must be empty before the first
  // operator and after each one.
  Tk.ClearHistory();
  while (Tk.NextToken()) {
    const TPDFToken& T = Tk.Current();
    if (T.Kind == pttCommand) {
      auto It = Table.find(T.Code);
      // Unknown operators are skipped with their operands.
      if (It != Table.end()) (this->*(It->second.Handler))(T.Code);
      // Cleared after unknown operators as well, so a long array begun before one operator cannot
      // carry over into the next.
      FPendingShow = false;
      Tk.ClearHistory();
    } else if (Tk.TokenCount() > MaxOperands) {
      // The strings gathered so far must be taken before the history is cleared, or a very long TJ
      // array would lose its beginning.
      TakePendingShow();
      Tk.ClearHistory();
    }
  }
}

// Reads Token(-N) to Token(-1), so surplus operands in front are ignored. On false, V may already
// be partly filled and must not be used.
bool TPDFProcessor::Numbers(int32_t N, double* V) const {
  if (OperandCount() < N) return false;
  for (int32_t i = 0; i < N; ++i) {
    const TPDFToken& T = Tokenizer->Token(i - N);
    if (T.Kind != pttNumber) return false;
    V[i] = ClampToPage(T.Value);
  }
  return true;
}

// Counts backwards from the operator, then copies in reading order: with three numbers V[0] comes
// from Token(-3). A name as the last operand stops the count at once and gives 0.
int32_t TPDFProcessor::TrailingNumbers(double* V, int32_t Max) const {
  int32_t n = 0;
  const int32_t Count = OperandCount();
  while (n < Count && n < Max && Tokenizer->Token(-1 - n).Kind == pttNumber) ++n;
  for (int32_t i = 0; i < n; ++i) V[i] = ClampToPage(Tokenizer->Token(i - n).Value);
  return n;
}

void TPDFProcessor::DoIgnore(uint32_t) {}

void TPDFProcessor::DoSave(uint32_t) {
  if (StateStack->Count() >= MaxSavedStates) {
    // Past the bound a save is counted only, so that its restore pairs with it.
    ++FSkippedSaves;
    return;
  }
  auto Next = std::make_unique<TPDFState>(Document);
  Next->Assign(*State);
  // The depth is stored in the state being saved, not in the copy that becomes current. With two
  // clip groups open at q and four at Q, DoRestore finds 2 here and closes the other two.
  State->GroupDepth = Output ? Output->ClipDepth : 0;
  StateStack->Push(std::move(State));
  State = std::move(Next);
}

void TPDFProcessor::DoRestore(uint32_t) {
  // Saves past the bound are the innermost ones, so their restores come first and must not pop a
  // real state.
  if (FSkippedSaves > 0) {
    --FSkippedSaves;
    return;
  }
  std::unique_ptr<TPDFState> Old = std::move(State);
  // Has to be read before Pop, which lowers the count and also returns a state when the stack is
  // empty.
  const bool Saved = StateStack->Count() > 0;
  State = StateStack->Pop();
  // The defaults of a restore without a save keep the page's coordinates.
  if (!Saved) State->CTM = FStartMatrix;
  // A flag already set stays set, even if the restored values equal the old ones, because text
  // shown since the save may have used another style.
  if (StyleChanged || State->Font != Old->Font || State->FontSize != Old->FontSize ||
      State->FillColor != Old->FillColor || State->RenderMode != Old->RenderMode) {
    StyleChanged = true;
    LastFontName.clear();
  }
  CloseClips(State->GroupDepth);
}

void TPDFProcessor::CloseClips(int32_t ClipDepth) {
  if (!Output || ClipDepth >= Output->ClipDepth) return;
  // A pending clip is counted in ClipDepth but is dropped without a PopClip. Going from depth 3
  // with one pending to depth 1, clearing it leaves 2 and a single PopClip follows.
  if (!Output->PendingClip.empty()) {
    Output->PendingClip.clear();
    --Output->ClipDepth;
  }
  while (ClipDepth < Output->ClipDepth) {
    Output->PopClip();
    --Output->ClipDepth;
  }
  Output->ClipIsRect = false;
}

void TPDFProcessor::DoConcat(uint32_t) {
  double v[6];
  if (!Numbers(6, v)) return;
  THtMatrixData M;
  M.Init(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
  // The flags must match the six new values before the identity test below reads them.
  M.UpdateFlags();
  if (M.Flags == mfIdentity) return;
  THtMatrixData Next = State->CTM;
  Next.Multiply(M);
  // A product that overflows keeps the matrix it had.
  if (MatrixFinite(Next)) State->CTM = Next;
}

void TPDFProcessor::DoLineWidth(uint32_t) {
  double v;
  if (!Numbers(1, &v)) return;
  // 0 is the thinnest line the device draws; the stroke writers make it one pixel.
  State->LineWidth = std::max(0.0, v);
}

void TPDFProcessor::DoDash(uint32_t) {
  // [ d1 d2 ... ] phase
  double Phase;
  const int32_t Count = OperandCount();
  // Token(-1) is the phase and Token(-2) the closing bracket, so the lengths end at Token(-3). For
  // "[3 2] 0 d" the scan starts there, passes 2 and 3 and stops with Start at -5, the opening
  // bracket. An empty array stops at -3 and yields no lengths.
  if (Count < 3 || !Numbers(1, &Phase) || Tokenizer->Token(-2).Kind != pttArrayEnd) return;
  int32_t Start = -3;
  while (-Start <= Count && Tokenizer->Token(Start).Kind == pttNumber) --Start;
  if (-Start > Count || Tokenizer->Token(Start).Kind != pttArrayStart) return;
  // Lengths are collected apart from the state, so a pattern rejected halfway leaves the previous
  // dash in force.
  TSingleArray Dashes;
  bool Any = false;
  for (int32_t i = Start + 1; i <= -3; ++i) {
    const double d = ClampToPage(Tokenizer->Token(i).Value);
    if (d < 0) return;  // a negative length makes the whole pattern void
    Any = Any || d > 0;
    Dashes.push_back(float(d));
  }
  if (!Any) Dashes.clear();  // all zero: solid
  const size_t D = Dashes.size();
  // The style only classifies the pattern by its count and first two lengths: [3 2] is hpsDashDot,
  // [3 3] and [3] are hpsDash. The exact lengths go into DashArray.
  State->DashStyle = D == 0 ? hpsSolid : D == 1 ? hpsDash : (Dashes[0] != Dashes[1] ? hpsDashDot : hpsDash);
  State->DashArray = std::move(Dashes);
  State->DashPhase = float(Phase);
}

void TPDFProcessor::DoLineJoin(uint32_t) {
  double v;
  if (!Numbers(1, &v)) return;
  const int32_t j = int32_t(v);
  // The operand was cut to a whole number, and values other than 1 and 2 fall back to the miter
  // join.
  State->LineJoin = j == 1 ? ljRound : j == 2 ? ljBevel : ljMiter;
}

void TPDFProcessor::DoLineCap(uint32_t) {
  double v;
  if (!Numbers(1, &v)) return;
  const int32_t c = int32_t(v);
  State->LineCap = c == 1 ? lcRound : c == 2 ? lcSquare : lcFlat;
}

void TPDFProcessor::DoMiterLimit(uint32_t) {
  double v;
  if (!Numbers(1, &v)) return;
  // A limit below 1 is ignored and the previous one stays.
  if (v >= 1) State->MiterLimit = float(v);
}

// ---- colours ----

void TPDFProcessor::SetColor(bool Stroking, uint32_t C) {
  if (Stroking) {
    State->StrokeColor = C;
  } else {
    // Setting the same fill colour again does not mark the style as changed, nor does it clear a
    // mark set earlier.
    if (State->FillColor != C) StyleChanged = true;
    State->FillColor = C;
  }
}

void TPDFProcessor::DoGray(uint32_t Code) {
  double v;
  if (!Numbers(1, &v)) return;
  const uint32_t g = ComponentByte(v);
  const bool Stroking = Code == 'G';
  // Recording the device space matters beyond this colour: a later SC or sc reads its numbers in
  // it. A gray of 0.5 gives 0xFF808080.
  SetSpace(Stroking, nullptr, pcsDeviceGray);
  SetColor(Stroking, 0xFF000000u | g << 16 | g << 8 | g);
}

void TPDFProcessor::DoRGB(uint32_t Code) {
  double v[3];
  if (!Numbers(3, v)) return;
  const bool Stroking = Code == PDFCommandCode(u"RG");
  SetSpace(Stroking, nullptr, pcsDeviceRGB);
  SetColor(Stroking, 0xFF000000u | ComponentByte(v[0]) << 16 | ComponentByte(v[1]) << 8 | ComponentByte(v[2]));
}

void TPDFProcessor::DoCMYK(uint32_t Code) {
  double v[4];
  // The values only serve as a check here; OperandColor reads the operands again.
  if (!Numbers(4, v)) return;
  const bool Stroking = Code == 'K';
  // Must come before OperandColor, which picks its conversion by the space in the state and would
  // otherwise use the previous one, or take the pattern branch.
  SetSpace(Stroking, nullptr, pcsDeviceCMYK);
  SetColor(Stroking, OperandColor(Stroking));
}

void TPDFProcessor::SetSpace(bool Stroking, TPDFObject* Space, uint8_t Kind) {
  (Stroking ? State->StrokeSpace : State->FillSpace) = Space;
  (Stroking ? State->StrokeSpaceKind : State->FillSpaceKind) = Kind;
}

void TPDFProcessor::DoColorSpace(uint32_t Code) {
  const bool Stroking = Code == PDFCommandCode(u"CS");
  if (OperandCount() < 1 || Tokenizer->Token(-1).Kind != pttName) return;
  String Name = Tokenizer->Token(-1).Text;
  // Stays null for a name not found in the resources, such as a plain DeviceRGB; the kind alone
  // then selects the space.
  TPDFObject* Space = nullptr;
  if (Resources)
    if (auto* Spaces = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"ColorSpace")))
      if (TPDFObject* V = Spaces->GetValue(Name)) {
        Space = V;
        // An array space is classed by its first name, so [/Pattern /DeviceRGB] is a pattern
        // space. Families not listed below become pcsUnknown but keep their object, from which
        // SpaceOf builds the conversion.
        if (auto* A = dynamic_cast<TPDFArray*>(V)) {
          TPDFObject* First = A->Items(0);
          Name = First && dynamic_cast<TPDFNameObject*>(First) ? First->GetAsText() : String();
        } else if (dynamic_cast<TPDFNameObject*>(V)) {
          Name = V->GetAsText();
        }
      }
  const uint8_t Kind = Name == u"DeviceRGB"    ? pcsDeviceRGB
                       : Name == u"DeviceGray" ? pcsDeviceGray
                       : Name == u"DeviceCMYK" ? pcsDeviceCMYK
                       : Name == u"Pattern"    ? pcsPattern
                                               : pcsUnknown;
  SetSpace(Stroking, Space, Kind);
}

TPDFColorSpace* TPDFProcessor::SpaceOf(TPDFObject* Space, uint8_t Kind, int32_t OperandNumbers) {
  if (Space) {
    // Spaces are objects of the document: one conversion object each per page.
    auto& Slot = FSpaces[Space];
    // Kind counts only when the object is first converted; later calls get the cached conversion.
    // The processor owns it, so callers must not keep the pointer longer than the processor lives.
    if (!Slot) Slot = CreateColorSpace(Document, Space, TPDFColorSpaceType(Kind));
    return Slot.get();
  }
  // With neither object nor kind, the number of operands decides: 3 means RGB, 4 CMYK, anything
  // else gray.
  if (Kind == pcsUnknown) Kind = OperandNumbers == 3 ? pcsDeviceRGB : OperandNumbers == 4 ? pcsDeviceCMYK : pcsDeviceGray;
  // Kind indexes the array directly and must stay below its five slots.
  auto& Slot = FDeviceSpaces[Kind];
  if (!Slot) Slot = CreateColorSpace(Document, nullptr, TPDFColorSpaceType(Kind));
  return Slot.get();
}

uint32_t TPDFProcessor::OperandColor(bool Stroking) {
  double V[TPDFColorSpace::MaxComponents];
  const int32_t n = TrailingNumbers(V, TPDFColorSpace::MaxComponents);
  if (!Stroking && State->FillSpaceKind == pcsPattern) {
    // A pattern name selects the pattern; the colour of the fill then comes from it.
    const TPDFToken* Last = OperandCount() >= 1 ? &Tokenizer->Token(-1) : nullptr;
    TPDFObject* Pattern = nullptr;
    if (Last && Last->Kind == pttName && Resources)
      if (auto* Patterns = dynamic_cast<TPDFDictionary*>(Resources->GetValue(u"Pattern")))
        Pattern = Patterns->GetValue(Last->Text);
    // An unknown pattern gives opaque white and leaves the state's previous pattern in place.
    if (!Pattern) return 0xFFFFFFFFu;
    State->Pattern = Pattern;
    // An uncoloured pattern takes its colour from the numbers in the space under the pattern.
    State->PatternColor = 0xFF000000u;
    // The numbers stand before the name, so the scan starts at Token(-2). For "0.2 0.4 0.6 /P1
    // scn" k becomes 3 and U[0] is read from Token(-4), which is 0.2.
    double U[TPDFColorSpace::MaxComponents];
    int32_t k = 0;
    while (k + 1 < OperandCount() && k < TPDFColorSpace::MaxComponents && Tokenizer->Token(-2 - k).Kind == pttNumber) ++k;
    for (int32_t i = 0; i < k; ++i) U[i] = ClampToPage(Tokenizer->Token(i - k - 1).Value);
    // The second item of the space array is the space those numbers belong to. A conversion result
    // of 0 counts as no colour and keeps the opaque black set above.
    if (auto* A = dynamic_cast<TPDFArray*>(State->FillSpace); A && A->Count() > 1 && k > 0)
      if (const uint32_t C = SpaceOf(A->Items(1), pcsUnknown, k)->ColorFromNumbers(U, k)) State->PatternColor = C;
  }
  TPDFObject* Space = Stroking ? State->StrokeSpace : State->FillSpace;
  const uint8_t Kind = Stroking ? State->StrokeSpaceKind : State->FillSpaceKind;
  TPDFColorSpace* S = SpaceOf(Space, Kind, n);
  // A pattern space has no colour of its own to compute from the numbers, so they are not passed
  // on.
  if (dynamic_cast<TPDFPatternColorSpace*>(S)) return S->ConvertColor(0);
  const uint32_t C = S->ColorFromNumbers(V, n);
  // A result of 0 with too few operands means the colour could not be formed: a stroke becomes
  // fully transparent, a fill opaque white. With enough operands 0 is returned as it is.
  if (C == 0 && n < S->InComponentCount()) return Stroking ? 0 : 0xFFFFFFFFu;
  return C;
}

void TPDFProcessor::DoStrokeColorN(uint32_t) { SetColor(true, OperandColor(true)); }

// For a pattern space OperandColor also stores the pattern and its colour in the state, so this
// call changes more than the fill colour.
void TPDFProcessor::DoFillColorN(uint32_t) { SetColor(false, OperandColor(false)); }

}  // namespace qv
