// The pieces of text the canvas's splitter cuts a paragraph into and line layout measures and
// places, and the laid-out text objects of canvases that support text layouts.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
// In one 32-bit word: every run and line block holds a set.
using THtTextRunFlags = rtl::Set<THtTextRunFlag, 32, rtl::TWordBits<32>>;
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

// The runs of one text, stored by value: a long line has a run for every word and every blank,
// so runs are not allocated one by one. Adding a run may move the runs before it (a pointer
// from GetRun is valid until the next Add or AddRun); SplitString leaves the store at its exact
// size. A run of a class derived from THtTextRun is kept on the heap and owned too.
class THtTextRuns {
 public:
  THtTextRuns() = default;
  THtTextRuns(const THtTextRuns&) = delete;
  THtTextRuns& operator=(const THtTextRuns&) = delete;

  // A new run with default fields, appended.
  THtTextRun& AddRun() { return FRuns.emplace_back(); }
  // Appends R and takes it over (a run of any class made with new).
  void Add(THtTextRun* R);
  THtTextRun* GetRun(int32_t Index) const;
  int32_t Count() const { return int32_t(FRuns.size()); }
  // Frees every run.
  void Clear();
  // Gives back the room reserved beyond the last run.
  void Trim() { FRuns.shrink_to_fit(); }

  float FontScale = 0;

 private:
  mutable std::vector<THtTextRun> FRuns;
  // Runs of derived classes by index, in ascending order; their slot holds a default run.
  std::vector<std::pair<int32_t, std::unique_ptr<THtTextRun>>> FOthers;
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
