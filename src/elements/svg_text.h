// The text and tspan elements of SVG content. Their characters form one line that never
// wraps: every piece of text is placed in user space at the text's x and y with its baseline
// on y, shifted by dx and dy, by the anchor, and by the own positions and shifts of tspans.
// A dx attribute with several numbers gives per-character advances.
#pragma once

#include <vector>

#include "elements/svg_shapes.h"

namespace qv {

class TTextElement;
class TSVGTextElement;

// One placed piece of text: the characters of one text node.
struct TSVGTextRun {
  TTextElement* Node = nullptr;
  TSVGTextElement* Owner = nullptr;  // the text or tspan holding the node
  String Text;
  float X = 0, Baseline = 0, Width = 0, Ascent = 0, Descent = 0;
  std::vector<float> Advances;  // per character, from a dx list; empty without one
};

class TSVGTextElement : public TSVGBaseElement {
  QV_NODE_CLASS(TSVGTextElement)

  bool BoxesReady = false;
  std::vector<float> DXList;  // from a dx attribute with more than one number
  std::vector<TSVGTextRun> Runs;  // placed by the text element, tspans included

  bool HoldsText() const override { return true; }
  void ParseAttribute(const String& Param, const String& Value) override;
  void CalcSVGBoxes() override { BoxesReady = false; }
  void DrawShape(TSVGDrawContext& Ctx, const TSVGPaint& P) override;
  void MarkShape(TSVGWalk& W, float Opacity) override;
  void AddToPath(THtPath&, TSVGDrawContext&) override {}
  void GetStats(TSVGStats& Stats) override;
  bool ContainsPoint(float X, float Y) override;

  // Places the runs of a text element (measured through the canvas class).
  void PlaceRuns(const THtCanvasClass& C);
  bool IsTSpan() const;
};

// E as a text or tspan element, or null.
TSVGTextElement* AsSVGText(THtNode* E);

}  // namespace qv
