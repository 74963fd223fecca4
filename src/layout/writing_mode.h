// Vertical writing modes. A vertical element lays its inline content out in logical
// coordinates, as if horizontal: lines as long as the box is tall, stacked downwards. When
// its lines are done they are turned: the inline axis runs down the page and the lines stand
// side by side, from right to left (vertical-rl, sideways-rl) or from left to right
// (vertical-lr, sideways-lr). Runs keep their logical sizes (THtLineBlock::Turned marks them);
// element boxes get physical rectangles.
#pragma once

#include "css/css_keyword_enums.h"

namespace qv {

class TElement;
class TFlow;
class THtLineBlock;
struct THtLineInfo;

// Whether Owner's lines are laid out vertically.
bool IsVerticalOwner(const TElement* Owner);

// The length of a line of a vertical element: its inner height when that is definite, else
// the room a vertical container gives its lines, else the viewport's height.
float VerticalLineSpace(TElement* Owner);

// A block-level child of a vertical flow, laid out and placed in the line Li: its box and run
// take logical sizes (its height along the line, its width across the lines), before the flow
// moves on past it.
void TurnBlockLine(THtLineInfo& Li, THtLineBlock* Run);

// An atomic inline box of a vertical line, just laid out: along the line it takes its height,
// across it its width, centred on the middle of the owner's text as browsers centre such boxes
// in vertical lines.
void TurnAtomicRun(THtLineBlock* Run);

// Turns the finished lines of F (its owner is vertical): runs and element boxes get their
// physical places, the owner's inner size takes the turned extent of its lines unless its
// width or height is given, and the flow's extents are swapped.
void ApplyWritingMode(TFlow& F, TCSSWritingMode Mode);

// The min-content and max-content widths of a vertical box, whose flow is F: the extent of its
// lines, which depends on no width, so they are laid out once to measure it.
void VerticalContentWidths(TFlow& F, float& Min, float& Max);

// The runs of F lie horizontally again (its owner is no longer vertical).
void ClearTurnedRuns(TFlow& F);

}  // namespace qv
