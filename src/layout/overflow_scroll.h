// The scroll state of a box whose overflow scrolls: two scroll bars on the document's host
// control over the box's border box, and the two offsets by which the box's content is shifted
// wherever it is painted, hit-tested or positioned. The element owns it (TElement::OverflowData);
// the block layout creates it and sets the bars' ranges (TElement::UpdateOverflow).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/strings.h"

namespace fmx {
class TControl;
class TScrollBar;
}  // namespace fmx

namespace qv {

class TElement;

class TOverflowData {
 public:
  // Makes the two bars, hidden, on the host control when E's document has one.
  explicit TOverflowData(TElement* E);
  ~TOverflowData();
  TOverflowData(const TOverflowData&) = delete;
  TOverflowData& operator=(const TOverflowData&) = delete;

  // The offsets in document pixels. A write keeps the offset within [0, Max - ViewportSize] of
  // its bar (0 when the page covers the range), sets the bar's value without telling OnChange
  // (no "scroll" event from code) and repaints; writing the stored value does nothing.
  int32_t HOffset() const { return FHOffset; }
  void SetHOffset(int32_t Value);
  int32_t VOffset() const { return FVOffset; }
  void SetVOffset(int32_t Value);

  std::unique_ptr<fmx::TScrollBar> HBar;  // null without a host control
  std::unique_ptr<fmx::TScrollBar> VBar;
  TElement* Element;                      // the scrolling box; not owned
  bool VVisible = false;  // the vertical bar takes room in the layout
  bool HVisible = false;  // the horizontal bar takes room in the layout

  // Shows, hides and places the bars for the element's box.
  void Updatepos();
  // The bars' OnChange: the user moved a bar.
  void Change(fmx::TControl* Sender);

  // How the element's events run ("scroll" after a bar moved): set by the event layer; nothing
  // runs while it is unset.
  static std::function<void(TElement* E, const String& EventName)> RunImmediateEvent;

 private:
  void SetOffset(fmx::TScrollBar* Bar, int32_t& Offset, int32_t Value, bool Horizontal);
  int32_t FHOffset = 0, FVOffset = 0;
};

}  // namespace qv
