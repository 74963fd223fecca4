// Boxes that start their own block formatting context beside floats: they are laid out in the
// room the floats leave, never overlapping them. One that is wider than that room (a given
// width, a wide table) moves down to where it fits, below the floats if need be.
#pragma once

namespace qv {

class TElement;

// B, a block child of Owner laid out at Y beside Owner's floats (its FFloatRoom the room they
// take): when it is wider than the room left beside them, it is laid out again at the first
// y below where it fits; Y and Left receive its new place. False when it fits where it is.
bool PlaceBelowFloats(TElement* Owner, TElement* B, float& Y, float& Left);

// Before B is laid out beside Owner's floats: true when PlaceBelowFloats would move it below
// every float whatever its height; B's room is then none and Y and Left receive that place, so
// that it is laid out once, there.
bool GoesBelowAllFloats(TElement* Owner, TElement* B, float& Y, float& Left);

}  // namespace qv
