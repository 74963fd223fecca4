// The box tree of a formula. A formula is an XML node tree whose node classes come from a tag
// registry of their own: every MathML tag gets a class that measures (math_layout.cpp), paints
// and hit-tests (math_paint.cpp) and steps a caret through and edits (math_caret.cpp) its kind of
// box. The root is a TMathDocument, which is the "math" element itself, owns the tree and is the
// entry point for layout and painting.
//
// Sizes are CSS pixels in single precision; every position is relative to the content origin of
// the parent. All rules, gaps and shifts are fixed fractions of the font height; there is no
// operator dictionary and no math font: stretched parts are drawn as strokes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/font_collection.h"
#include "css/css_keyword_enums.h"
#include "markup/xml_node.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace qv {

class TMathElement;
class TMathDocument;

// Scripts never get a font smaller than this (px).
inline constexpr float MinScriptFontSize = 8;
// Font sizes that come from a formula (the element's CSS size, a token's style attribute) are
// kept within these limits before a font is made, so that no document can ask for an absurd
// font or make every gap and stroke derived from it overflow.
inline constexpr float MinMathFontSize = 1;
inline constexpr float MaxMathFontSize = 1000;
// The colour behind the focused element of an equation editor.
inline constexpr uint32_t MathFocusColor = 0xFFEEEEFA;
// The pen of placeholders.
inline constexpr uint32_t MathPlaceholderColor = 0xFF908080;

// What a box is measured with; passed by value, a box changes its own copy only.
struct TMathCalcContext {
  const THtCanvasClass* CanvasClass = nullptr;
  THtFont* Font = nullptr;  // the font of the current level
  float X = 0;              // where the next child is placed
  float Y = 0;              // the top of the first placement of children
  THtFontCollection* Fonts = nullptr;  // the collection fonts come from
};

// What a box is painted with: the document position of the parent's content origin.
struct TMathDrawContext {
  THtCanvas* Canvas = nullptr;
  float X = 0, Y = 0;
};

// A caret position: CharPos 1 .. Length + 1 inside a token; 1 before and 2 after other boxes.
struct TMathCaret {
  TMathElement* Element = nullptr;
  float X = 0, Y = 0;
  int32_t CharPos = 1;
  float Height = 0;
};

class TMathElement : public THtXMLNode {
  QV_NODE_CLASS(TMathElement)

  TMathElement();

  // ---- Fields ----
  THtFont* Font = nullptr;  // not owned; null before the first layout (then nothing is drawn)
  const THtCanvasClass* CanvasClass = nullptr;
  float InnerWidth = 0, InnerHeight = 0;
  float Ascent = 0;  // top of the content to the baseline; 0 for boxes on the axis
  float Center = 0;  // top of the content to the math axis
  float MarginLeft = 1, MarginRight = 1, MarginTop = 0, MarginBottom = 0;
  rtl::TRectF OuterRect;
  TVAlign VAlign = vaBaseLine;  // vaBaseLine: aligned on Ascent; anything else on Center
  bool Separate = false;        // an argument slot of its parent rather than a sequence item

  // ---- Node class ----
  // The class of the math tag registry; every node below a math node is a math box.
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;

  // ---- Virtual operations of the boxes ----
  // The font of a token: Size 0 stands for the context font's height, an empty family for its
  // family; the style attribute of the element is applied last.
  virtual THtFont* CreateFont(const TMathCalcContext& C, THtFontStyles Style, String Family, int32_t Size);
  // Takes the context's font and canvas class, lays the box out and sets OuterRect.
  virtual void Measure(const TMathCalcContext& C);
  virtual bool IsText() { return false; }
  virtual void Layout(TMathCalcContext C);
  // Adds the positions of the box and its ancestors: box to document coordinates.
  virtual void LocalToDocument(rtl::TRectF& R);
  virtual bool CaretBefore() { return false; }
  virtual bool CaretAfter() { return false; }
  virtual void DeleteChar(int32_t CharPos);
  virtual void DeletePreviousChar(int32_t CharPos);
  // The number of the caret stop (element, CharPos) in document order, the first stop being 1;
  // 0 when it is no stop.
  virtual int32_t AbsoluteCharPos(int32_t CharPos);
  virtual float ScaleFactor();
  virtual void Draw(const TMathDrawContext& C);
  virtual void HitTest(float X, float Y, TMathElement*& Target, int32_t& CharPos);
  virtual int32_t CharCount() { return 0; }
  virtual rtl::TRectF CharRect(int32_t CharPos);
  virtual void InsertString(const String& S, int32_t CharPos);
  virtual void InsertMath(const String& MathML, int32_t CharPos);
  virtual String Text() { return String(); }
  virtual bool IsSequence() { return false; }
  virtual void GetNextCaretPos(TMathElement*& E, int32_t& CharPos);
  virtual void GetPreviousCaretPos(TMathElement*& E, int32_t& CharPos);

  // ---- Tree ----
  TMathElement* Parent() const;
  TMathDocument* Document() const;
  TMathElement* GetElement(int32_t Index) const;
  int32_t ElementCount() const { return GetCount(); }
  // The next node in document order that is text or has a caret stop before it.
  TMathElement* NextTextElement() const;
  // The previous node in document order that is text.
  TMathElement* PreviousTextElement() const;
  bool CanFocus();
  bool Focused() const;

  // ---- Measures ----
  float OuterWidth() const { return InnerWidth + MarginLeft + MarginRight; }
  // A tenth of the font height: the unit of every gap and shift.
  float LineUnit() const;
  float FontHeight() const;

  // ---- Shared layout steps ----
  static void CalcRow(TMathElement* Box, TMathCalcContext& C, int32_t First, int32_t Last);
  static void PlaceRow(TMathElement* Box, TMathCalcContext& C, int32_t First, int32_t Last);
  static void PlaceVertically(TMathElement* Child, float AAscent, float Axis, float SlotWidth);
  static void FitChildren(TMathElement* Box, float MinShift);
  // A copy of C whose font is that of the scripts: 0.72 of the context font's height, raised to
  // MinScriptFontSize, rounded first unless RoundFirst is False.
  static TMathCalcContext ScriptContext(const TMathCalcContext& C, bool RoundFirst);

  // ---- Shared painting steps ----
  // Fills OuterRect, offset by the context, with the focus colour when the box is focused.
  void DrawFocus(const TMathDrawContext& C);
  // Draws every child with the context moved to this box's content origin.
  void DrawChildren(const TMathDrawContext& C);
  // The context of this box's children.
  TMathDrawContext Moved(const TMathDrawContext& C) const;
  // The last caret stop inside the box (the box at 2 or 1 when it has none).
  void LastCaretPosIn(TMathElement*& E, int32_t& CharPos);

 protected:
  // The generic layout: all children as a row.
  void LayoutAsRow(TMathCalcContext& C);
};

class TMathMrowElement : public TMathElement {
  QV_NODE_CLASS(TMathMrowElement)
  TMathMrowElement();
  bool IsText() override { return ElementCount() == 0; }
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override;
  bool CaretAfter() override;
  void DeleteChar(int32_t CharPos) override;
  void DeletePreviousChar(int32_t CharPos) override;
  void Draw(const TMathDrawContext& C) override;
  rtl::TRectF CharRect(int32_t CharPos) override;
  void InsertString(const String& S, int32_t CharPos) override;
  bool IsSequence() override { return true; }
};

class TMathMEncloseElement : public TMathMrowElement {
  QV_NODE_CLASS(TMathMEncloseElement)
  void Draw(const TMathDrawContext& C) override;
};

class TMathTextElement : public TMathElement {
  QV_NODE_CLASS(TMathTextElement)
  bool IsText() override { return true; }
  void Layout(TMathCalcContext C) override;
  void DeleteChar(int32_t CharPos) override;
  void DeletePreviousChar(int32_t CharPos) override;
  void Draw(const TMathDrawContext& C) override;
  void HitTest(float X, float Y, TMathElement*& Target, int32_t& CharPos) override;
  int32_t CharCount() override { return int32_t(Text().size()); }
  rtl::TRectF CharRect(int32_t CharPos) override;
  void InsertString(const String& S, int32_t CharPos) override;
  // The content with line breaks as spaces and trailing blanks removed.
  String Text() override;
  // The measured width of the first N characters of the text.
  float TextWidth(const String& T, int32_t N);
};

class TMathPlaceholderElement : public TMathElement {
  QV_NODE_CLASS(TMathPlaceholderElement)
  bool IsText() override { return true; }
  void Layout(TMathCalcContext C) override;
  void Draw(const TMathDrawContext& C) override;
  int32_t CharCount() override { return 1; }
  rtl::TRectF CharRect(int32_t CharPos) override;
};

class TMathSupElement : public TMathElement {
  QV_NODE_CLASS(TMathSupElement)
  bool FInMain = false;  // True while the base is measured
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override { return true; }
  float ScaleFactor() override;
};

class TMathSubElement : public TMathElement {
  QV_NODE_CLASS(TMathSubElement)
  bool FInMain = false;
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override { return true; }
  float ScaleFactor() override;
};

// "msubsup" and "munderover", told apart by the tag.
class TMathSubSupElement : public TMathElement {
  QV_NODE_CLASS(TMathSubSupElement)
  bool FInMain = false;
  void Layout(TMathCalcContext C) override;
  float ScaleFactor() override;
};

class TMathOverElement : public TMathElement {
  QV_NODE_CLASS(TMathOverElement)
  void Layout(TMathCalcContext C) override;
  void Draw(const TMathDrawContext& C) override;
};

class TMathUnderElement : public TMathElement {
  QV_NODE_CLASS(TMathUnderElement)
  void Layout(TMathCalcContext C) override;
  void Draw(const TMathDrawContext& C) override;
};

class TMathMultiScriptsElement : public TMathElement {
  QV_NODE_CLASS(TMathMultiScriptsElement)
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override;
  void InsertString(const String& S, int32_t CharPos) override;
};

class TMathFracElement : public TMathElement {
  QV_NODE_CLASS(TMathFracElement)
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override;
  void Draw(const TMathDrawContext& C) override;
  bool IsBevelled() const { return GetAttribute(u"bevelled") == u"true"; }
  // The width of the bar: "linethickness" as a CSS length, 1 without; never negative and never
  // more than the fraction is high.
  float LineThickness() const;
};

class TMathSqrtElement : public TMathElement {
  QV_NODE_CLASS(TMathSqrtElement)
  void Layout(TMathCalcContext C) override;
  bool CaretBefore() override { return true; }
  void Draw(const TMathDrawContext& C) override;
  bool IsSequence() override { return true; }
  void DrawRadical(const TMathDrawContext& C, float Offset);
};

class TMathRootElement : public TMathSqrtElement {
  QV_NODE_CLASS(TMathRootElement)
  void Layout(TMathCalcContext C) override;
  void Draw(const TMathDrawContext& C) override;
};

class TMathTableElement : public TMathElement {
  QV_NODE_CLASS(TMathTableElement)
  TMathTableElement();
  std::vector<float> ColWidths;
  float CellSpacing = 2.0f;
  void Layout(TMathCalcContext C) override;
  // The spacing plus the first Columns columns, each followed by the spacing.
  float ColumnOffset(size_t Columns) const;
};

class TMathFencedElement : public TMathElement {
  QV_NODE_CLASS(TMathFencedElement)
  void Layout(TMathCalcContext C) override;
  void Draw(const TMathDrawContext& C) override;
  bool IsSequence() override { return true; }
  String OpenString() const;
  String CloseString() const;
};

class TMathDocument : public TMathMrowElement {
  QV_NODE_CLASS(TMathDocument)
  TMathDocument();
  // Builds the tree from MathML text whose first element becomes the document; raises the XML
  // reader's errors on malformed text.
  explicit TMathDocument(const String& AXML);
  ~TMathDocument() override;

  bool IsSequence() override { return true; }

  // ---- Fields ----
  THtCanvas* FCanvas = nullptr;  // the canvas of the last Paint
  int32_t FLeftOffset = 0, FTopOffset = 0;
  TMathElement* FocusedElement = nullptr;
  TMathCaret Caret;
  int32_t InitialFontSize = 26;
  uint32_t Color = 0xFF000000;
  bool EditorMode = false;

  THtCanvas* Canvas() const { return FCanvas; }
  TMathElement* Current() const { return Caret.Element; }
  void SetCurrent(TMathElement* E);

  // ---- Layout and painting ----
  // Lays the formula out with the canvas class's fonts at InitialFontSize.
  void Calc(const THtCanvasClass* ACanvasClass);
  void Recalc();
  // Paints the formula centred in R, its top-left corner on whole pixels.
  void Paint(THtCanvas* ACanvas, const rtl::TRectF& R);
  // The collection the fonts of the last Calc came from.
  THtFontCollection* Fonts() const { return FFonts; }

  // ---- Caret and editing ----
  bool CaretNext();
  bool CaretPrevious();
  void CarettoStartOf(TMathElement* E);
  void CarettoEndOf(TMathElement* E);
  bool CarettoFirstPlaceholder(TMathElement* E);
  void CaretStart();
  void CaretEnd();
  void DeleteCurrentChar();
  // At the caret; the box operation of the same name stays callable with a position.
  using TMathMrowElement::DeletePreviousChar;
  void DeletePreviousChar();
  void AddString(const String& S);
  void DeleteElement(TMathElement* E);
  void ReplaceWithPlaceholder(TMathElement* E);
  // Whether the caret element is E or lies inside it.
  bool CaretInside(TMathElement* E) const;

 private:
  THtFontCollection* FFonts = nullptr;              // the shared collection, or FOwnFonts
  std::unique_ptr<THtFontCollection> FOwnFonts;     // for canvas classes without a shared one
  const THtCanvasClass* FOwnFontsClass = nullptr;
};

// The MathML tag registry, created with its registrations on first use.
TElementClasses& MathElementClasses();
void RegisterMathElementClasses();
void RegisterMathElementClass(StringView ATag, THtNodeClass AClass);
// A new box of the registered class built from MathML text (one element), not yet in a tree.
std::unique_ptr<TMathElement> CreateMathElement(const String& MathML);
// A new empty row ("mrow").
std::unique_ptr<TMathElement> CreateEmptyRow();

}  // namespace qv
