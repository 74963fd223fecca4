// The collapsible "details" element: closed, only its "summary" is laid out; a click on the
// summary (the press and release of a button there, without a drag) opens or closes it. Its open state is the
// :checked pseudo-class, so style rules for ":checked" apply to an open element.
#pragma once

#include "layout/element.h"

namespace qv {

class TDetailsElement : public TElement {
  QV_NODE_CLASS(TDetailsElement)

  bool IsOpen() const;
  // Opens a closed element and closes an open one; the document restyles and lays out again.
  void Toggle();

  void ParseAttribute(const String& Param, const String& Value) override;
  void CalcChildBoxes(TFlow* Flow) override;
  void DoMouseDown(int32_t X, int32_t Y, bool Down, bool& Ignore, TShiftState Shift) override;
};

}  // namespace qv
