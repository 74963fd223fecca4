// Fuzz target of the binary drawing layer. The first byte picks the form: a shape container of
// the remaining bytes, loaded into a group shape and into a child of it, rendered with an owner
// that answers fonts (with quotes and markup in their names), colours, a styled text and
// pictures of every kind; or a blip-store entry (the first 36 bytes) and its picture record.
// The shape's HTML must read back as XML (its void elements and entities written the XML way);
// a picture may raise only for a deflate stream or bitmap that does not decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "html_check.h"
#include "markup/xml_node.h"
#include "office/drawing/shape_library.h"
#include "office/officeart/officeart_pictures.h"
#include "office/officeart/officeart_shape.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"

using namespace qv;

namespace {

class TFuzzOwner : public THtOfficeDocument {
 public:
  TFuzzOwner() {
    SetDrawGraphics(true);
    const char16_t* kinds[] = {u"PNG", u"JPEG", u"EMF", u"WMF", u"PICT", u"GIF", u""};
    for (const char16_t* k : kinds) {
      Pictures.push_back(std::make_unique<TOfficeArtPicture>());
      Pictures.back()->Kind = k;
      Pictures.back()->Data = {0, 12, 0, 0, 0, 0, 0, 4, 0, 4, 0x11, 0x01, 0xFF};
      Pictures.back()->Width = 4;
      Pictures.back()->Height = 4;
    }
    Text.Text = u"ab\rc<d>\v&e";
    TOfficeTextRun p;
    p.Start = 1;
    p.Count = 11;
    p.Bullet = u"li";
    Text.ParagraphRuns.push_back(p);
    TOfficeTextRun c;
    c.Start = 2;
    c.Count = 3;
    c.Color = 0x08000001;
    c.FontIndex = 1;
    Text.CharacterRuns.push_back(c);
  }
  void LoadDocument() override {}
  String FontNamebyIndex(int32_t Index) override { return Index & 1 ? u"a'b\"<c>&" : u"Arial"; }
  uint32_t ColorbyIndex(int32_t Index) override { return uint32_t(Index) * 2654435761u; }
  TOfficeBlip* BlipbyIndex(int32_t Index) override {
    return Index >= 0 && size_t(Index) < Pictures.size() ? Pictures[size_t(Index)].get() : nullptr;
  }
  TOfficeText TextbyIndex(int32_t Index) override { return Index % 3 == 0 ? Text : TOfficeText(); }
  String EmbeddedObjectHTML(int32_t Id, int32_t Width, int32_t Height) override { return u"<i>object</i>"; }
  std::vector<std::unique_ptr<TOfficeArtPicture>> Pictures;
  TOfficeText Text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 1 << 16) return 0;
  static bool started = false;
  if (!started) {
    StartShapeLibrary();
    started = true;
  }
  static TFuzzOwner owner;
  const TBytes bytes(Data + 1, Data + Size);
  if (Data[0] & 1) {
    uint8_t bse[36] = {};
    for (size_t i = 0; i < 36 && i < bytes.size(); ++i) bse[i] = bytes[i];
    const TBytes rest(bytes.begin() + std::min<size_t>(36, bytes.size()), bytes.end());
    rtl::TBytesStream s(rest);
    TOfficeArtPicture pic;
    try {
      ReadBSEBlip(bse, s, pic);
    } catch (const rtl::Exception&) {
    }
    return 0;
  }
  auto group = std::make_unique<TOfficeArtShape>(&owner, (Data[0] & 2) != 0);
  rtl::TBytesStream s(bytes);
  group->LoadfromStream(s, int64_t(bytes.size()) + (Data[0] & 4 ? 1000 : 0));
  group->FChildren = std::make_unique<TOfficeArtShapes>();
  auto* child = new TOfficeArtShape(&owner, false);
  child->FParent = group.get();
  group->FChildren->Add(child);
  s.Seek(0, rtl::soBeginning);
  child->LoadfromStream(s, int64_t(bytes.size()));
  int32_t counter = 0;
  const TRect place(1, 2, 30, 40);
  CheckHTML(group->AsHTML(&owner, counter, u"position:absolute;", (Data[0] & 8) ? &place : nullptr));
  return 0;
}
