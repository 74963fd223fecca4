// The drawing group of a binary Word document: the blip store's pictures and the shape trees of
// its drawings, read from the OfficeArt containers of the table stream.
#include <algorithm>
#include <utility>
#include <vector>

#include "formats/word/doc_document.h"
#include "markup/colour_values.h"
#include "office/office_conversions.h"
#include "rtl/numbers.h"
#include "rtl/strings.h"

namespace qv {

namespace {

constexpr uint16_t kBlipStore = 0xF001, kGroupContainer = 0xF003, kShapeContainer = 0xF004, kFBSE = 0xF007;

// An open group: its shape and the end of its container.
struct TOpenGroup {
  TOfficeArtShape* Shape = nullptr;
  int64_t End = 0;
};

}  // namespace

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
        if (Table.Read(bse, 36) != 36) break;
        auto picture = std::make_unique<TOfficeArtPicture>();
        const uint32_t foDelay = uint32_t(bse[28] | bse[29] << 8 | bse[30] << 16 | uint32_t(bse[31]) << 24);
        if (foDelay == 0xFFFFFFFFu) {
          ReadBSEBlip(bse, Table, *picture);
        } else if (MainStream && int64_t(foDelay) < MainStream->Size()) {
          MainStream->Seek(foDelay, rtl::soBeginning);
          ReadBSEBlip(bse, *MainStream, *picture);
        }
        BlipPictures.push_back(std::move(picture));
      }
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
    bool pending = false;
    int64_t pendingEnd = 0;
    while (Table.Position() < dgEnd && ReadOfficeArtRecordHeader(Table, h)) {
      const int64_t at = Table.Position();
      const int64_t end = std::min(at + int64_t(h.recLen), dgEnd);
      while (!open.empty() && at >= open.back().End) open.pop_back();
      if (h.recType == kShapeContainer) {
        std::unique_ptr<TOfficeArtShape> shape = LoadShape(Table, end);
        TOfficeArtShape* added = shape.get();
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
  if (f.Wrap == stwAbsolute && Absolute) {
    const TShapeVPositionAnchor anchor = ShapeVerticalAnchor(shape);
    if (anchor == vaPage || anchor == vaTopMargin) {
      r.Top -= Margins.Top;
      r.Bottom -= Margins.Top;
      html = shape->AsHTML(this, images, u"position: absolute;", &r);
    } else {
      html = u"<div style=\"position:relative\">" + shape->AsHTML(this, images, u"position: absolute;", &r) + u"</div>";
    }
  } else if (f.Wrap == stwAround || f.Wrap == stwSquare) {
    String open = r.Left <= 200 ? u"<div style=\"float: left;margin: 10px;" : u"<div style=\"float: right;margin: 10px;";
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
  if (TextBoxAnchorCount != TextBoxes.size()) {
    TextBoxAnchors.clear();
    for (size_t k = TextBoxes.size(); k-- > 0;)
      if (TextBoxes[k].AnchorCp > 0) TextBoxAnchors[TextBoxes[k].AnchorCp] = int32_t(k);
    TextBoxAnchorCount = TextBoxes.size();
  }
  const auto it = TextBoxAnchors.find(Cp);
  return it == TextBoxAnchors.end() ? -1 : it->second;
}

bool TWordDocument::RenderTextBox(int32_t Cp) {
  const int32_t index = TextBoxIndex(Cp);
  if (index < 0 || !CurrentNode) return false;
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
    css.SetValue(u"top", rtl::IntToStr(TwipstoPixels(b.Top) - (s.PageHeight - s.FooterDistance - s.Bottom)) + u"px");
    css.SetValue(u"left", rtl::IntToStr(TwipstoPixels(b.Left) + s.Left) + u"px");
  }
  if (shape) {
    if (onPage) {
      css.SetValue(u"position", u"absolute");
      css.SetValue(u"top", rtl::IntToStr(TwipstoPixels(b.Top) - Margins.Top) + u"px");
      css.SetValue(u"left", rtl::IntToStr(TwipstoPixels(b.Left)) + u"px");
    }
    const POfficeArtProperty color = shape->Property(0x01C0);
    const bool lineStyle = shape->Property(0x01CD) != nullptr;
    // Stored red, green, blue from the low byte; an absent colour stays 0, fully transparent.
    const uint32_t v = color ? uint32_t(color->Value) : 0;
    const uint32_t c = color ? 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF) : 0;
    if (c != 0 || lineStyle) css.SetValue(u"border", u"solid " + ColorToHTML(c) + u" 1px");
  }
  div->SetAttr(u"style", css.AsString());
  THtmlNode* parent = CurrentNode;
  CurrentNode = div;
  TextBoxesOpen.push_back(index);
  ConvertCpRange(first, last);
  TextBoxesOpen.pop_back();
  CurrentNode = parent;
  return shape != nullptr;
}

}  // namespace qv
