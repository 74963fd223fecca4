// Where a point lies in the laid-out document and how the caret moves between the pieces of
// content that form lines. The operations are members of TElement and TTextElement (declared
// with them); this header holds the helpers the selection, the document queries and the tools
// share: the document rectangle of a run, the content origin of a flow's owner, and the
// inverse of an element's transform.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/element.h"
#include "layout/line_block.h"
#include "rtl/geometry.h"

namespace qv {

// The document position of the origin of Owner's content box, in which the runs of its flow
// are placed (moved by Owner's scroll offsets, as the boxes inside it are).
rtl::TPointF FlowOrigin(TElement* Owner);
// The document position that GetRealLeft and GetRealTop give every box whose container Owner
// is (Owner's content origin less its scroll offsets), summed exactly as they sum it.
rtl::TPointF ContentOrigin(TStyledHTMLNode* Owner);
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
// can reach in the document (a text run its rectangle, a box and the start and end runs of an
// inline box its whole subtree: boxes, runs, overflowing and placed descendants; unbounded
// under a transform), summarised per block of
// runs, so that a search for a point walks, in flow order, only the blocks that can reach it.
// The document builds it on first use after a layout.
class THitTestIndex {
 public:
  explicit THitTestIndex(THtDocument& Doc);
  THitTestIndex(const THitTestIndex&) = delete;
  THitTestIndex& operator=(const THitTestIndex&) = delete;

  // Runs per block of the summaries, and blocks per group.
  static constexpr size_t BlockRuns = 16;
  // The runs of one flow: positions in the index's shared arrays.
  struct TFlowRuns {
    size_t Run = 0, Runs = 0;      // first run, number of runs
    size_t Block = 0, Blocks = 0;  // first block summary, number of blocks
    size_t Group = 0, Groups = 0;  // first group summary, number of groups
  };
  // The indexed runs of Flow, or null.
  const TFlowRuns* Find(const TFlow* Flow) const;
  // Calls Visit(run) for the runs of R that may reach Y, in flow order, until it answers False.
  template <typename F>
  void ForRunsAt(const TFlowRuns& R, float Y, F&& Visit) const {
    auto holds = [Y](const std::pair<float, float>& E) { return E.first <= Y && Y < E.second; };
    ForRunsWhere(R, holds, Visit);
  }
  // The same for the runs that may reach some point of [Top, Bottom].
  template <typename F>
  void ForRunsAcross(const TFlowRuns& R, float Top, float Bottom, F&& Visit) const {
    auto holds = [Top, Bottom](const std::pair<float, float>& E) { return E.first <= Bottom && Top < E.second; };
    ForRunsWhere(R, holds, Visit);
  }

 private:
  template <typename H, typename F>
  void ForRunsWhere(const TFlowRuns& R, const H& holds, F& Visit) const {
    for (size_t g = 0; g < R.Groups; ++g) {
      if (!holds(FGroupReach[R.Group + g])) continue;
      const size_t b1 = std::min(R.Blocks, (g + 1) * BlockRuns);
      for (size_t b = g * BlockRuns; b < b1; ++b) {
        if (!holds(FBlockReach[R.Block + b])) continue;
        const size_t r1 = std::min(R.Runs, (b + 1) * BlockRuns);
        for (size_t r = b * BlockRuns; r < r1; ++r)
          if (holds(FRunReach[R.Run + r]) && !Visit(FRuns[R.Run + r])) return;
      }
    }
  }

  std::unordered_map<const TFlow*, TFlowRuns> FFlows;
  // The runs of all flows, flow after flow, with the vertical reach of each (top, bottom), and
  // the reach of each block of BlockRuns runs and of each group of BlockRuns blocks.
  std::vector<THtLineBlock*> FRuns;
  std::vector<std::pair<float, float>> FRunReach, FBlockReach, FGroupReach;
};

}  // namespace qv
