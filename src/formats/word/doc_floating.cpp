// The drawing group of a binary Word document: the blip store's pictures and the shape trees of
// its drawings, read from the OfficeArt containers of the table stream.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "formats/word/doc_document.h"
#include "markup/colour_values.h"
#include "office/metafile/metafile_image.h"
#include "office/office_conversions.h"
#include "rtl/base64.h"
#include "rtl/exceptions.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

// Loads the pictures and shape trees of the drawing group and turns shapes, text boxes and inline
// pictures into HTML under CurrentNode. ReadDrawingGroup fills BlipPictures and Shapes from the
// table stream, and the render methods later look shapes up there by id, so it has to run before
// them. RenderFloatingShape places a shape by its anchor record, while RenderTextBox opens a div
// and converts the story text into it. ReadInlinePicture works from a stream offset instead,
// adding its shape to Shapes and its picture to Pictures. Both picture readers share the tolerant
// blip loading, and sizes go from twips to pixels before they reach the HTML.
constexpr uint16_t kBlipStore = 0xF001, kGroupContainer = 0xF003, kShapeContainer = 0xF004, kFBSE = 0xF007;

// An open group: its shape and the end of its container.
// ReadBSEBlip for a picture that may be damaged: a compressed picture that does not inflate
// leaves the picture empty instead of ending the document.
void ReadPictureSafely(const uint8_t* BSE, rtl::TStream& Stream, TOfficeArtPicture& Picture) {
  try {
    ReadBSEBlip(BSE, Stream, Picture);
  } catch (const rtl::EZLibError&) {
    // Both fields are cleared so that partly read data is not taken for a picture;
    // ReadInlinePicture tests Data for emptiness. Exceptions other than the inflate error still
    // pass to the caller.
    Picture.Data.clear();
    Picture.Kind.clear();
  }
}

// Shape is borrowed, since the shape list or the parent group owns it. End is a stream position: a
// record whose content starts at or after it no longer belongs to the group.
struct TOpenGroup {
  TOfficeArtShape* Shape = nullptr;
  int64_t End = 0;
};

}  // namespace

// Searches depth first with an explicit stack, so deep nesting costs heap and not call stack. A
// group is compared before its children, and the first match in that order wins. The result stays
// owned by its list.
TOfficeArtShape* FindOfficeArtShape(TOfficeArtShapes* List, int32_t Id) {
  if (!List) return nullptr;
  // Each stack entry is a list and the index of its next shape to look at.
  std::vector<std::pair<TOfficeArtShapes*, int32_t>> stack{{List, 0}};
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second >= top.first->Count()) {
      stack.pop_back();
      continue;
    }
    // The index is advanced before the push below, because growing the vector can invalidate the
    // reference held in top.
    TOfficeArtShape* s = top.first->GetItem(top.second++);
    if (!s) continue;
    if (s->FFSP.spid == uint32_t(Id)) return s;
    if (s->FChildren && s->FChildren->Count() > 0) stack.push_back({s->FChildren.get(), 0});
  }
  return nullptr;
}

std::unique_ptr<TOfficeArtShape> TWordDocument::LoadShape(rtl::TStream& Stream, int64_t EndPos) {
  auto shape = std::make_unique<TOfficeArtShape>(this, true);
  shape->LoadfromStream(Stream, EndPos);
  return shape;
}

TOfficeBlip* TWordDocument::BlipbyIndex(int32_t Index) {
  if (Index < 0 || size_t(Index) >= BlipPictures.size()) return nullptr;
  return BlipPictures[size_t(Index)].get();
}

void TWordDocument::ReadDrawingGroup() {
  if (IsWord95() || !TableStream) return;
  const uint32_t fc = Fib.Fc(fibDggInfo), lcb = Fib.Lcb(fibDggInfo);
  if (fc == 0 || lcb == 0) return;
  ReadDrawingGroupData(*TableStream, fc, lcb);
}

// Makes two passes over one region: first the drawing group with its picture store, then the
// drawings up to contentEnd. Nested ends are cut to the enclosing end, and each level seeks to its
// own end afterwards, so a wrong inner length cannot shift what follows.
void TWordDocument::ReadDrawingGroupData(rtl::TStream& Table, int64_t Fc, int64_t Lcb) {
  const int64_t size = Table.Size();
  if (Fc < 0 || Lcb <= 0 || Fc >= size) return;
  const int64_t contentEnd = std::min(size, Fc + Lcb);
  Table.Seek(Fc, rtl::soBeginning);
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtRecordHeader(Table, h)) return;
  const int64_t dggEnd = Table.Position() + int64_t(h.recLen);
  // A drawing group that runs past the stream is damaged: the document keeps its text and
  // shows no pictures or shapes.
  if (dggEnd > size) return;

  // The picture store.
  while (Table.Position() < dggEnd && ReadOfficeArtRecordHeader(Table, h)) {
    const int64_t end = Table.Position() + int64_t(h.recLen);
    if (h.recType != kBlipStore) {
      Table.Seek(std::min(end, dggEnd), rtl::soBeginning);
      continue;
    }
    const int64_t storeEnd = std::min(end, dggEnd);
    while (Table.Position() < storeEnd && ReadOfficeArtRecordHeader(Table, h)) {
      const int64_t entryEnd = std::min(Table.Position() + int64_t(h.recLen), storeEnd);
      if (h.recType == kFBSE) {
        TOfficeArtBSE bse = {};
        // A short read leaves only the entry loop; the seek to storeEnd below then resumes behind
        // the store.
        if (Table.Read(bse, 36) != 36) break;
        auto picture = std::make_unique<TOfficeArtPicture>();
        // Bytes 28 to 31 form a little-endian offset into the main stream: 00 10 00 00 gives 4096.
        // With all bits set, the picture is read from the table stream right behind the 36 bytes
        // just taken.
        const uint32_t foDelay = uint32_t(bse[28] | bse[29] << 8 | bse[30] << 16 | uint32_t(bse[31]) << 24);
        if (foDelay == 0xFFFFFFFFu) {
          ReadPictureSafely(bse, Table, *picture);
        } else if (MainStream && int64_t(foDelay) < MainStream->Size()) {
          MainStream->Seek(foDelay, rtl::soBeginning);
          ReadPictureSafely(bse, *MainStream, *picture);
        }
        // An entry is added even when its picture stayed empty, because BlipbyIndex finds pictures
        // by position and a gap would shift the later ones.
        BlipPictures.push_back(std::move(picture));
      }
      // Reading the blip leaves the position anywhere, or unmoved when the main stream was used,
      // so the next entry is reached by its recorded end.
      Table.Seek(entryEnd, rtl::soBeginning);
    }
    Table.Seek(storeEnd, rtl::soBeginning);
  }
  Table.Seek(dggEnd, rtl::soBeginning);

  // The drawings, each a byte of its own and a drawing container.
  while (Table.Position() + 1 < contentEnd) {
    Table.Seek(1, rtl::soCurrent);
    if (!ReadOfficeArtRecordHeader(Table, h)) break;
    const int64_t dgEnd = std::min(Table.Position() + int64_t(h.recLen), contentEnd);
    Table.Seek(16, rtl::soCurrent);
    // The open groups, innermost last; deeper groups than the renderer draws add their shapes
    // to the innermost group kept.
    std::vector<TOpenGroup> open;
    // Set between a group container's header and the first shape container after it, which becomes
    // the group's own shape.
    bool pending = false;
    int64_t pendingEnd = 0;
    while (Table.Position() < dgEnd && ReadOfficeArtRecordHeader(Table, h)) {
      const int64_t at = Table.Position();
      const int64_t end = std::min(at + int64_t(h.recLen), dgEnd);
      while (!open.empty() && at >= open.back().End) open.pop_back();
      if (h.recType == kShapeContainer) {
        std::unique_ptr<TOfficeArtShape> shape = LoadShape(Table, end);
        TOfficeArtShape* added = shape.get();
        // The shape is attached before its own group opens, so a group's shape becomes a child of
        // the enclosing group. For a group holding a, b and an inner group of c and d, a goes to
        // the top list, b and c become children of a, and d becomes a child of c.
        if (!open.empty()) {
          TOfficeArtShape* parent = open.back().Shape;
          if (!parent->FChildren) parent->FChildren = std::make_unique<TOfficeArtShapes>();
          added->FParent = parent;
          parent->FChildren->Add(shape.release());
        } else {
          Shapes->Add(shape.release());
        }
        if (pending) {
          open.push_back({added, pendingEnd});
          pending = false;
        }
        Table.Seek(end, rtl::soBeginning);
      } else if (h.recType == kGroupContainer) {
        // There is no seek here: the loop goes on with the records inside the container. Past the
        // depth limit nothing becomes pending, so those shapes join the innermost open group.
        if (open.size() < size_t(TOfficeArtShape::MaxGroupDepth)) {
          pending = true;
          pendingEnd = end;
        }
      } else {
        Table.Seek(end, rtl::soBeginning);
      }
    }
    Table.Seek(dgEnd, rtl::soBeginning);
  }
}

}  // namespace qv

namespace qv {

// The stored value has red in its low byte, and the result has red above green and blue with full
// opacity: 0x00332211 becomes 0xFF112233. An explicit black gives 0xFF000000, which stays distinct
// from the 0 returned for an absent property.
uint32_t ShapeLineColor(const TOfficeArtShape* Shape) {
  const POfficeArtProperty color = Shape->Property(0x01C0);
  if (!color) return 0;
  const uint32_t v = uint32_t(color->Value);
  return 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

// Only the presence of the property counts; its value is not looked at.
String ShapeLineStyle(const TOfficeArtShape* Shape) { return Shape->Property(0x01CD) ? u"solid" : u""; }

double ShapePropertyFixed(const TOfficeArtShape* Shape, uint16_t Id) {
  const POfficeArtProperty p = Shape->Property(Id);
  return p ? FixedtoFloat(p->Value) : 0.0;
}

// A missing property reads as -1. Without the first one the anchor is therefore the paragraph, and
// with the first at 1 but no second it is the top margin.
TShapeVPositionAnchor ShapeVerticalAnchor(const TOfficeArtShape* Shape) {
  const POfficeArtProperty rel = Shape->Property(0x0392);
  const POfficeArtProperty pos = Shape->Property(0x0391);
  const int32_t v = pos ? pos->Value : -1;
  switch (rel ? rel->Value : -1) {
    case 1: return v == 3 ? vaBottomMargin : v == 0 ? vaPage : vaTopMargin;
    case 2: return v == 3 ? vaBottomMargin : vaPage;
    case 4: return vaLine;
    default: return vaParagraph;
  }
}

void TWordDocument::RenderFloatingShape(int32_t CpFirst, int32_t CpLast, bool Absolute) {
  const int32_t index = FloatPicIndex(CpFirst, CpLast);
  if (index < 0 || !CurrentNode) return;
  const TWordFloatPic& f = FloatPics[size_t(index)];
  TOfficeArtShape* shape = FindOfficeArtShape(Shapes.get(), f.ShapeId);
  if (!shape) return;
  TRect r(TwipstoPixels(f.Bounds.Left), TwipstoPixels(f.Bounds.Top), TwipstoPixels(f.Bounds.Right),
          TwipstoPixels(f.Bounds.Bottom));
  int32_t images = 0;
  String html;
  // An absolute shape inside a SHAPE field arrives with Absolute false and takes the inline-block
  // branch at the end.
  if (f.Wrap == stwAbsolute && Absolute) {
    const TShapeVPositionAnchor anchor = ShapeVerticalAnchor(shape);
    if (anchor == vaPage || anchor == vaTopMargin) {
      // Both edges move by the top margin, which changes the origin and keeps the height.
      r.Top -= Margins.Top;
      r.Bottom -= Margins.Top;
      html = shape->AsHTML(this, images, u"position: absolute;", &r);
    } else {
      html = u"<div style=\"position:relative\">" + shape->AsHTML(this, images, u"position: absolute;", &r) + u"</div>";
    }
  } else if (f.Wrap == stwAround || f.Wrap == stwSquare) {
    String open = r.Left <= 200 ? u"<div style=\"float: left;margin: 10px;" : u"<div style=\"float: right;margin: 10px;";
    // The float now sets the horizontal place, so the box is moved to zero with its width kept:
    // 250 to 400 becomes 0 to 150. Right has to be changed while Left still holds the old value.
    r.Right -= r.Left;
    r.Left = 0;
    if (f.Clear == 3) open += u"clear: both;";
    else if (f.Clear == 1) open += u"clear: left;";
    else if (f.Clear == 2) open += u"clear: right;";
    html = open + u"\">" + shape->AsHTML(this, images, u"position: relative;", &r) + u"</div>";
  } else {
    html = u"<div style=\"position:relative; display: inline-block;\">" +
           shape->AsHTML(this, images, u"position: relative;", &r) + u"</div>";
  }
  CurrentNode->AddHTML(html);
}

}  // namespace qv

namespace qv {

int32_t TWordDocument::TextBoxIndex(int32_t Cp) const {
  if (Cp <= 0 || TextBoxes.empty()) return -1;
  // The anchor map is built on first use and rebuilt only when the number of boxes changes.
  // Anchors have to be set before the first lookup, as a later change to AnchorCp alone is not
  // noticed.
  if (TextBoxAnchorCount != TextBoxes.size()) {
    TextBoxAnchors.clear();
    // Counting down lets the lowest index overwrite the others when several boxes share an anchor.
    for (size_t k = TextBoxes.size(); k-- > 0;)
      if (TextBoxes[k].AnchorCp > 0) TextBoxAnchors[TextBoxes[k].AnchorCp] = int32_t(k);
    TextBoxAnchorCount = TextBoxes.size();
  }
  const auto it = TextBoxAnchors.find(Cp);
  return it == TextBoxAnchors.end() ? -1 : it->second;
}

// Returns true only when the box's shape was found. Without one the text is still written, and the
// false result lets HandleSpecialChar go on to look for a floating shape.
bool TWordDocument::RenderTextBox(int32_t Cp) {
  const int32_t index = TextBoxIndex(Cp);
  if (index < 0 || !CurrentNode) return false;
  // A story can contain anchors itself. Refusing a box that is already open stops one that leads
  // back to itself, and the limit bounds chains of different boxes.
  if (TextBoxesOpen.size() >= size_t(MaxTextBoxNesting) ||
      std::find(TextBoxesOpen.begin(), TextBoxesOpen.end(), index) != TextBoxesOpen.end())
    return false;
  const TWordTextBox& t = TextBoxes[size_t(index)];
  const TWordBounds b = t.Bounds;
  const int32_t first = t.FirstCp, last = t.LastCp;
  TOfficeArtShape* shape = Shapes->ShapebyId(t.ShapeId);
  const bool onPage = shape && !InFooter &&
                      (ShapeVerticalAnchor(shape) == vaPage || ShapeVerticalAnchor(shape) == vaTopMargin);
  THtmlNode* div = AddElement(u"div");
  TCSSStyleSet css;
  if (!onPage) css.SetValue(u"display", u"inline-block");
  css.SetValue(u"resize", u"both");
  css.SetValue(u"draggable", u"true");
  css.SetValue(u"width", rtl::IntToStr(TwipstoPixels(b.Right - b.Left)) + u"px");
  css.SetValue(u"height", rtl::IntToStr(TwipstoPixels(b.Bottom - b.Top)) + u"px");
  if (InFooter && !Sections.empty()) {
    const TWordSection& s = Sections[0];
    css.SetValue(u"position", u"absolute");
    // Turns a page position into one relative to the footer, using the first section's measures.
    // With a page height of 1056, a footer distance of 48 and a bottom of 96, a box at 1000 lands
    // at 1000 - 912 = 88.
    css.SetValue(u"top", rtl::IntToStr(TwipstoPixels(b.Top) - (s.PageHeight - s.FooterDistance - s.Bottom)) + u"px");
    css.SetValue(u"left", rtl::IntToStr(TwipstoPixels(b.Left) + s.Left) + u"px");
  }
  if (shape) {
    if (onPage) {
      css.SetValue(u"position", u"absolute");
      css.SetValue(u"top", rtl::IntToStr(TwipstoPixels(b.Top) - Margins.Top) + u"px");
      css.SetValue(u"left", rtl::IntToStr(TwipstoPixels(b.Left)) + u"px");
    }
    // An absent colour stays 0, fully transparent.
    const uint32_t c = ShapeLineColor(shape);
    if (c != 0 || !ShapeLineStyle(shape).empty()) css.SetValue(u"border", u"solid " + ColorToHTML(c) + u" 1px");
  }
  div->SetAttr(u"style", css.AsString());
  THtmlNode* parent = CurrentNode;
  // ConvertCpRange writes below CurrentNode, so the div takes that place during the conversion and
  // the former node is put back afterwards.
  CurrentNode = div;
  TextBoxesOpen.push_back(index);
  ConvertCpRange(first, last);
  TextBoxesOpen.pop_back();
  CurrentNode = parent;
  return shape != nullptr;
}

}  // namespace qv

namespace qv {

namespace {

// The top byte is widened before its shift, since shifting a promoted int by 24 could reach the
// sign bit.
uint32_t LE32(const uint8_t* P) { return uint32_t(P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24); }
uint16_t LE16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }

}  // namespace

void TWordDocument::ReadInlinePicture(int64_t Offset, rtl::TStream& Stream) {
  if (Offset < 0 || Offset + 68 > Stream.Size() || !CurrentNode) return;
  Stream.Seek(Offset, rtl::soBeginning);
  uint8_t picf[68] = {};
  if (Stream.Read(picf, 68) != 68) return;
  const int64_t picEnd = Offset + int64_t(LE32(picf));
  if (LE16(picf + 6) == 102) {
    uint8_t n = 0;
    Stream.Read(&n, 1);
    Stream.Seek(n, rtl::soCurrent);
  }
  TOfficeArtRecordHeader h;
  if (!ReadOfficeArtRecordHeader(Stream, h)) return;
  const int64_t x = Stream.Position();
  TOfficeArtShape* shape = nullptr;
  if (h.recType == kShapeContainer) {
    std::unique_ptr<TOfficeArtShape> loaded = LoadShape(Stream, x + int64_t(h.recLen));
    shape = loaded.get();
    // The list takes ownership here, and the raw pointer stays in use below for the crop
    // properties.
    Shapes->Add(loaded.release());
    int32_t images = 0;
    const String html = rtl::Trim(shape->AsHTML(this, images, u"position: absolute;", nullptr));
    if (!html.empty()) CurrentNode->AddHTML(u"<div style=\"position: relative\">" + html + u"</div>");
  }
  const int64_t next = x + int64_t(h.recLen);
  if (next >= picEnd || next >= Stream.Size()) return;
  Stream.Seek(next, rtl::soBeginning);
  if (!ReadOfficeArtRecordHeader(Stream, h) || h.recType != kFBSE) return;
  // The entry is added first because its index forms the picture's name, P0 for the first. Each
  // failure below removes it again, which keeps names and indices in step. It keeps a pointer to
  // the stream, which therefore has to outlive it.
  Pictures.push_back({&Stream, Stream.Position()});
  TOfficeArtBSE bse = {};
  if (Stream.Read(bse, 36) != 36) {
    Pictures.pop_back();
    return;
  }
  const int32_t w = TwipstoPixels(int16_t(LE16(picf + 28))), hgt = TwipstoPixels(int16_t(LE16(picf + 30)));
  const double mx = LE16(picf + 32), my = LE16(picf + 34);
  double cl = 0, ct = 0, cr = 0, cb = 0;
  if (shape) {
    cl = std::round(ShapePropertyFixed(shape, 0x0102) * w);
    ct = std::round(ShapePropertyFixed(shape, 0x0100) * hgt);
    cr = std::round(ShapePropertyFixed(shape, 0x0103) * w);
    cb = std::round(ShapePropertyFixed(shape, 0x0101) * hgt);
  }
  // The share of the picture left visible after cropping. A width of 200 with 50 cut on each side
  // gives 0.5.
  const double sx = w > 0 && hgt > 0 ? (w - cl - cr) / w : 1, sy = w > 0 && hgt > 0 ? (hgt - ct - cb) / hgt : 1;
  const int32_t shownW = int32_t(std::lround(mx * w / 1000)), shownH = int32_t(std::lround(my * hgt / 1000));
  TRect crop;
  if (sx > 0 && sy > 0) {
    // Crops beyond the picture leave a non-positive scale and no crop; others stay within 32 bits.
    auto scaled = [](double M, double C, double S) {
      return int32_t(std::clamp<double>(std::round(M * C / (S * 1000)), -(1 << 29), 1 << 29));
    };
    // Crops are enlarged so that the visible part fills the shown size. In the same example with a
    // scale of 1000, each side becomes 50 / 0.5 = 100, so AddPicture makes the image 200 + 100 +
    // 100 = 400 wide and its middle half fills the 200 wide frame.
    crop = TRect(scaled(mx, cl, sx), scaled(my, ct, sy), scaled(mx, cr, sx), scaled(my, cb, sy));
  }
  TOfficeArtPicture picture;
  ReadPictureSafely(bse, Stream, picture);
  if (picture.Data.empty()) {
    Pictures.pop_back();
    return;
  }
  AddPicture(picture.Data, picture.Kind, shownW, shownH, u"P" + rtl::IntToStr(int32_t(Pictures.size() - 1)), crop);
}

void TWordDocument::AddPicture(const TBytes& Bytes, const String& PicType, int32_t Width, int32_t Height,
                               const String& Name, const TRect& Crop) {
  if (!CurrentNode) return;
  // Metafiles become inline SVG and ignore Crop and Name. They are handled before the graphics
  // check, which drops the other picture types when drawing is off.
  if (PicType == u"EMF" || PicType == u"WMF") {
    CurrentNode->AddHTML(THtEMFImage::MetafiletoSVG(Bytes, TRect(0, 0, Width, Height), String(), !GetDrawGraphics()));
    return;
  }
  if (!GetDrawGraphics()) return;
  THtmlNode* img;
  if (Crop.Left != 0 || Crop.Top != 0 || Crop.Right != 0 || Crop.Bottom != 0) {
    THtmlNode* div = AddElement(u"div");
    div->SetAttr(u"style", u"position:relative;display:inline-block;overflow:hidden;width:" + rtl::IntToStr(Width) +
                               u"px;height:" + rtl::IntToStr(Height) + u"px;");
    // The unique_ptr is released only after AddNode returns, so the node is freed if adding it
    // throws.
    auto n = std::make_unique<THtmlNode>(u"img");
    div->AddNode(n.get());
    img = n.release();
    img->SetAttr(u"style", u"position:absolute;left:" + rtl::IntToStr(-Crop.Left) + u";top:" + rtl::IntToStr(-Crop.Top));
  } else {
    img = AddElement(u"img");
  }
  // The sum is made in 64 bits because each crop may reach 2^29 and two of them plus the width can
  // exceed 32 bits.
  img->SetAttr(u"width", rtl::IntToStr(int64_t(Width) + Crop.Left + Crop.Right));
  img->SetAttr(u"height", rtl::IntToStr(int64_t(Height) + Crop.Top + Crop.Bottom));
  // A picture without a name has no URL to be fetched from, so it is embedded whatever the
  // setting.
  if (FEmbedImages || Name.empty()) {
    img->SetAttr(u"src", u"data:image/" + PicType + u";base64," + rtl::EncodeBase64(Bytes));
  } else {
    img->SetAttr(u"loading", u"lazy");
    img->SetAttr(u"src", FImageURLPrefix + Name);
  }
}

}  // namespace qv
