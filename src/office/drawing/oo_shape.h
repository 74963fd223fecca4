// The geometry of a DrawingML shape: a preset definition or a document's custom geometry,
// evaluated over the shape's size. Coordinates are guide names or integers in EMU (9525 per
// pixel); each guide is a formula over other guides, the size and constants.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "markup/xml_node.h"

namespace qv {

// One known guide.
struct TOOFormulaValue {
  String Name;
  String Formula;  // empty for built-in guides
  double Value = 0;
};

struct TOOShapeRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The stroke-dasharray attribute of dash styles 1-4 (" stroke-dasharray=\"8\" " ...), empty for
// any other style.
String DashArrayAttribute(uint8_t DashStyle);

class TOOShape {
 public:
  // Parses the geometry text into Root (the first element becomes the node); APrefix is the
  // prefix of its child elements: empty for presets, "a:" for custom geometry.
  TOOShape(const String& XML, const String& APrefix);
  TOOShape(const TOOShape&) = delete;
  TOOShape& operator=(const TOOShape&) = delete;

  // Stores a guide. A name beginning with "adj" keeps the value stored first; any other name
  // takes the new value.
  void SetValue(const String& Name, const String& Formula, double Value);
  // Fills the table: the built-in guides, the document's adjust values, the definition's own
  // adjust values and its guide list, in that order. Bounds, Width and Height (in EMU) are set
  // before.
  void InitGuides();
  // A guide not yet in the table, evaluated from the geometry's lists once per drawing; 0 when it is
  // found nowhere, when it is already being evaluated (a guide that refers to itself) or when
  // the evaluation goes deeper than MaxGuideDepth.
  double GuideValue(const String& Name);
  // One operand: empty is 0, then a guide in the table, an integer literal, or GuideValue.
  double Operand(const String& Token);
  // The value of a formula: its operator and up to three operands (missing ones read 0).
  // Raises EHtOfficeException "Unknown formula " + operator for an operator it does not know.
  double Evaluate(const String& Formula);
  // The shape as an inline "oo-shape" svg element: ALeft..ABottom in pixels; Fill empty, paint
  // text, a definition element ("<" with an "id") or a data: URL picture (any other picture
  // reference draws no fill); Stroke empty or colour text; PictureCounter grows by one per
  // picture; Crop* the picture's insets in thousandths of a per cent; TextHTML goes into a
  // foreignObject over the text rectangle; DashStyle 0 solid, 1-4 the dash patterns.
  String AsSVG(float ALeft, float ATop, float ARight, float ABottom, const String& Fill, const String& Stroke,
               const String& StrokeWidth, int32_t& PictureCounter, float CropL, float CropT, float CropR, float CropB,
               const String& Style, const String& TextHTML, uint8_t DashStyle);
  // The fill of one path: Color unchanged for an empty or "norm" mode, else darkened or
  // lightened by 10 or 20 per cent.
  static String PathFillColor(const String& Color, const String& Mode);
  // A coordinate resolved to pixels (value / 9525 times the path's scale); results that are not
  // finite or beyond 2^31 EMU are clamped.
  float PathX(const String& Token);
  float PathY(const String& Token);

  // The guide table entry of Name, null when absent.
  const TOOFormulaValue* Guide(const String& Name) const;

  static constexpr int32_t MaxGuideDepth = 64;

  std::unique_ptr<THtXMLNode> Root;
  double ScaleX = 1, ScaleY = 1;
  float Width = 0, Height = 0;
  TOOShapeRect Bounds;
  String Prefix;
  std::unordered_map<String, TOOFormulaValue> Guides;
  TOOShapeRect TextRect;
  // The document's adjust list for a preset (not owned), null for custom geometry.
  THtXMLNode* AdjustValues = nullptr;

 private:
  // Evaluates and stores every guide element of List.
  void StoreGuideList(const THtXMLNode* List);
  // The guide element named Name among List's children, null when absent.
  static THtXMLNode* FindGuide(const THtXMLNode* List, const String& Name);
  // Appends one path element of the path list child P.
  void DrawPath(const THtXMLNode* P, String& Out, const String& Fill, const String& Stroke, const String& StrokeWidth,
                uint8_t DashStyle);
  // The names being evaluated on demand (the chain of GuideValue calls).
  std::vector<String> FPending;
  // Values of guides evaluated on demand in this drawing, so that guides that use others twice
  // cost linear time, not exponential; cleared whenever the table changes.
  std::unordered_map<String, double> FDemand;
};

}  // namespace qv
