// The float manager of one block: where the floats placed inside the block sit, so that the
// layout engine can ask where the next float or line box fits and which horizontal edges the
// floats take at a given height. Floats are held per side as a short list of disjoint
// horizontal bands sorted by top, each with the distance its floats take from that side, so
// every question is a scan over a short sorted list. Coordinates are CSS pixels relative to the
// owner's content box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object.h"

namespace qv {

class TStyledHTMLNode;

// One band of a side: the rows Top up to (not including) Bottom. On the left side Edge is the x
// of the right outer edge of the floats in the band; on the right side the distance from the
// owner's right inner edge to the left outer edge of the floats.
struct TBlockSideRec {
  float Top = 0;
  float Bottom = 0;
  float Edge = 0;
  TStyledHTMLNode* Element = nullptr;  // the float whose insertion made the band; not owned
};

class TBlockSide : public TObject {
 public:
  // Sorted by Top and not overlapping, except that a band after several wholly covered ones
  // keeps its top when they are removed.
  std::vector<TBlockSideRec> Bands;
  float LastTop = 0;  // the greatest top of any band added since the last Clear

  // Removes all bands; LastTop 0.
  void Clear();
  // The greatest edge of the bands that overlap the rows Y1 to Y2 by at least one pixel; 0
  // when none.
  float EdgeBetween(float Y1, float Y2) const;
  // The bottom of the last band; 0 when the side is empty.
  float LastBottom() const;
  // The greatest edge of all bands and the bottom of the band that has it (the later band on
  // ties); both 0 when the side is empty.
  void MaxBottom(float& Edge, float& Bottom) const;
  // Inserts the band (Top, Bottom, Edge) of a float, merging it with the bands it overlaps;
  // nothing when Edge is 0 or less.
  void AddBand(float Top, float Bottom, float Edge, TStyledHTMLNode* Element);
  bool Empty() const { return Bands.empty(); }

  // True when the band with top T and bottom B overlaps the rows Y1 to Y2 by a pixel or more.
  static bool Overlaps(float T, float B, float Y1, float Y2) {
    return (Y1 <= T && T < Y2 - 1) || (T <= Y1 && Y1 < B - 1);
  }
};

class TBlockFloats : public TObject {
 public:
  // Both sides empty.
  explicit TBlockFloats(TStyledHTMLNode* AOwner);
  ~TBlockFloats() override;
  TBlockFloats(const TBlockFloats&) = delete;
  TBlockFloats& operator=(const TBlockFloats&) = delete;

  std::unique_ptr<TBlockSide> LeftSide;
  std::unique_ptr<TBlockSide> RightSide;
  float AvailableWidth = 0;          // the owner's inner width as last seen
  TStyledHTMLNode* Owner = nullptr;  // not owned
  // Vertical writing: the length of the owner's lines, which the floats share in place of its
  // inner width (negative: the inner width).
  float LineLength = -1;

  // Empties both sides and takes the owner's inner width, rounded to a whole number.
  void Clear();
  // Records a float whose outer rectangle the layout engine has settled; with ApplyRelative a
  // relatively positioned float counts at its shifted place. Floats of a block that does not
  // contain its floats are also handed up to its container's manager.
  void AddFloat(TStyledHTMLNode* Element, bool ApplyRelative);
  // Records a band directly (floats handed up from an inner block) and hands it further up.
  void AddFloatBand(TStyledHTMLNode* Element, float Top, float Bottom, float LeftEdge,
                    float RightEdge);
  // Replaces this block's bands by those of its container that reach into it, in this block's
  // coordinates.
  void PassToContainer();
  // The y from Y down at which a box W wide and H high fits beside the floats (or below them
  // when it clears a side or is wider than the available width); LeftEdge and RightEdge
  // receive the room the floats take there.
  float FindPlace(TStyledHTMLNode* Element, float& LeftEdge, float& RightEdge, bool ClearLeft,
                  bool ClearRight, float W, float Y, float H);
  // The room the floats take beside a line from Y, H high; the width left for the line.
  float GetEdges(float& LeftEdge, float& RightEdge, float Y, float H);

  // The room across which the floats stand: the owner's inner width, or its line length.
  float OwnerWidth() const;

  // True when Node keeps the floats placed inside it to itself: it starts its own block
  // formatting context. A text node never does.
  static bool ConfinesFloats(TStyledHTMLNode* Node);

 private:
  // Walks one side for FindPlace; Edge receives the room taken on that side.
  void WalkSide(const TBlockSide& S, TStyledHTMLNode* Element, float& Edge, float W, float& Y,
                float H) const;
  // Hands a band of one side up the chain of containers that do not confine their floats.
  void HandUp(TStyledHTMLNode* Element, float Top, float Bottom, float Edge, bool Left);
};

}  // namespace qv
