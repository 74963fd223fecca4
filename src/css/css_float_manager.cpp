/*
 * Tracks the room that floats take along the left and right of a block and finds where other boxes
 * fit beside them. Each side is a list of vertical bands ordered from top to bottom, whose edge is
 * measured inward from that side of the owner. AddFloat and AddFloatBand record a float in the
 * owner's map and hand it up through the containers until a box that confines its floats;
 * PassToContainer goes the other way and takes over the container's bands. FindPlace and GetEdges
 * then query both sides, after setting AvailableWidth, which WalkSide relies on.
 */
#include "css/css_float_manager.h"

#include <algorithm>

#include "css/css_computed_style.h"
#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/styled_node.h"

namespace qv {

// ---- TBlockSide ----

void TBlockSide::Clear() {
  Bands.clear();
  LastTop = 0;
}

// The widest edge among the bands that overlap the range decides; 0 means that nothing on this
// side is in the way.
float TBlockSide::EdgeBetween(float Y1, float Y2) const {
  float edge = 0;
  for (const TBlockSideRec& b : Bands)
    if (Overlaps(b.Top, b.Bottom, Y1, Y2)) edge = std::max(edge, b.Edge);
  return edge;
}

float TBlockSide::LastBottom() const { return Bands.empty() ? 0 : Bands.back().Bottom; }

// With equal edges the later band wins, so Bottom is that of the last band among the widest: edges
// 80, 120, 120 give the third band's bottom. An empty side gives 0 for both.
void TBlockSide::MaxBottom(float& Edge, float& Bottom) const {
  Edge = 0;
  Bottom = 0;
  for (size_t i = 0; i < Bands.size(); ++i)
    if (i == 0 || Bands[i].Edge >= Edge) {
      Edge = Bands[i].Edge;
      Bottom = Bands[i].Bottom;
    }
}

void TBlockSide::AddBand(float T, float B, float E, TStyledHTMLNode* Element) {
  // Written as a negation so that an edge that is not a number is rejected along with zero and
  // negative ones.
  if (!(E > 0)) return;
  T = std::max(0.0f, T);
  LastTop = std::max(LastTop, T);
  const TBlockSideRec band{T, B, E, Element};
  if (!Bands.empty() && Bands.front().Top >= B) {
    Bands.insert(Bands.begin(), band);
    return;
  }
  // Finds the first band that ends below T. A band ending exactly at T only touches the new one
  // and is left alone.
  size_t p = 0;
  while (p < Bands.size() && !(Bands[p].Bottom > T)) ++p;
  if (p == Bands.size()) {
    Bands.push_back(band);
    return;
  }
  if (Bands[p].Top == T && Bands[p].Bottom == B) {
    Bands[p].Edge = std::max(Bands[p].Edge, E);
    return;
  }
  if (Bands[p].Top >= B) {
    Bands.insert(Bands.begin() + std::ptrdiff_t(p), band);
    return;
  }
  // The new band overlaps band p. Cut off the part of p above the new band; it keeps its edge.
  if (Bands[p].Top < T) {
    // For example, bands 0 to 100 with edge 50 and a new band 20 to 40 with edge 80 become 0 to 20
    // (50), 20 to 40 (80) and 40 to 100 (50). After the insertion p must step on, since the old
    // band has moved one place down.
    TBlockSideRec upper = Bands[p];
    upper.Bottom = T;
    Bands.insert(Bands.begin() + std::ptrdiff_t(p), upper);
    ++p;
  }
  Bands[p].Top = T;
  if (Bands[p].Bottom >= B) {
    if (Bands[p].Bottom > B) {
      // The part below the new band is copied before the bottom and edge of p are overwritten, as
      // it needs the old values of both.
      TBlockSideRec lower = Bands[p];
      lower.Top = B;
      Bands.insert(Bands.begin() + std::ptrdiff_t(p) + 1, lower);
    }
    Bands[p].Bottom = B;
    Bands[p].Edge = E;
    return;
  }
  Bands[p].Bottom = B;
  Bands[p].Edge = E;
  // The following bands that end within the new band are wholly covered.
  size_t q = p + 1;
  while (q < Bands.size() && Bands[q].Bottom <= B) ++q;
  if (q == Bands.size()) {
    Bands.resize(p + 1);
  } else if (q == p + 1) {
    if (Bands[q].Top < B) Bands[q].Top = B;
  } else {
    Bands.erase(Bands.begin() + std::ptrdiff_t(p) + 1, Bands.begin() + std::ptrdiff_t(q));
  }
}

// ---- TBlockFloats ----

TBlockFloats::TBlockFloats(TStyledHTMLNode* AOwner)
    : LeftSide(std::make_unique<TBlockSide>()),
      RightSide(std::make_unique<TBlockSide>()),
      Owner(AOwner) {}

TBlockFloats::~TBlockFloats() = default;

// Decides where a float's influence ends: HandUp stops climbing at such a node, and
// PassToContainer takes no bands into it. Text never confines, and a node without a style does so
// only when it is the body.
bool TBlockFloats::ConfinesFloats(TStyledHTMLNode* Node) {
  if (Node->IsText()) return false;
  if (TBaseElementStyle* s = Node->FStyle.get()) {
    switch (s->FDisplay) {
      case dsInlineBlock:
      case dsTable:
      case dsTableRow:
      case dsTableCell:
      case dsFlex:
      case dsInlineFlex:
      case dsInlineTable:
        return true;
      default:
        break;
    }
    switch (s->FPosition) {
      case epAbsolute:
      case epFixed:
      case epRunning:
        return true;
      default:
        break;
    }
    if (Node->IsFloated()) return true;
    if (OverflowX(*s) != eoVisible || OverflowY(*s) != eoVisible) return true;
    // A box whose lines run across its parent's keeps its floats (their places are in the
    // coordinates of its own lines).
    if (TBaseElementStyle* p = s->ParentStyle(); p && WritingMode(*s) != WritingMode(*p)) return true;
  }
  return Node->Tag() == u"body";
}

// A negative LineLength means that none is set, and the inner width is used; a length of 0 counts
// as set.
float TBlockFloats::OwnerWidth() const { return LineLength >= 0 ? LineLength : Owner->InnerWidth; }

void TBlockFloats::Clear() {
  LeftSide->Clear();
  RightSide->Clear();
  AvailableWidth = float(SaturatedRound(OwnerWidth()));
}

void TBlockFloats::HandUp(TStyledHTMLNode* Element, float Top, float Bottom, float Edge,
                          bool Left) {
  // Walks up iteratively: the chain of containers can be as long as the document is deep.
  TStyledHTMLNode* owner = Owner;
  while (owner->Parent() && !ConfinesFloats(owner)) {
    TStyledHTMLNode* container = owner->Container;
    // A node that is its own container would keep this loop running forever.
    if (!container || container == owner) return;
    float along = 0, across = 0, endGap = 0;
    if (owner->TurnedFloatFrame(along, across, endGap)) {
      // Both lay their lines out turned: the band moves along the container's lines.
      Top += across;
      Bottom += across;
      Edge += Left ? along : endGap;
    } else {
      const rtl::TRectF r = owner->InnerRect();
      Top += r.Top;
      Bottom += r.Top;
      // Edges grow by the gap on their own side. If the owner's inner box spans 20 to 470 in a
      // container 500 wide, a left edge of 100 becomes 120 and a right edge of 100 becomes 130.
      Edge += Left ? r.Left : container->InnerWidth - r.Right;
    }
    TBlockFloats* map = container->GetFloatMap();
    (Left ? map->LeftSide : map->RightSide)->AddBand(Top, Bottom, Edge, Element);
    // A side that takes no room in the container is not handed on.
    if (!(Edge > 0)) return;
    owner = container;
  }
}

void TBlockFloats::AddFloat(TStyledHTMLNode* Element, bool ApplyRelative) {
  // This is a copy: the relative offset below moves only the recorded band, not the element's own
  // rectangle.
  rtl::TRectF r = Element->OuterRect;
  // An inverted rectangle has no area either.
  if (!(r.Bottom - r.Top > 0) || !(r.Right - r.Left > 0)) return;
  TBaseElementStyle* s = Element->FStyle.get();
  if (!s) return;
  if (ApplyRelative && s->FPosition == epRelative) {
    TStyledHTMLNode* c = Element->Container;
    float dx = 0;
    if (s->HasProp(cspLeft)) {
      float v = 0;
      if (s->GetTransitionValue(cspLeft, v)) {
        dx = s->Zoom != 0 ? v / s->Zoom : v;
      } else {
        TMeasure m;
        s->GetMeasureProp(cspLeft, m, c ? &c->InnerWidth : nullptr, false, false);
        dx = m.Px();
      }
    }
    TMeasure m;
    s->GetMeasureProp(cspTop, m, c ? &c->InnerHeight : nullptr, false, true);
    const float dy = m.Px();
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  }
  switch (Float(*s)) {
    case fLeft:
      LeftSide->AddBand(r.Top, r.Bottom, r.Right, Element);
      HandUp(Element, r.Top, r.Bottom, r.Right, true);
      break;
    case fRight: {
      // Right edges count from the owner's right side: a float starting at x 300 in a width of 400
      // has edge 100.
      const float edge = OwnerWidth() - r.Left;
      RightSide->AddBand(r.Top, r.Bottom, edge, Element);
      HandUp(Element, r.Top, r.Bottom, edge, false);
      break;
    }
    default:
      break;
  }
}

void TBlockFloats::AddFloatBand(TStyledHTMLNode* Element, float Top, float Bottom,
                                float LeftEdge, float RightEdge) {
  if (LeftEdge > 0) LeftSide->AddBand(Top, Bottom, LeftEdge, Element);
  if (RightEdge > 0) RightSide->AddBand(Top, Bottom, RightEdge, Element);
  if (LeftEdge > 0) HandUp(Element, Top, Bottom, LeftEdge, true);
  if (RightEdge > 0) HandUp(Element, Top, Bottom, RightEdge, false);
}

// Replaces the owner's bands with those of its container, shifted into the owner's coordinates. It
// uses the owner's position within the container, so that must be set before the call. On the
// early returns the present bands stay as they are.
void TBlockFloats::PassToContainer() {
  if (!Owner->Parent() || ConfinesFloats(Owner)) return;
  TStyledHTMLNode* container = Owner->Container;
  if (!container || container == Owner || !container->FFloatMap) return;
  const TBlockFloats& from = *container->FFloatMap;
  auto take = [](const TBlockSide& src, TBlockSide& dst, float dy, float dx) {
    dst.Clear();
    for (const TBlockSideRec& b : src.Bands) {
      const float edge = b.Edge - dx;
      const float bottom = b.Bottom - dy;
      // Bands that end above the owner or do not reach into it are dropped, and a top above it is
      // cut to 0. With dy 30 and dx 20, a band 0 to 80 with edge 120 becomes 0 to 50 with edge
      // 100.
      if (edge > 0 && bottom > 0)
        dst.Bands.push_back({std::max(0.0f, b.Top - dy), bottom, edge, b.Element});
    }
  };
  float along = 0, across = 0, endGap = 0;
  if (Owner->TurnedFloatFrame(along, across, endGap)) {
    // Both lay their lines out turned: the bands are taken in the container's line coordinates.
    take(*from.LeftSide, *LeftSide, across, along);
    take(*from.RightSide, *RightSide, across, endGap);
    return;
  }
  take(*from.LeftSide, *LeftSide, Owner->OuterRect.Top + Owner->TopDelta(),
       Owner->OuterRect.Left + Owner->LeftDelta());
  const rtl::TRectF r = Owner->InnerRect();
  take(*from.RightSide, *RightSide, r.Top, container->InnerWidth - r.Right);
}

// Moves Y down past the bands of one side until a box of W by H fits beside them, and sets Edge to
// the room taken there. The walk ends at the element's own band, so that a float already recorded
// is not pushed down by itself.
void TBlockFloats::WalkSide(const TBlockSide& S, TStyledHTMLNode* Element, float& Edge, float W,
                            float& Y, float H) const {
  Edge = 0;
  const std::vector<TBlockSideRec>& bands = S.Bands;
  if (std::none_of(bands.begin(), bands.end(),
                   [Y](const TBlockSideRec& b) { return b.Bottom > Y; }))
    return;
  if (W >= AvailableWidth) {
    Y = std::max(Y, S.LastBottom());
    return;
  }
  size_t i = 0;
  for (; i < bands.size() && bands[i].Bottom <= Y; ++i)
    if (bands[i].Element == Element) return;
  for (; i < bands.size() && bands[i].Element != Element; ++i) {
    const TBlockSideRec& b = bands[i];
    if (b.Top > Y + H || (b.Top == Y + H && H > 0)) {
      // An earlier pass may have left the edge of a band that Y has since moved below, so it is
      // reset; the box fits above this band.
      Edge = 0;
      return;
    }
    if (Y + H >= b.Bottom && b.Edge <= AvailableWidth - W) {
      Edge = b.Edge;
      return;
    }
    Edge = S.EdgeBetween(Y, Y + H);
    if (Edge <= AvailableWidth - W) return;
    // Too narrow here, so the search goes on below this band. With 300 available, a box 250 wide
    // and 20 high at y 0 meets a band 0 to 40 with edge 100 and moves to y 40.
    Y = b.Bottom;
  }
  if (i == bands.size()) Edge = 0;
}

float TBlockFloats::FindPlace(TStyledHTMLNode* Element, float& LeftEdge, float& RightEdge,
                              bool ClearLeft, bool ClearRight, float W, float Y, float H) {
  LeftEdge = 0;
  RightEdge = 0;
  AvailableWidth = OwnerWidth();
  const TBlockSide& left = *LeftSide;
  const TBlockSide& right = *RightSide;
  if (left.Empty() && right.Empty()) return Y;
  const bool wide = W > AvailableWidth;
  auto clearSide = [&](const TBlockSide& S) {
    // Y moves only if the side blocks the box where it stands, but then below all of that side's
    // bands.
    if (S.EdgeBetween(Y, Y + H) != 0) Y = std::max(Y, S.LastBottom());
  };
  if (ClearLeft || wide) clearSide(left);
  if (ClearRight || wide) {
    clearSide(right);
    // Clearing the right may have moved the box down into left bands it did not touch before. With
    // a left band 50 to 90, a right band 0 to 40 and a box 20 high at y 0, Y goes to 40 and then
    // to 90.
    if (ClearLeft || wide) clearSide(left);
  }
  if (wide || (ClearLeft && ClearRight)) return Y;
  if (Y >= left.LastBottom() && Y >= right.LastBottom()) return Y;
  // A side is free when it was cleared above, is empty or ends above Y. With one side free, only
  // the other needs walking, band by band instead of by pixels.
  const bool leftFree = ClearLeft || left.Empty() || Y >= left.LastBottom();
  const bool rightFree = ClearRight || right.Empty() || Y >= right.LastBottom();
  if (leftFree) {
    WalkSide(right, Element, RightEdge, W, Y, H);
  } else if (rightFree) {
    WalkSide(left, Element, LeftEdge, W, Y, H);
  } else {
    // Both sides constrain: move down pixel by pixel until the box fits between them, for at
    // most 3000 pixels. The steps are counted rather than measured, so that a y too large for
    // a pixel step to change it (or not a number) cannot hold the search forever.
    for (int32_t moved = 0;;) {
      LeftEdge = left.EdgeBetween(Y, Y + H);
      RightEdge = right.EdgeBetween(Y, Y + H);
      if (AvailableWidth >= LeftEdge + RightEdge + W) break;
      Y += 1;
      if (++moved > 3000) break;
    }
  }
  return Y;
}

// Reports the room at a fixed Y without moving it, unlike FindPlace. A width of 400 with edges 120
// and 90 leaves 190; edges that meet or cross leave 0, never a negative width.
float TBlockFloats::GetEdges(float& LeftEdge, float& RightEdge, float Y, float H) {
  LeftEdge = 0;
  RightEdge = 0;
  AvailableWidth = OwnerWidth();
  const TBlockSide& left = *LeftSide;
  const TBlockSide& right = *RightSide;
  if ((left.Empty() && right.Empty()) ||
      (Y >= left.LastBottom() && Y >= right.LastBottom()))
    return AvailableWidth;
  LeftEdge = left.EdgeBetween(Y, Y + H);
  RightEdge = right.EdgeBetween(Y, Y + H);
  return std::max(0.0f, AvailableWidth - LeftEdge - RightEdge);
}

}  // namespace qv
