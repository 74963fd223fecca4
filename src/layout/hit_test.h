// Where a point lies in the laid-out document and how the caret moves between the pieces of
// content that form lines. The operations are members of TElement and TTextElement (declared
// with them); this header holds the helpers the selection, the document queries and the tools
// share: the document rectangle of a run, the content origin of a flow's owner, and the
// inverse of an element's transform.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "layout/element.h"
#include "layout/line_block.h"
#include "rtl/geometry.h"

namespace qv {

// The document position of the origin of Owner's content box, in which the runs of its flow
// are placed.
rtl::TPointF FlowOrigin(TElement* Owner);
// The rectangle of run B in document coordinates; Origin is FlowOrigin of the flow's owner.
rtl::TRectF RunDocRect(const THtLineBlock* B, rtl::TPointF Origin);
// (X, Y) mapped back through E's own transform; unchanged without one or when the transform
// cannot be inverted.
rtl::TPointF UntransformPoint(TElement* E, float X, float Y);
// Whether (X, Y) lies in the part of E's box that E's overflow clip lets show (anywhere along
// an axis whose overflow is visible).
bool InVisibleArea(TElement* E, float X, float Y);
// Left <= x < Right and Top <= y < Bottom.
inline bool RectHolds(const rtl::TRectF& R, float X, float Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

class TFlow;

// An index of one layout for hit tests: for every flow, its runs with the vertical extent each
// can reach in the document (a text run its rectangle, a box its whole subtree: boxes, runs,
// overflowing and placed descendants; unbounded under a transform), summarised per block of
// runs, so that a search for a point walks, in flow order, only the blocks that can reach it.
// The document builds it on first use after a layout.
class THitTestIndex {
 public:
  explicit THitTestIndex(THtDocument& Doc);
  THitTestIndex(const THitTestIndex&) = delete;
  THitTestIndex& operator=(const THitTestIndex&) = delete;

  // Runs per block of the summaries.
  static constexpr size_t BlockRuns = 16;
  struct TFlowRuns {
    std::vector<THtLineBlock*> Runs;
    std::vector<float> Top, Bottom;            // per run
    std::vector<float> BlockTop, BlockBottom;  // per block of BlockRuns runs
    std::vector<float> GroupTop, GroupBottom;  // per group of BlockRuns blocks
  };
  // The indexed runs of Flow, or null.
  const TFlowRuns* Find(const TFlow* Flow) const;
  // Calls Visit(run) for the runs that may reach Y, in flow order, until it answers False.
  template <typename F>
  static void ForRunsAt(const TFlowRuns& R, float Y, F&& Visit) {
    auto holds = [Y](float T, float B) { return T <= Y && Y < B; };
    const size_t n = R.Runs.size();
    for (size_t g = 0; g < R.GroupTop.size(); ++g) {
      if (!holds(R.GroupTop[g], R.GroupBottom[g])) continue;
      const size_t b1 = std::min(R.BlockTop.size(), (g + 1) * BlockRuns);
      for (size_t b = g * BlockRuns; b < b1; ++b) {
        if (!holds(R.BlockTop[b], R.BlockBottom[b])) continue;
        const size_t r1 = std::min(n, (b + 1) * BlockRuns);
        for (size_t r = b * BlockRuns; r < r1; ++r)
          if (holds(R.Top[r], R.Bottom[r]) && !Visit(R.Runs[r])) return;
      }
    }
  }

 private:
  std::unordered_map<const TFlow*, TFlowRuns> FFlows;
};

}  // namespace qv
