// THtDocument: its pictures. Every picture the document's elements ask for comes through
// GetImage: inline data: URLs, the cache, virtual sources, the background loader, the host's
// handlers, and local files through the one resolver (resource_loader.h).
#include <algorithm>
#include <memory>

#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/image_cache.h"
#include "layout/image_loader.h"
#include "layout/markup_images.h"
#include "layout/resource_loader.h"
#include "rtl/strings.h"

namespace qv {

namespace {

bool ContainsSvg(const String& Url) { return rtl::AsciiLowerCase(Url).find(u".svg") != String::npos; }

// A new picture of the document's canvas family.
THtImage* NewImage(THtDocument& Doc, const String& Url) {
  const THtImageClass* cls = Doc.CanvasClass ? Doc.CanvasClass->ImageClass() : THtImage::ClassRef();
  THtImage* I = cls->Create();
  I->Url = Url;
  return I;
}

// Loads Bytes into I: markup is drawn through a private document, anything else decoded by the
// picture class (a picture that does not decode ends failed and shows its placeholder).
void FillImage(THtDocument& Doc, THtImage& I, const TBytes& Bytes, bool Markup) {
  if (Markup || IsMarkupData(Bytes)) {
    I.LoadFromBytes(Bytes, true);
    I.Format = hifSVG;
    if (!RenderMarkupImage(I, Bytes, String(), &Doc)) I.State = hisFailed;
  } else {
    // A picture that would take the document's pictures beyond their budget is not decoded:
    // its box keeps the size the picture declares and shows the placeholder.
    int64_t w = 0, h = 0;
    THtSharedImages* shared = Doc.SharedImages.get();
    if (shared && DeclaredPictureSize(Bytes, w, h) && w * h > DocumentPixelBudget() - shared->DecodedPixels) {
      DetectImageFormat(I, Bytes);
      I.Width = int32_t(std::min<int64_t>(w, INT32_MAX));
      I.Height = int32_t(std::min<int64_t>(h, INT32_MAX));
      I.State = hisFailed;
      return;
    }
    I.LoadFromBytes(Bytes, false);
    if (!I.Loaded) I.State = hisFailed;
    else if (shared) shared->DecodedPixels += int64_t(I.Width) * I.Height;
  }
  if (I.State != hisFailed) I.State = hisLoaded;
}

}  // namespace

TBytes THtDocument::ImageFiletoBytes(const String& FileName) {
  TBytes b;
  if (!FileName.empty()) ReadResourceFile(FileName, b);
  return b;
}

THtImage* THtDocument::GetImage(const String& Url, TElement* Element, bool SetURLOnly) {
  if (!SharedImages) SharedImages = std::make_unique<THtSharedImages>();
  THtImage* found = nullptr;
  TDataURL data;
  if (ParseDataURL(Url, data)) {
    String key = DataURLKey(data);
    if (SharedImages->Find(key, Url, found)) return found;
    TBytes bytes = DataURLBytes(data);
    std::unique_ptr<THtImage> I(NewImage(*this, String()));
    FillImage(*this, *I, bytes, data.MediaType == u"image/svg+xml");
    return SharedImages->Add(key, Url, I.release());
  }
  if (Url.empty()) return nullptr;
  if (SharedImages->Find(Url, Url, found)) return found;
  auto g = GetHtGlobal();
  // 1. A source built into the program.
  if (g->IsVirtualImage(Url)) {
    TBytes bytes;
    if (g->GetImage(this, Url, bytes)) {
      std::unique_ptr<THtImage> I(NewImage(*this, Url));
      FillImage(*this, *I, bytes, ContainsSvg(Url));
      return SharedImages->Add(Url, Url, I.release());
    }
  }
  // 2. The background loader fills an empty picture later.
  if (BackgroundImageLoading) {
    std::unique_ptr<THtImage> I(NewImage(*this, Url));
    bool queued = false;
    if (OnGetImage || g->OnGetUrl) queued = g->LoadImage(this, Url, I.get(), false);
    if (!queued) {
      // Nothing would answer in the background: a local file is read here, or it failed.
      String path;
      TBytes bytes;
      if (!PackageBase && !IsWebReference(Url) && ResolveInFolder(ResourceBase, Url, path) &&
          ReadResourceFile(path, bytes))
        FillImage(*this, *I, bytes, ContainsSvg(Url));
      else
        I->State = hisFailed;
    }
    return SharedImages->Add(Url, Url, I.release());
  }
  // 3. A picture object from the host.
  if (OnGetImageObject) {
    if (THtImage* I = OnGetImageObject(this, Url, Element)) {
      I->State = hisLoaded;
      I->Url = Url;
      return SharedImages->Add(Url, Url, I);
    }
  }
  // 4. Only the address, for canvases that keep references.
  if (SetURLOnly) return SharedImages->Add(Url, Url, NewImage(*this, Url));
  // 5. The host's bytes.
  if (OnGetImage) {
    TBytes bytes = OnGetImage(this, Url, Element);
    if (bytes.size() > MaxResourceBytes) bytes.clear();
    if (!bytes.empty()) {
      std::unique_ptr<THtImage> I(NewImage(*this, Url));
      FillImage(*this, *I, bytes, ContainsSvg(Url));
      return SharedImages->Add(Url, Url, I.release());
    }
  } else if (!g->OnGetUrl && !PackageBase && !IsWebReference(Url)) {
    // 6. A local file inside the document's folder.
    String path;
    TBytes bytes;
    if (ResolveInFolder(ResourceBase, Url, path) && ReadResourceFile(path, bytes)) {
      std::unique_ptr<THtImage> I(NewImage(*this, Url));
      FillImage(*this, *I, bytes, ContainsSvg(Url));
      return SharedImages->Add(Url, Url, I.release());
    }
  }
  // 7. The text of the address from the hosts' resolvers.
  String text;
  if (OnGetUrl) {
    if (!OnGetUrl(Url, text)) text.clear();
  } else if (g->OnGetUrl) {
    text = g->GetURL(this, Url, Element);
  }
  if (!text.empty()) {
    std::unique_ptr<THtImage> I(NewImage(*this, Url));
    if (ContainsSvg(Url) || (text.size() > 5 && text[0] == u'<')) {
      I->Format = hifSVG;
      if (!RenderMarkupImage(*I, TBytes(), text, this)) I->State = hisFailed;
    } else {
      I->LoadFromString(text);
    }
    if (I->State != hisFailed) I->State = hisLoaded;
    return SharedImages->Add(Url, Url, I.release());
  }
  // Nothing gave a picture: remembered, so the address is not tried again.
  return SharedImages->Add(Url, Url, nullptr);
}

bool THtDocument::TakeLoadedImages() {
  THtGlobal* g = ExistingHtGlobal();
  THtImageLoader* loader = g ? g->ImageLoader() : nullptr;
  if (!loader) return false;
  auto done = loader->TakeFinished(this);
  for (auto& r : done) {
    THtImage* I = r->Image;
    if (r->GotText) {
      if (ContainsSvg(r->Url) || (r->Text.size() > 5 && r->Text[0] == u'<')) {
        I->Format = hifSVG;
        if (!RenderMarkupImage(*I, TBytes(), r->Text, this)) I->State = hisFailed;
      } else {
        I->LoadFromString(r->Text);
      }
      if (I->State == hisLoading) I->State = hisLoaded;
    } else if (!r->Bytes.empty()) {
      FillImage(*this, *I, r->Bytes, ContainsSvg(r->Url));
    } else {
      I->State = hisFailed;
    }
    NeedRecalc = true;
    NeedRepaint = true;
    if (I->State == hisFailed) {
      if (OnImageLoadedFailed) OnImageLoadedFailed(I);
    } else if (AfterImageLoaded) {
      AfterImageLoaded(I);
    }
  }
  return !done.empty();
}

bool THtDocument::AllImagesLoaded() {
  THtGlobal* g = ExistingHtGlobal();
  if (!SharedImages || !g || !g->ImageLoader()) return true;
  for (THtImage* I : SharedImages->Images())
    if (I->State == hisLoading) return false;
  return true;
}

void THtDocument::ClearSharedImages() {
  if (THtGlobal* g = ExistingHtGlobal()) g->UnsubscribeLoads(this);
  // A document being freed needs no walk: its elements go with it and never read a picture.
  if (!Flags.Contains(efDestroying) && SharedImages && SharedImages->Count() > 0) ClearSharedImageRefs(this);
  if (SharedImages) SharedImages->Clear();
}

void THtDocument::ResetImageCache() {
  if (SharedImages) ClearSharedImages();
}

}  // namespace qv
