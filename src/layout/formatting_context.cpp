#include "layout/formatting_context.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "css/css_float_manager.h"
#include "layout/element.h"
#include "layout/writing_mode.h"

namespace qv {

namespace {

// Hostile pages may place very many floats: past this many candidate places the box simply
// goes below all of them.
constexpr size_t kMaxPlaces = 4096;
// A box laid out again below the floats lays out again every box inside it that did the same:
// nested, the work doubles at each level. Past this many such layouts inside one another a box
// is moved below the floats as it was laid out beside them (in less room, so its content fits).
constexpr int32_t kMaxNestedRelayouts = 2;
thread_local int32_t nestedRelayouts = 0;

struct TNestedRelayout {
  TNestedRelayout() { ++nestedRelayouts; }
  ~TNestedRelayout() { --nestedRelayouts; }
  TNestedRelayout(const TNestedRelayout&) = delete;
  TNestedRelayout& operator=(const TNestedRelayout&) = delete;
};

// The room a side's floats take beside [Y, Y + H), without the one-pixel overlap that lines
// are allowed: a box of its own formatting context never touches a float.
float StrictEdge(const TBlockSide* S, float Y, float H) {
  float edge = 0;
  if (S)
    for (const TBlockSideRec& b : S->Bands)
      if (b.Top < Y + H && Y < b.Bottom) edge = std::max(edge, b.Edge);
  return edge;
}

// The places below Y where the room beside the floats can grow: the bottoms of the floats,
// ascending.
std::vector<float> FloatBottomsBelow(const TBlockFloats* Fm, float Y) {
  std::vector<float> places;
  for (const TBlockSide* s : {Fm->LeftSide.get(), Fm->RightSide.get()})
    if (s)
      for (const TBlockSideRec& b : s->Bands)
        if (b.Bottom > Y && places.size() < kMaxPlaces) places.push_back(b.Bottom);
  std::sort(places.begin(), places.end());
  return places;
}

}  // namespace

bool GoesBelowAllFloats(TElement* Owner, TElement* B, float& Y, float& Left) {
  TBlockFloats* fm = Owner->FFloatMap;
  if (!fm || !(B->FFloatRoom > 0)) return false;
  const TDisplayStyle d = B->DisplayOf();
  if (d == dsTable || d == dsInlineTable || B->IsReplacedElement()) return false;
  // The width the box takes in the room beside the floats, as its layout finds it.
  B->CalcSizeFlags(false);
  B->ClampBoxSides();
  B->CalcContentSize(B->InnerDeltaX() + B->OuterX(), B->InnerDeltaY() + B->OuterY(), B->MinWidth(), B->MaxWidth());
  const bool turned = IsVerticalOwner(Owner);
  const float room = turned ? LineRoom(Owner) : Owner->InnerWidth;
  const float inner = std::round(std::isfinite(room) ? room : 0);
  float w = B->InnerWidth + B->InnerDeltaX() + B->OuterX();
  if (turned) {
    // Along turned lines the box is as long as it is tall, which its layout finds only: its
    // given height (or none) and its sides along the lines are the least it takes. When even
    // that fits nowhere beside the floats, the box goes below them whatever it holds.
    const bool given = B->SizeFlags.Contains(sfDefiniteHeight) && !B->FStyle->Height().GetAuto();
    w = (given ? B->InnerHeight : 0) + B->InnerDeltaY() + B->OuterY();
  }
  if (!std::isfinite(w) || w <= inner - B->FFloatRoom + 0.5f) return false;
  const std::vector<float> places = FloatBottomsBelow(fm, Y);
  if (places.empty()) return false;
  const float last = places.back();
  // Room beside the floats only shrinks as the box grows taller: a place where even a box one
  // pixel tall does not fit takes none, whatever the box's height.
  for (const TBlockSide* s : {fm->LeftSide.get(), fm->RightSide.get()})
    if (s)
      for (const TBlockSideRec& b : s->Bands)
        if (b.Bottom > last) return false;
  for (size_t i = 0; i + 1 < places.size(); ++i) {
    const float pl = std::round(StrictEdge(fm->LeftSide.get(), places[i], 1));
    const float pr = std::round(StrictEdge(fm->RightSide.get(), places[i], 1));
    if (pl + pr + w <= inner + 0.5f || pl + pr == 0) return false;
  }
  B->FFloatRoom = 0;
  Y = last;
  Left = 0;
  return true;
}

bool PlaceBelowFloats(TElement* Owner, TElement* B, float& Y, float& Left) {
  TBlockFloats* fm = Owner->FFloatMap;
  if (!fm || !(B->FFloatRoom > 0)) return false;
  // Beside turned lines the box is as long along them as it is tall, and the floats share the
  // length of the lines.
  const bool turned = IsVerticalOwner(Owner);
  const float room = turned ? LineRoom(Owner) : Owner->InnerWidth;
  const float inner = std::round(std::isfinite(room) ? room : 0);
  const float w = turned ? B->CalcHeight() : B->CalcWidth();
  const float h = std::max(1.0f, turned ? B->CalcWidth() : B->CalcHeight());
  if (!std::isfinite(w) || !std::isfinite(h) || w <= inner - B->FFloatRoom + 0.5f) return false;
  const std::vector<float> places = FloatBottomsBelow(fm, Y);
  if (places.empty()) return false;
  float y = places.back(), l = 0, r = 0;
  for (float p : places) {
    const float pl = std::round(StrictEdge(fm->LeftSide.get(), p, h));
    const float pr = std::round(StrictEdge(fm->RightSide.get(), p, h));
    if (pl + pr + w <= inner + 0.5f || pl + pr == 0) {
      y = p, l = pl, r = pr;
      break;
    }
  }
  // Laid out again in the room at its new place (none once it is below every float).
  B->FFloatRoom = l + r;
  if (nestedRelayouts >= kMaxNestedRelayouts) {
    B->OffsetRects(l - B->OuterRect.Left, y - B->OuterRect.Top);
  } else {
    B->OuterRect = rtl::TRectF(l, y, l + B->CalcWidth(), y + B->CalcHeight());
    TNestedRelayout nested;
    B->CalcLayout();
  }
  Y = y;
  Left = l;
  return true;
}

}  // namespace qv
