/*
 * Records markup as a drawing that an image then owns, and separately clears the picture pointers
 * held by an element tree. The image is written only after parsing, layout and painting are done,
 * so a false return leaves it as it was.
 */
#include "layout/markup_images.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "canvas/meta_canvas.h"
#include "canvas/meta_records.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/replaced_elements.h"
#include "rtl/codepage.h"

namespace qv {

bool IsMarkupData(const uint8_t* B, size_t Len) {
  // The length is tested first, so the two bytes are read only when they exist.
  return Len > 5 && B[0] == '<' && (B[1] == '?' || B[1] == 's');
}

bool IsMarkupData(const TBytes& B) { return IsMarkupData(B.data(), B.size()); }

bool RenderMarkupImage(THtImage& Image, const TBytes& Bytes, const String& Text, THtDocument* Host) {
  // A host at level 4 would give 5, which is refused before anything is parsed.
  const int32_t level = Host ? Host->NestingLevel + 1 : 1;
  if (level > MaxNestingLevel) return false;
  String text = !Text.empty() ? Text : rtl::DecodeText(Bytes.data(), Bytes.size());
  if (text.empty()) return false;
  auto doc = std::make_unique<THtDocument>();
  doc->NestingLevel = level;
  // The recorded text refers to its fonts: they come from the host, which outlives its
  // pictures, instead of the private document's own collection.
  THtFontCollection* fonts = nullptr;
  if (Host) {
    doc->CanvasClass = Host->CanvasClass;
    fonts = Host->FontCollection.get();
  }
  if (!fonts && doc->CanvasClass) fonts = doc->CanvasClass->SharedFontCollection();
  if (fonts) doc->FontCollection.reset(fonts);  // the document's own (still empty) one goes
  // Declared after doc, so it is destroyed first on every way out: the borrowed collection is
  // released before the document's destructor could delete it.
  struct TGiveBack {
    THtDocument* D;
    bool Borrowed;
    ~TGiveBack() {
      if (Borrowed) (void)D->FontCollection.release();
    }
  } giveBack{doc.get(), fonts != nullptr};
  try {
    doc->Parse(text);
    doc->CalcSize(300, 150);
  } catch (const rtl::Exception&) {
    return false;
  }
  // Non-finite and negative sizes become 0, and 20000 becomes 16384.
  auto side = [](float v) {
    if (!std::isfinite(v)) return 0;
    return int32_t(std::clamp(std::lround(v), 0l, long(MaxMarkupImageSide)));
  };
  int32_t w = side(doc->ContentWidth), h = side(doc->ContentHeight);
  if (w == 0) w = 1000;
  if (h == 0) h = 1000;
  // The canvas never frees a list it was given: the picture takes it over.
  std::unique_ptr<THtMetaList> list(new THtMetaList(true));
  THtMetaCanvas C;
  C.SetMeta(list.get());
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, w, h), nullptr);
  scene.ClipRect = scene.ViewPort;
  C.BeginScene(scene);
  TPaintOptions opt;
  opt.View = rtl::TRectF(0, 0, float(w), float(h));
  C.SaveState();
  C.IntersectClip(rtl::TRectF(0, 0, float(w), float(h)));
  PaintDocument(*doc, C, opt);
  C.RestoreState();
  C.EndScene();
  // An owned recording is freed before it is replaced, a borrowed one is just dropped. The new
  // list is owned, so a later call frees it in turn.
  if (Image.Meta && !Image.MetaBorrowed && MetaListOps.Free) MetaListOps.Free(Image.Meta);
  Image.Meta = list.release();
  Image.MetaBorrowed = false;
  Image.IsMeta = true;
  Image.Width = w;
  Image.Height = h;
  Image.Loaded = true;
  if (Image.Format == hifUnknown) Image.Format = hifSVG;
  return true;
}

void ClearSharedImageRefs(TElement* E) {
  if (!E) return;
  // An explicit stack replaces recursion, so a deep tree cannot exhaust the call stack. Before and
  // After are pushed in addition to the children.
  std::vector<TElement*> stack{E};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (auto* img = dynamic_cast<TImageElement*>(e)) img->HI = nullptr;
    e->ForgetBackgroundPicture();
    for (TStyledHTMLNode* p : {e->Before, e->After})
      if (auto* pe = AsElement(p)) stack.push_back(pe);
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
}

}  // namespace qv
