// The local relayout after an edit against a fresh layout of the whole document: the box tree
// (layout_dump.h), the painted picture and the caret must be the same. Used by the relayout
// tests and, built with QV_FUZZ_COMPARE_RELAYOUT, by the editor's action fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/canvas_fmx.h"
#include "editor/windows/html_editor.h"
#include "fmx/bitmap.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

namespace qv::test {

struct TLayoutPicture {
  std::string Boxes;
  std::vector<uint8_t> Pixels;
  int32_t Width = 0, Height = 0;
};

// The box tree of Doc and, with Paint, its picture through the screen canvas (at most
// MaxHeight pixels of it).
inline TLayoutPicture PictureOf(THtDocument& Doc, bool Paint, int32_t MaxHeight = 2400) {
  TLayoutPicture r;
  r.Boxes = rtl::UTF16ToUTF8(LayoutBoxTree(Doc));
  if (!Paint) return r;
  r.Width = std::max(1, Doc.ClientWidth);
  r.Height = std::clamp(Doc.DocumentHeight, 1, MaxHeight);
  THtBitmapFMX bmp(r.Width, r.Height, false);
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, r.Width, r.Height), nullptr);
  scene.Bitmap = &bmp;
  THtCanvasFMX c;
  c.BeginScene(scene);
  TPaintOptions o;
  o.View = rtl::TRectF(0, 0, float(r.Width), float(r.Height));
  PaintDocument(Doc, c, o);
  c.EndScene();
  fmx::TBitmapData d;
  if (!bmp.Bitmap->Map(fmx::TMapAccess::Read, d)) return r;
  r.Pixels.resize(size_t(r.Width) * size_t(r.Height) * 4);
  for (int32_t y = 0; y < r.Height; ++y)
    std::memcpy(r.Pixels.data() + size_t(y) * size_t(r.Width) * 4, d.GetScanline(y), size_t(r.Width) * 4);
  bmp.Bitmap->Unmap(d);
  return r;
}

// The first line where two box trees part, for the message.
inline std::string FirstDifferentLine(const std::string& A, const std::string& B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  const size_t a = A.rfind('\n', i == 0 ? 0 : i - 1);
  const size_t start = a == std::string::npos ? 0 : a + 1;
  auto line = [start](const std::string& S) { return S.substr(start, S.find('\n', start) - start); };
  return "local: " + line(A) + "\nwhole: " + line(B);
}

// Lays E's document out whole again and compares: an empty text when the layout the edit left
// (boxes, picture with Paint, the caret with Caret) is that of the whole document, else what
// differs. The editor is left with the whole layout; with Caret its caret is put on the same
// element and character again. (Where the caret was last placed by other rules than the
// character's place, such as an input method's composition, only the layout is compared.)
inline std::string RelayoutDifference(THtmlEditor& E, bool Paint, bool Caret = true) {
  THtDocument* d = E.Doc();
  if (!d) return "no document";
  if (d->NeedsLayout() || d->NeedsRestyle()) return "the edit left a layout due";
  const TLayoutPicture local = PictureOf(*d, Paint);
  TElement* cur = E.Current();
  const int32_t pos = E.Caret.CurrentChar;
  const float x = E.Caret.X, y = E.Caret.Y;
  d->ResetCache();
  d->RecalcIndexes();
  d->CalcStyle(&d->Styles);
  d->Recalc();
  const TLayoutPicture whole = PictureOf(*d, Paint);
  if (local.Boxes != whole.Boxes) return "boxes differ\n" + FirstDifferentLine(local.Boxes, whole.Boxes);
  if (local.Height != whole.Height || local.Pixels != whole.Pixels) return "the pictures differ";
  if (Caret && cur && cur == E.Current()) {
    E.CarettoElement(cur, pos, false, false);
    if (E.Caret.X != x || E.Caret.Y != y)
      return "the caret stood at " + std::to_string(x) + "," + std::to_string(y) + ", not at " +
             std::to_string(E.Caret.X) + "," + std::to_string(E.Caret.Y);
  }
  return {};
}

}  // namespace qv::test
