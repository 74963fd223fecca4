// The content-stream interpreter: a page's content runs operator by operator through one
// process-wide operator table, reading each operator's operands in place in the tokenizer's
// history and changing the graphics state, the current path or the page output. Nothing is
// painted here: drawing operators append records to a TPDFOutput.
//
// A bad stream never ends the page: unknown operators and operators whose operands are missing
// or of the wrong kind are skipped, numbers are clamped to finite values before they reach a
// matrix or a path, and the state stack holds at most MaxSavedStates saves.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/drawing_tools.h"
#include "canvas/matrix.h"
#include "canvas/path.h"
#include "formats/pdf/pdf_colorspace.h"
#include "formats/pdf/pdf_objects.h"
#include "formats/pdf/pdf_tokenizer.h"

namespace qv {

class TPDFDocument;
class TPDFPage;
class TPDFOutput;
class TPDFFont;
struct TPDFLine;

class TPDFState {
 public:
  explicit TPDFState(TPDFDocument* ADocument);
  // Copies every field but the document, and leaves the line matrix the identity.
  void Assign(const TPDFState& Source);
  // Whether the clip box is wider than one pixel; its width in AWidth.
  bool HasClipBox(float* AWidth = nullptr) const;

  THtMatrixData CTM = THtMatrixData::Identity();
  THtCustomMatrix TextMatrix;
  THtCustomMatrix ClipMatrix;
  THtMatrixData LineMatrix = THtMatrixData::Identity();
  TRectF ClipBox;
  uint32_t StrokeColor = 0xFF000000u;
  uint32_t FillColor = 0xFF000000u;
  double FontSize = 0;
  double LineWidth = 1.0;
  THtPenStyle DashStyle = hpsSolid;
  double TextLead = 0;
  double CharSpacing = 0;
  double HorizScale = 1.0;
  double WordSpacing = 0;
  double FillAlpha = 1.0;
  double StrokeAlpha = 1.0;
  uint8_t StrokeSpaceKind = pcsUnknown;
  uint8_t FillSpaceKind = pcsUnknown;
  TPDFObject* StrokeSpace = nullptr;
  TPDFObject* FillSpace = nullptr;
  String BlendMode;
  bool Overprint = false;
  int32_t OverprintMode = 0;
  TPDFObject* Pattern = nullptr;
  // The colour an uncoloured pattern's cell is painted in: the numbers given with its name.
  uint32_t PatternColor = 0xFF000000u;
  TPDFObject* SoftMask = nullptr;
  TPDFFont* Font = nullptr;
  int32_t RenderMode = 0;
  TSingleArray DashArray;
  float DashPhase = 0;
  THtLineJoin LineJoin = ljMiter;
  THtLineCap LineCap = lcFlat;
  float MiterLimit = 10;
  int32_t GroupDepth = 0;
  TPDFDocument* Document;
};

class TPDFStateStack {
 public:
  explicit TPDFStateStack(TPDFDocument* ADocument) : Document(ADocument) {}
  void Push(std::unique_ptr<TPDFState> State) { Items.push_back(std::move(State)); }
  // The last state saved, or a state with the defaults when none is left.
  std::unique_ptr<TPDFState> Pop();
  int32_t Count() const { return int32_t(Items.size()); }

  std::vector<std::unique_ptr<TPDFState>> Items;
  TPDFDocument* Document;
};

class TPDFProcessor;
using TCommandProc = void (TPDFProcessor::*)(uint32_t Code);

struct TCommandRec {
  String Name;
  TCommandProc Handler = nullptr;
};

// The operator table, built once: key = the operator's first up to four bytes, the first in
// the low byte (the code the tokenizer gives keywords).
const std::unordered_map<uint32_t, TCommandRec>& PDFCommandTable();
uint32_t PDFCommandCode(StringView Name);

class TPDFProcessor {
 public:
  TPDFProcessor(const TBytes& ContentData, TPDFPage* APage, TPDFDictionary* AResources, TPDFOutput* AOutput);
  ~TPDFProcessor();
  TPDFProcessor(const TPDFProcessor&) = delete;
  TPDFProcessor& operator=(const TPDFProcessor&) = delete;

  // Runs the whole stream with the CTM starting as Matrix.
  void Run(const THtMatrixData& Matrix);

  // Handlers (the code is the operator's).
  void DoSave(uint32_t Code);
  void DoRestore(uint32_t Code);
  void DoConcat(uint32_t Code);
  void DoLineWidth(uint32_t Code);
  void DoDash(uint32_t Code);
  void DoLineJoin(uint32_t Code);
  void DoLineCap(uint32_t Code);
  void DoMiterLimit(uint32_t Code);
  void DoGray(uint32_t Code);
  void DoRGB(uint32_t Code);
  void DoCMYK(uint32_t Code);
  void DoColorSpace(uint32_t Code);
  void DoStrokeColorN(uint32_t Code);
  void DoFillColorN(uint32_t Code);
  void DoIgnore(uint32_t Code);
  // Pictures and forms (pdf_processor_images.cpp): Do, BI.
  void DoXObject(uint32_t Code);
  void DoInlineImage(uint32_t Code);
  // Forms, patterns, shadings and graphics states (pdf_processor_graphics.cpp).
  // Runs a form XObject in a nested processor that shares the output, clipped to its box; with
  // Placement that matrix replaces the CTM and the form's own Matrix (the cells of a pattern).
  void DrawForm(TPDFStreamObject* Form, const THtMatrixData* Placement = nullptr);
  void DoGraphicsState(uint32_t Code);
  void DoShade(uint32_t Code);
  // Paints a shading over Area (in page pixels); the shading's space maps to pixels by ToPixels.
  void ShadeFill(TPDFObject* Shading, THtCustomPath& Area, const THtMatrixData& ToPixels);
  // The fill of the current path with the current pattern: a shading, or the tiling cell repeated
  // over the path and clipped to it.
  void PatternFill(bool EvenOdd);
  // A pattern fill followed by the stroke of the same path (B, B*, b, b*).
  void PatternFillStroke(bool EvenOdd, bool Close);
  // Most cells one tiling fill draws.
  static constexpr int32_t MaxPatternCells = 1024;
  // Paths (pdf_processor_paths.cpp).
  void DoMoveTo(uint32_t Code);
  void DoLineTo(uint32_t Code);
  void DoCurveTo(uint32_t Code);
  void DoCurveV(uint32_t Code);
  void DoCurveY(uint32_t Code);
  void DoClosePath(uint32_t Code);
  void DoRectangle(uint32_t Code);
  void DoStroke(uint32_t Code);
  void DoFill(uint32_t Code);
  void DoFillStroke(uint32_t Code);
  void DoCloseFillStroke(uint32_t Code);
  void DoEndPath(uint32_t Code);
  void DoClip(uint32_t Code);
  // Text (pdf_text.cpp).
  void DoBeginText(uint32_t Code);
  void DoCharSpacing(uint32_t Code);
  void DoWordSpacing(uint32_t Code);
  void DoHorizScale(uint32_t Code);
  void DoTextLead(uint32_t Code);
  void DoRenderMode(uint32_t Code);
  void DoFont(uint32_t Code);
  void DoTextMove(uint32_t Code);
  void DoTextMoveLead(uint32_t Code);
  void DoTextMatrix(uint32_t Code);
  void DoNextLine(uint32_t Code);
  void DoShow(uint32_t Code);
  void DoNextLineShow(uint32_t Code);
  void DoSpacingShow(uint32_t Code);
  void DoGlyphWidth(uint32_t Code);
  void DoGlyphBox(uint32_t Code);

  // Places the glyph buffer into the output's runs.
  void ShowText();
  // The class of the current text style at the scale H.
  String RunStyle(float H);
  // The summed advance of the buffer's codes in text-space units.
  static double StringWidth(TPDFFont* AFont, const TPDFLine& Line, double Size);
  // Draws the buffer with a Type 3 font's glyph procedures.
  void ShowType3();
  // Text-only mode: the reduced loop, the placement of a string and the writing of a run.
  void TextLoop();
  void ShowPlainText();
  void FlushPlainText();

  // Whether the clip box lets the current path be seen.
  bool PathVisible();
  String StrokeAttributes();
  String StrokeClass();
  // The blend part of an opening: empty, or " style=\"mix-blend-mode:...\"".
  String BlendText() const;

  // Most operands one operator may collect; beyond it the history starts anew.
  static constexpr int32_t MaxOperands = 65536;
  static constexpr int32_t MaxSavedStates = 65536;

  std::unique_ptr<TPDFStateStack> StateStack;
  TPointF CurvePoints[3];
  String LastFontName;
  float GlyphWidth = 0;
  bool StyleChanged = false;
  bool InTilingPattern = false;
  std::unique_ptr<TPDFTokenizer> Tokenizer;
  std::unique_ptr<TPDFState> State;
  TPDFDocument* Document;
  TPDFPage* Page;
  TPDFDictionary* Resources;
  TPDFObject* Fonts = nullptr;
  TPDFOutput* Output;
  std::unique_ptr<THtCustomPath> Path;
  std::unique_ptr<THtCustomPath> ClipPath;
  // Whether graphics are drawn (off in text-only mode).
  bool Display = true;
  std::unique_ptr<TPDFLine> Glyphs;
  // How deep this processor runs inside others (Type 3 glyphs); past MaxDepth glyphs are not drawn.
  int32_t Depth = 0;
  static constexpr int32_t MaxDepth = 8;
  // The processor this one runs inside, and the form it runs; a form already on that chain is
  // not drawn again.
  TPDFProcessor* Parent = nullptr;
  TPDFStreamObject* FormStream = nullptr;

 private:
  // The operands before the operator (the operator itself not counted).
  int32_t OperandCount() const { return Tokenizer->TokenCount() - 1; }
  // The last N operands as finite numbers, the first of them in V[0]; false when there are
  // fewer or one is not a number.
  bool Numbers(int32_t N, double* V) const;
  // The numbers among the last operands up to a name or the start, at most Max.
  int32_t TrailingNumbers(double* V, int32_t Max) const;
  TPDFColorSpace* SpaceOf(TPDFObject* Space, uint8_t Kind, int32_t OperandNumbers);
  uint32_t OperandColor(bool Stroking);
  void SetSpace(bool Stroking, TPDFObject* Space, uint8_t Kind);
  // A new stroking or non-stroking colour; a changed fill changes the text style.
  void SetColor(bool Stroking, uint32_t C);
  void PaintFill(bool EvenOdd);
  // Whether the fill colour is painted: not transparent, not white under a darkening blend.
  bool FillPainted() const;
  bool PlaceGlyphs(THtMatrixData& T, bool& Transformed, float& h, bool& Joinable, float& c);
  // An array of strings and numbers longer than the operand bound is decoded into the glyph
  // buffer as it comes, so that the TJ that ends it shows all of it.
  void TakePendingShow();
  bool FPendingShow = false;
  // Shows the string operands from the operand numbered Skip on (the show operators).
  void ShowOperands(int32_t Skip);
  // Text-only mode: a line break before the next run.
  void PlainLineBreak();
  void PlainLineTest();
  void PlainSave();

  // Closes the clip groups of the output down to ClipDepth (a restore, the end of a form).
  void CloseClips(int32_t ClipDepth);
  int32_t FSkippedSaves = 0;
  // The matrix the run started with: a restore without a save goes back to it.
  THtMatrixData FStartMatrix = THtMatrixData::Identity();
  std::unordered_map<const TPDFObject*, std::unique_ptr<TPDFColorSpace>> FSpaces;
  std::unique_ptr<TPDFColorSpace> FDeviceSpaces[5];
};

// Plain text gathered in the order the glyphs stand on the page, with right-to-left script in
// reading order: in every line (ended by a carriage return or line feed) that holds right-to-left
// characters, the visual order is turned into the logical one. A line with more right-to-left
// than left-to-right letters reads from the right (its first word is the rightmost), any other
// line from the left; numbers and left-to-right words inside right-to-left text keep their order.
String PlainTextInReadingOrder(StringView Text);

}  // namespace qv
