// The device context of the metafile players: mapping logical units to the SVG's device units,
// font heights, the object table with the stock objects, saved states, the clip rectangle and
// the world transform.
#include <algorithm>
#include <cmath>
#include <limits>

#include "office/metafile/metafile_image.h"
#include "rtl/length_limits.h"

namespace qv {

namespace {

int32_t Clamp32(int64_t V) {
  return int32_t(std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One axis of the window to viewport mapping. Products and sums are taken wide and the result
// clamped, so hostile extents never wrap. Without a viewport extent the picture's frame is the
// viewport: a negative window extent (an axis that runs the other way) is mirrored into it, so
// the drawing lies inside the view box the window extent gives.
int32_t MapAxis(int32_t V, int32_t WindowOrg, int32_t WindowExt, int32_t ViewportOrg, int32_t ViewportExt) {
  if (ViewportExt != 0 && WindowExt != 0) {
    const long double prod = (long double)(int64_t(V) - WindowOrg) * ViewportExt;
    return MetafileRound(double(prod / WindowExt + ViewportOrg));
  }
  const int64_t d = int64_t(V) - WindowOrg;
  return Clamp32((WindowExt < 0 ? -d : d) + ViewportOrg);
}

}  // namespace

TPoint THtEMFImage::WindowToViewport(TPoint P) const {
  const TEMFState& S = State;
  return TPoint(MapAxis(P.X, S.WindowOrg.X, S.WindowExt.X, S.ViewportOrg.X, S.ViewportExt.X),
                MapAxis(P.Y, S.WindowOrg.Y, S.WindowExt.Y, S.ViewportOrg.Y, S.ViewportExt.Y));
}

TPoint THtEMFImage::LogicalToDevice(TPoint P) const {
  const THtMatrixData& M = State.WorldTransform;
  if (M.Flags != mfIdentity) {
    const float x = float(P.X), y = float(P.Y);
    P = TPoint(MetafileRound(double(x * M.a11() + y * M.a21() + M.a31())),
               MetafileRound(double(x * M.a12() + y * M.a22() + M.a32())));
  }
  return WindowToViewport(P);
}

float THtEMFImage::ScaleFontHeight(float H) const {
  float r = H * State.WorldTransform.a22();
  if (State.ViewportExt.X != 0 && State.WindowExt.X != 0)
    r = r * float(State.ViewportExt.X) / float(State.WindowExt.X);
  return r;
}

float THtEMFImage::LengthToPixels(const TEMFState& AState, float L) {
  switch (AState.MapMode) {
    case 2: return L * 9.6f / 25.4f;
    case 3: return L * 9.6f / 254.0f;
    case 4: return L * 96.0f / 100.0f;
    case 5: return L * 96.0f / 1000.0f;
    case 6: return L / 15.0f;
    default: return L;
  }
}

// --- object table ---

int32_t THtEMFImage::NewObjectSlot() {
  while (!FFreeSlots.empty()) {
    const int32_t i = *FFreeSlots.begin();
    FFreeSlots.erase(FFreeSlots.begin());
    if (size_t(i) < Objects.size() && !Objects[size_t(i)].InUse) {
      Objects[size_t(i)].InUse = true;
      return i;
    }
  }
  if (int64_t(Objects.size()) >= MaxObjects()) return -1;
  Objects.emplace_back();
  Objects.back().InUse = true;
  return int32_t(Objects.size() - 1);
}

TEMFObject* THtEMFImage::ObjectSlot(int32_t Index) {
  if (Index < 0 || Index >= MaxObjects()) return nullptr;
  while (size_t(Index) >= Objects.size()) {
    FFreeSlots.insert(int32_t(Objects.size()));
    Objects.emplace_back();
  }
  return &Objects[size_t(Index)];
}

void THtEMFImage::DeleteObject(int32_t Index) {
  if (Index < 0 || size_t(Index) >= Objects.size()) return;
  Objects[size_t(Index)].InUse = false;
  FFreeSlots.insert(Index);
}

void THtEMFImage::SelectObject(TMetafileRecord& Rec) {
  SelectObjectNumber(IsWMF ? int32_t(Rec.ReadI16()) + 1 : Rec.ReadI32());
}

void THtEMFImage::SelectObjectNumber(int32_t Number) {
  TEMFState& S = State;
  if (Number <= 0) {
    switch (uint32_t(Number) & 0x7FFFFFFFu) {
      case 0: S.BrushColor = 0xFFFFFFFF; break;
      case 1: S.BrushColor = 0xFFAAAAAA; break;
      case 2: S.BrushColor = 0xFF808080; break;
      case 3: S.BrushColor = 0xFF666666; break;
      case 4: S.BrushColor = 0xFF000000; break;
      case 5: S.BrushColor = 0; break;
      case 6: S.PenColor = 0xFFFFFFFF, S.PenWidth = 1.0f, S.PenStyle = -1; break;
      case 7: S.PenColor = 0xFF000000, S.PenWidth = 1.0f, S.PenStyle = -1; break;
      case 8: S.PenColor = 0, S.PenWidth = 0; break;
      default: break;
    }
    S.BrushStyle = -1;
    return;
  }
  // Deleted objects stay selectable: the slot keeps its values.
  if (size_t(Number - 1) >= Objects.size()) return;
  const TEMFObject& O = Objects[size_t(Number - 1)];
  switch (O.Kind) {
    case eotPen: {
      S.PenColor = O.PenColor;
      S.PenStyle = O.PenStyle;
      S.PenDash = O.PenDash;
      const THtMatrixData& M = S.WorldTransform;
      S.PenWidth = rtl::ClampLength(O.PenWidth * (std::fabs(M.a11()) + std::fabs(M.a12())));
      // An EMF pen's width is in logical units, mapped to the device as the coordinates are;
      // no pen is thinner than one device unit.
      if (!IsWMF && S.ViewportExt.X != 0 && S.WindowExt.X != 0 && S.PenWidth > 0)
        S.PenWidth = std::max(1.0f, rtl::ClampLength(float(S.PenWidth * std::fabs(double(S.ViewportExt.X) / S.WindowExt.X))));
      break;
    }
    case eotBrush:
      S.BrushColor = O.BrushColor;
      S.BrushStyle = O.BrushStyle;
      break;
    case eotFont:
      S.FontName = O.FontName;
      S.FontHeight = O.FontHeight;
      S.FontStyle = O.FontStyle;
      S.FontCharset = O.FontCharset;
      S.FontEscapement = O.FontEscapement;
      break;
    default: break;
  }
}

// --- saved states, clip, transform ---

void THtEMFImage::SaveDC() {
  FlushPath(true, true);
  if (SavedStates.size() >= kMaxSavedStates) {
    ++FIgnoredSaves;
    return;
  }
  SavedStates.push_back(State);
}

void THtEMFImage::RestoreDC() {
  FlushPath(true, true);
  if (FIgnoredSaves > 0) {
    --FIgnoredSaves;
    return;
  }
  // A restore without a saved state is ignored.
  if (SavedStates.empty()) return;
  State = std::move(SavedStates.back());
  SavedStates.pop_back();
}

void THtEMFImage::IntersectClipRect(TEMFState& AState, const TRect& R) {
  if (R.IsEmpty()) return;
  TRect& C = AState.ClipRect;
  const TRect I(std::max(C.Left, R.Left), std::max(C.Top, R.Top), std::min(C.Right, R.Right),
                std::min(C.Bottom, R.Bottom));
  C = I.IsEmpty() ? TRect() : I;
}

void THtEMFImage::ModifyWorldTransform(TMetafileRecord& Rec) {
  THtMatrixData X;
  for (float& v : X.Data) v = Rec.ReadFloat();
  X.UpdateFlags();
  const uint32_t Mode = Rec.ReadU32();
  THtMatrixData& W = State.WorldTransform;
  switch (Mode) {
    case 1: W.Reset(); break;
    case 2: W.Multiply(X); break;  // the XFORM first, then the old transform
    case 3: {
      const THtMatrixData Old = W;
      W = X;
      W.Multiply(Old);  // the old transform first, then the XFORM
      break;
    }
    default: W = X; break;
  }
}

}  // namespace qv
