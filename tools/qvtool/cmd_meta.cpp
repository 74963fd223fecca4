// qvtool meta: the records of a recorded page stream, one a line: the record's class without
// its prefix and its main fields (numbers locale-free, texts quoted, path data as stored).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "canvas/font_collection.h"
#include "canvas/meta_records.h"
#include "canvas/meta_stream.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace qvtool {
// Plays the page on the SVG or the screen canvas (cmd_meta_render.cpp).
int RunMetaRender(const Args& a);
}

namespace {

using namespace qv;

// Rebuilds tools as the base classes and record paths; draws nothing.
class TMetaToolCanvasClass : public THtCanvasClass {
 public:
  TMetaToolCanvasClass() : THtCanvasClass(u"TQvtoolMetaCanvas", THtCanvas::ClassRef()) {}
};

// Shortest text that reads back as the same float, the same under every locale: 0.1f gives "0.1",
// not a long tail of digits. Non-finite values are spelled out first, so their text is fixed too,
// and negative zero is folded into "0" so that the sign of a zero never shows up as a difference
// between two listings.
std::string N(float v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  return s == "-0" ? "0" : s;
}

// Zero-padded to eight digits, so 0xFF prints as 000000FF and colours stay aligned and comparable.
std::string Hex(uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", c);
  return b;
}

std::string Q(const String& s) { return "\"" + qvtool::QuoteText(s) + "\""; }

std::string RectText(const TRectF& R) { return N(R.Left) + " " + N(R.Top) + " " + N(R.Right) + " " + N(R.Bottom); }

const char* const PenStyles[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear"};
const char* const BrushKinds[] = {"solid", "gradient", "radial", "image"};

// The names in PenStyles are picked by the style's number, so the table must keep the order of the
// enumeration. A style above hpsClear prints as "solid", the first name, rather than indexing past
// the table.
std::string PenText(const THtPen* P) {
  if (!P) return "pen none";
  std::string s = "pen " + Hex(P->Color()) + " " + N(P->Width()) + " " + PenStyles[P->Style() <= hpsClear ? P->Style() : 0];
  if (!P->Dashes.empty()) {
    s += " dashes";
    for (float d : P->Dashes) s += " " + N(d);
  }
  return s;
}

std::string BrushText(const THtBrush* B) {
  if (!B) return "brush none";
  std::string s = std::string("brush ") + BrushKinds[B->Kind <= hbImage ? B->Kind : 0] + " " + Hex(B->Color());
  // Stops are printed in pairs, as in "0.5:FF00FF00", and the shorter of the two lists ends the
  // loop, so a colour without a position is left out.
  for (size_t i = 0; i < B->GradientColors.size() && i < B->GradientPositions.size(); ++i)
    s += " " + N(B->GradientPositions[i]) + ":" + Hex(B->GradientColors[i]);
  return s;
}

std::string FontText(const THtFont* F, THtFontStyles S) {
  if (!F) return "font none";
  std::string s = "font " + Q(F->Family()) + " " + N(F->Height());
  static const char* const Names[] = {"bold", "italic", "underline", "strikeout", "light", "ultralight", "black"};
  // The index is cast straight to THtFontStyle, so Names must follow that enumeration's order.
  for (int i = 0; i < 7; ++i)
    if (S.Contains(THtFontStyle(i))) s += std::string(" ") + Names[i];
  return s;
}

// Unlike PenText and BrushText this takes no null: P must point to a path.
std::string PathText(const THtPath* P) {
  std::string s = Q(P->AsString());
  if (P->ForClip()) s += " clip";
  if (P->FillModeWinding()) s += " winding";
  return s;
}

// The record's dynamic type picks the format. The first cast that succeeds wins, so a class
// derived from another one listed here would have to be tested before its base. A type that
// matches none still gives a line, the bare word "Record", which keeps one output line per record.
std::string RecordLine(THtMetaCanvasRec* R) {
  if (auto* T = dynamic_cast<THtMetaTextRec*>(R))
    return "Text " + Q(T->Text) + " " + FontText(T->Font, T->FontStyle) + " rect " + RectText(T->R) + " color " +
           Hex(T->TextStyle.Color) + " opacity " + N(T->Opacity);
  if (auto* P = dynamic_cast<THtMetaPathRec*>(R))
    return std::string("Path ") + (P->Fill ? "fill " : "stroke ") + PathText(P->Path.get()) + " " +
           (P->Fill ? BrushText(P->Brush.get()) : PenText(P->Pen.get()));
  if (auto* L = dynamic_cast<THtMetaLineRec*>(R))
    return "Line " + N(L->x1) + " " + N(L->y1) + " " + N(L->x2) + " " + N(L->y2) + " " + PenText(L->Pen.get());
  if (auto* I = dynamic_cast<THtMetaImageRec*>(R))
    return "Image src " + RectText(I->RSource) + " dest " + RectText(I->RDest) + " opacity " + N(I->Opacity) +
           " bytes " + std::to_string(I->ImageData.size());
  if (auto* M = dynamic_cast<THtMetaMatrixRec*>(R)) {
    std::string s = "Matrix";
    for (float v : M->M.Data) s += " " + N(v);
    return s;
  }
  if (auto* S = dynamic_cast<THtMetaStateRec*>(R)) return S->Save ? "State save" : "State restore";
  // A path takes precedence over the rectangle, which is printed only when the record holds no
  // path.
  if (auto* C = dynamic_cast<THtMetaClipRec*>(R))
    return C->Path ? "Clip path " + PathText(C->Path.get()) : "Clip rect " + RectText(C->Clip);
  // One tool is printed: the brush if there is one, otherwise the pen, and "pen none" when the
  // record has neither.
  if (auto* E = dynamic_cast<THtMetaEllipseRec*>(R))
    return "Ellipse " + N(E->X) + " " + N(E->Y) + " " + N(E->w) + " " + N(E->h) + " " +
           (E->Brush ? BrushText(E->Brush.get()) : PenText(E->Pen.get()));
  if (auto* X = dynamic_cast<THtMetaRectRec*>(R)) {
    std::string s = "Rect " + N(X->X) + " " + N(X->Y) + " " + N(X->w) + " " + N(X->h);
    if (X->Rounded) s += " rounded " + N(X->Rx) + " " + N(X->Ry);
    // Fill and stroke are independent, so a line can carry both or neither. Without a tool object
    // the record's plain values stand in, for example " fill FFFF0000 stroke FF000000 2" for a
    // colour-only brush and a pen of width 2.
    if (X->Fill) s += " fill " + (X->Brush ? BrushText(X->Brush.get()) : Hex(X->BrushColor));
    if (X->Stroke) s += " stroke " + (X->Pen ? PenText(X->Pen.get()) : Hex(X->PenColor) + " " + N(X->PenWidth));
    return s;
  }
  return "Record";
}

int RunMeta(const qvtool::Args& args) {
  // Either option, at any position, hands the full argument list over; this has to come before the
  // count check, which allows a single argument.
  for (const std::string& a : args)
    if (a == "--svg" || a == "--png") return qvtool::RunMetaRender(args);
  if (args.size() != 1) throw qvtool::UsageError("expected one argument FILE.meta");
  rtl::TBytes data = qvtool::ReadFileArg(args[0]);
  // Static, so the class object outlives the font collection and the list that are given its
  // address.
  static const TMetaToolCanvasClass CanvasClass;
  // Declared before List and so destroyed after it, since the list is loaded against these fonts.
  THtFontCollection Fonts(&CanvasClass, false);
  THtMetaList List(true);
  TBytesStream S(std::move(data));
  // The list is loaded completely before the first line is printed, so a stream that raises an
  // rtl::Exception leaves stdout empty and ends with exit code 2.
  try {
    List.LoadfromStream(S, &CanvasClass, &Fonts);
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "qvtool meta: %s\n", e.what());
    return 2;
  }
  for (int32_t i = 0; i < List.Count(); ++i) std::printf("%s\n", RecordLine(List.GetRec(i)).c_str());
  return 0;
}

}  // namespace

QVTOOL_COMMAND("meta",
               "FILE.meta [--svg OUT.svg | --png OUT.png [--scale S] [--width W --height H]]: the records of a "
               "recorded page stream, one a line; or the page as a standalone SVG, or painted headlessly as an "
               "RGBA PNG (794 x 1123 unless told)",
               RunMeta);
