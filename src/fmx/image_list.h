// The framework's image list: named pictures of one size (16 x 16 by default), looked up by
// index, drawn into any rectangle of a canvas. Lists and grids take a list and draw an item's
// picture by its image index; an index outside the list draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

class TImageList {
 public:
  explicit TImageList(int32_t ASize = 16) : FSize(ASize) {}
  int32_t Size() const { return FSize; }
  int32_t Count() const { return int32_t(FItems.size()); }
  // Adds an entry with a cleared picture of the list's size and answers its index.
  int32_t Add(const rtl::String& Name);
  const rtl::String& Name(int32_t Index) const { return FItems.at(size_t(Index)).Name; }
  // The entry's picture, to draw into or to load.
  TBitmap& Bitmap(int32_t Index) { return *FItems.at(size_t(Index)).Picture; }
  const TBitmap& Bitmap(int32_t Index) const { return *FItems.at(size_t(Index)).Picture; }
  // Draws entry Index into R; False (and nothing drawn) for an index outside the list.
  bool Draw(TCanvas& Canvas, const rtl::TRectF& R, int32_t Index, float Opacity = 1) const;
  void Clear() { FItems.clear(); }

 private:
  struct TEntry {
    rtl::String Name;
    std::unique_ptr<TBitmap> Picture;
  };
  int32_t FSize;
  std::vector<TEntry> FItems;
};

}  // namespace fmx
