// The remaining kinds of forms and frames: the fieldset, whose border leaves a notch for its
// legend; the label, which passes presses and releases on to its control; the comment node,
// which never lays out or paints; and the frame and frameset elements, which lay out as blocks
// (the referenced pages are not loaded) and keep the frameset's row or column lengths.
#pragma once

#include <cstdint>
#include <vector>

#include "css/css_length.h"
#include "layout/element.h"

namespace qv {

class TFieldSetElement : public TElement {
  QV_NODE_CLASS(TFieldSetElement)

  // The legend: the first child tagged "legend", looked up again at every layout (a tree
  // edit may have removed or replaced it); not owned.
  TElement* Legend = nullptr;

  void CalcBoxes(TFlow* Flow) override;
  bool BeforeDrawBorder(THtCanvas& C, const rtl::TRectF& Box, const THtDrawInfo& DI) override;
  // The notch the border leaves for the legend, measured from the border box's left edge.
  bool LegendNotch(float& Start, float& End, float& Height);
};

class THtLabelElement : public TElement {
  QV_NODE_CLASS(THtLabelElement)

  // The control the label stands for: the element whose id is "for", else the first "input"
  // inside the label; never a label.
  TElement* Target();
  // Passes a press (Down) or release on to the target: a press while the target is not active,
  // a release while it is. Forwarding never re-enters (labels naming each other or themselves).
  bool ForwardPress(bool Down);
  // The pointer entered or left the label: the target's hover state follows.
  void HoverChanged(bool Hover);
  void StyleChanged(bool Full) override;
};

class THtCommentElement : public TElement {
  QV_NODE_CLASS(THtCommentElement)

  THtCommentElement();
  bool CalcStyle(TCSSStyleSheet* Styles) override;
};

class TFrameElement : public TElement {
  QV_NODE_CLASS(TFrameElement)

  void ParseAttribute(const String& Param, const String& Value) override;
  // The user resized the frame from (OldW, OldH): a frameset parent moves the change to the
  // next frame.
  void UserSizeChanged(int32_t OldW, int32_t OldH);
};

class TFrameSetElement : public TFrameElement {
  QV_NODE_CLASS(TFrameSetElement)

  std::vector<TMeasure> Rows;
  std::vector<int32_t> Sizes;
  bool IsRows = false;

  void ParseAttribute(const String& Param, const String& Value) override;
  int32_t FrameIndex(TElement* E);
  int32_t FrameSize(TElement* E);
  int32_t FrameLeft(TElement* E);
  void UpdateSize(TElement* E, int32_t W, int32_t H);

 private:
  float FBaseW = 0, FBaseH = 0;  // the percent bases of Rows
};

// A frameset keeps at most this many lengths.
inline constexpr size_t MaxFramesetItems = 256;

// Registers, in this order, "frameset", "frame", "label", "!", "fieldset", then the form
// control kinds ("input", "select", "textarea").
void RegisterFormAndFrameKinds();

}  // namespace qv
