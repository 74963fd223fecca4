// The picture and linked-text services of the engine's service object.
#include <mutex>

#include "layout/document.h"
#include "layout/element_registry.h"
#include "layout/image_loader.h"
#include "layout/resource_loader.h"
#include "rtl/codepage.h"
#include "rtl/resources.h"

namespace qv {

// The handler is copied under FLock and called after its release, so it may use this service
// itself. When one is set its answer is final: a failure gives an empty text and no file is tried.
// Otherwise a file is read just for a document without PackageBase and a reference that is not a
// web one.
String THtGlobal::GetURL(THtDocument* Sender, const String& Url, TElement* Element) {
  std::function<bool(THtDocument*, const String&, TElement*, String&)> handler;
  {
    std::lock_guard<std::mutex> l(FLock);
    handler = OnGetUrl;
  }
  String text;
  if (handler) {
    if (!handler(Sender, Url, Element, text)) text.clear();
    return text;
  }
  if (!Sender || Sender->PackageBase || IsWebReference(Url)) return text;
  String path;
  TBytes bytes;
  if (ResolveInFolder(Sender->ResourceBase, Url, path) && ReadResourceFile(path, bytes))
    text = rtl::DecodeText(bytes.data(), bytes.size());
  return text;
}

bool THtGlobal::LoadImage(THtDocument* Doc, const String& Url, THtImage* Image, bool IsInline) {
  if (!Doc || !Image) return false;
  auto rec = std::make_unique<TImageLoadRec>();
  rec->Url = Url;
  rec->Doc = Doc;
  rec->Image = Image;
  rec->IsInline = IsInline;
  // The document's own handler comes first; the shared OnGetUrl is taken only when there is none.
  rec->OnGetImage = Doc->OnGetImage.get();
  THtImageLoader* loader;
  {
    std::lock_guard<std::mutex> l(FLock);
    if (!rec->OnGetImage) rec->OnGetUrl = OnGetUrl;
    if (!FLoader) FLoader = std::make_unique<THtImageLoader>();
    loader = FLoader.get();
  }
  // Nothing would answer: the load fails at once.
  if (!rec->IsInline && !rec->OnGetImage && !rec->OnGetUrl) return false;
  // Set before the hand-over, since the worker may start on the record at once. A refused request
  // puts the state back to hisNone.
  Image->State = hisLoading;
  if (loader->LoadImage(std::move(rec))) return true;
  Image->State = hisNone;
  return false;
}

void THtGlobal::UnsubscribeLoads(THtDocument* Doc) {
  THtImageLoader* loader;
  {
    std::lock_guard<std::mutex> l(FLock);
    // Unsubscribe may wait for a running handler, and that handler may need FLock, for instance
    // through GetURL; so the lock is released before the call.
    loader = FLoader.get();
  }
  if (loader) loader->Unsubscribe(Doc);
}

namespace {
// Splits at the first slash: "Icons/a/b.png" gives "icons" and the rest "a/b.png". Without a slash
// the name is empty and Rest stays as it was.
String SourceName(const String& Url, String* Rest) {
  size_t slash = Url.find(u'/');
  if (slash == String::npos) return String();
  if (Rest) *Rest = Url.substr(slash + 1);
  return rtl::AsciiLowerCase(Url.substr(0, slash));
}
}  // namespace

bool THtGlobal::IsVirtualImage(const String& Url) {
  String name = SourceName(Url, nullptr);
  if (name.empty()) return false;
  std::lock_guard<std::mutex> l(FLock);
  return FVirtualSources.count(name) > 0;
}

bool THtGlobal::GetImage(THtDocument* Sender, const String& URL, TBytes& ImageData) {
  String rest;
  String name = SourceName(URL, &rest);
  THtVirtualImageSource* src = nullptr;
  {
    std::lock_guard<std::mutex> l(FLock);
    auto it = FVirtualSources.find(name);
    if (it != FVirtualSources.end()) src = it->second.get();
  }
  // An unregistered name returns false and leaves ImageData alone; without a Sender the source is
  // asked for 96 DPI.
  return src && src->GetImage(rest, ImageData, Sender ? int32_t(Sender->DPI) : 96);
}

void THtGlobal::RegisterVirtualImageSource(const String& SourceName,
                                           std::unique_ptr<THtVirtualImageSource> Source) {
  if (!Source) return;
  std::lock_guard<std::mutex> l(FLock);
  // The key is lower-cased because SourceName lower-cases what is looked up. A second source under
  // the same name replaces and destroys the first.
  FVirtualSources[rtl::AsciiLowerCase(SourceName)] = std::move(Source);
}

bool THtVirtualImageRes::GetImage(const String& URL, TBytes& ImageData, int32_t) {
  String name = URL;
  // What follows the first colon is ignored, so "LOGO:2" finds the resource "LOGO", and ":2"
  // leaves no name and fails.
  if (size_t colon = name.find(u':'); colon != String::npos) name.resize(colon);
  if (name.empty()) return false;
  const rtl::ResourceEntry* e = rtl::FindResource(rtl::UTF16ToUTF8(name));
  if (!e) return false;
  ImageData.assign(e->Data, e->Data + e->Size);
  return true;
}

}  // namespace qv
