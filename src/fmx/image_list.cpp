/*
 * Adds entries and draws them by index; each entry owns its bitmap through a pointer, so growing
 * the list leaves references to bitmaps valid.
 */
#include "fmx/image_list.h"

namespace fmx {

int32_t TImageList::Add(const rtl::String& Name) {
  FItems.push_back(TEntry{Name, std::make_unique<TBitmap>(FSize, FSize)});
  return int32_t(FItems.size() - 1);
}

bool TImageList::Draw(TCanvas& Canvas, const rtl::TRectF& R, int32_t Index, float Opacity) const {
  if (Index < 0 || Index >= Count()) return false;
  const TBitmap& b = *FItems[size_t(Index)].Picture;
  // An empty picture answers false too, even at a valid index.
  if (b.IsEmpty()) return false;
  Canvas.DrawBitmap(b, rtl::TRectF(0, 0, float(b.Width()), float(b.Height())), R, Opacity);
  return true;
}

}  // namespace fmx
