// The pieces of text the canvas's splitter cuts a paragraph into and line layout measures and
// places, and the laid-out text objects of canvases that support text layouts.
#pragma once

#include <cstdint>

#include "canvas/drawing_tools.h"
#include "css/css_keyword_enums.h"  // THAlign, TCSSTextDecorationStyle
#include "foundation/object_list.h"
#include "markup/char_classes.h"  // THtTextRunBidi
#include "rtl/enums.h"
#include "rtl/set.h"

namespace qv {

enum THtTextRunFlag : uint8_t {
  trfSpace, trfBlank, trfRTL, trfBreakBefore, trfBreakAfter, trfLineBreak, trfProhibitRightBreak,
  trfProhibitLeftBreak, trfHidden, trfProcessed, trfBlock, trfOutofFlow, trfInlineStart, trfInlineEnd,
  trfCollapsible, trfText, trfSpellIncorrect, trfHyphen, trfTab
};
using THtTextRunFlags = rtl::Set<THtTextRunFlag, 32>;
extern const rtl::TEnumNames HtTextRunFlagNames;

class THtTextRun;
using THtTextRunClass = THtToolClass<THtTextRun>;

class THtTextRun : public TObject {
 public:
  static const THtTextRunClass* ClassRef();
  virtual const THtTextRunClass* ClassType() const { return ClassRef(); }

  int32_t Start = 0;  // 1-based index of the first character
  int32_t Count = 0;
  int32_t Line = 0;
  float LogicalWidth = 0;
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
};

// An owning list of runs.
class THtTextRuns : public THtObjectList {
 public:
  THtTextRuns() : THtObjectList(true) {}
  THtTextRun* GetRun(int32_t Index) const { return static_cast<THtTextRun*>(Get(Index)); }

  float FontScale = 0;
};

class THtTextObject : public TObject {
 public:
  virtual void SetColor(uint32_t Color, int32_t FirstChar, int32_t Length) = 0;
  virtual void SetStyle(THtFontStyles Style, int32_t FirstChar, int32_t Length, uint32_t AUnderlineColor,
                        TCSSTextDecorationStyle AUnderlineStyle) = 0;
  virtual void SetAlignment(THAlign Align) = 0;

  bool Ellipsis = false, Shadow = false;
  float ShadowX = 0, ShadowY = 0;
  uint32_t ShadowColor = 0;
};

}  // namespace qv
