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
class THtDocument;
class THtLineBlock;
struct THtLineInfo;

// Whether run B of vertical text runs up the page (sideways-lr): its text starts at its bottom.
bool RunsUpward(const THtLineBlock* B);

// Whether E's lines run across its parent's (their writing modes differ): such a box starts a
// formatting context of its own.
bool TurnsAgainstParent(TElement* E);

// Whether Owner's lines are laid out vertically.
bool IsVerticalOwner(const TElement* Owner);

// The length of a line of a vertical element: its inner height when that is definite, else
// the room a vertical container gives its lines, else the viewport's height.
float VerticalLineSpace(TElement* Owner);

// The room across which a line of Owner runs: its inner width, or the line length of a vertical
// owner. Owner's floats share the same room.
float LineRoom(TElement* Owner);

// A float of a vertical flow, just laid out: its box takes logical sizes (its height along the
// lines, its width across them) so that it is placed among the lines as they are built.
void TurnFloatBox(TElement* E);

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
// lines, which depends on no width, so they are laid out once to measure it. A block in the
// flow of a vertical container is not measured (Min and Max stay): nothing reads its widths,
// and its container's measuring pass lays it out with the container's lines.
void VerticalContentWidths(TFlow& F, float& Min, float& Max);

// Flex containers in vertical writing are laid out on the page's axes: a row runs down the
// page, a column across it (from the right in vertical-rl), and lines of a wrapping container
// follow each other across the page the way the container's lines do.
TCSSFlexDirection PhysicalFlexDirection(const TElement* Owner, TCSSFlexDirection D);
TCSSFlexWrap PhysicalFlexWrap(const TElement* Owner, TCSSFlexWrap W);
// The alignment of an item across its line on the page's axes: across the page a vertical-rl
// container's lines start at the right (Across: the line's cross axis is horizontal).
TCSSAlignItems PhysicalFlexAlign(const TElement* Owner, TCSSAlignItems A, bool Across);
// A vertical flex container before its items are placed: when its lines have a given length
// (LengthGiven) it is as tall as that, else as tall as its items. True when Owner is vertical.
bool PrepareVerticalFlex(TElement* Owner, bool& LengthGiven);
// The width across which the items of a vertical flex container's row stretch: none (-1) when
// its width is not given (it is as wide as its lines of items), else its inner width.
float FlexCrossWidth(TElement* Owner);
// After the items of a vertical flex container were placed: a container whose width is not
// given takes the extent of its items across the page (Across) and stands as tall as its line
// length when that is given.
void FinishVerticalFlex(TFlow& F, float Across);

// After the layout of D: a page whose lines are vertical-rl (its root's, or its body's under a
// horizontal root) stands at the right edge of the view, as wide as its content; a body's box
// stands for the root's width then.
void PlaceVerticalRoot(THtDocument& D);

// A vertical item of a horizontal flex row laid out again at the height of its line keeps the
// width its line gave it (its own lines would otherwise size it again).
void HoldVerticalItemWidth(TElement* Item);

// The run of Owner's vertical flow nearest the document point (X, Y): in the column nearest the
// point across the page, the run nearest it down the column; inside a block of the flow, that
// block's nearest run. Null when the flow has no usable run.
THtLineBlock* NearestTurnedRun(TElement* Owner, float X, float Y);

// The runs of F lie horizontally again (its owner is no longer vertical).
void ClearTurnedRuns(TFlow& F);

// While one lives, the lines of Owner are being built: the length of its lines is found once
// and kept (dropped again when it ends). Asked for at every line, the length would otherwise be
// found again by a walk up the vertical boxes. The scopes of a thread form a chain, the latest
// first; the latest scope of an owner holds the length in force for it. The length is dropped
// when a build of the box's lines starts and when it ends, and not used when the box's own
// sides along the lines, its height, its float room or its definite-height flag differ from
// those it was found with (a child's margin may join the box's meanwhile). The boxes above stay
// as they are while this box's lines are built.
class TLineLengthScope {
 public:
  explicit TLineLengthScope(TElement* Owner);
  ~TLineLengthScope();
  TLineLengthScope(const TLineLengthScope&) = delete;
  TLineLengthScope& operator=(const TLineLengthScope&) = delete;

  // The latest scope of Owner on this thread, or null while none builds its lines.
  static TLineLengthScope* Of(const TElement* Owner);

  bool Known = false;
  bool DefiniteHeight = false;
  float Length = -1, Sides = 0, Height = 0, FloatRoom = 0;

 private:
  TElement* FOwner;
  TLineLengthScope* FOuter = nullptr;
};

}  // namespace qv
