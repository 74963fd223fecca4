/*
 * Records drawing calls instead of painting them. Each recorded call goes through AddRec to the
 * list in FList: one given through SetMeta, the canvas's own from BeginScene, or the newest page's
 * after NewPage. EndPaging fills in the page count, so it has to run after the last page is
 * recorded. ExportTo then passes the page lists, or the sheets made by BuildMultipages, to an
 * exporter.
 */
#include "canvas/meta_canvas.h"

#include <algorithm>

#include "foundation/string_routines.h"  // FastReplaceStr
#include "rtl/numbers.h"

namespace qv {

// The class methods that forward to RefCanvas dereference its result at once, so this or
// RefCanvasClass must be set before they are called.
const THtCanvasClass* MetaRefCanvasClass = nullptr;

// ---------------------------------------------------------------------------------------
// Pages

THtPageMeta::THtPageMeta(float AWidthMM, float AHeightMM, int32_t ANumber, int32_t ADPI)
    : THtPage(AWidthMM, AHeightMM, ANumber, ADPI), Meta(new THtMetaList(true)) {
  // Zero-based: page 1 plays with index 0, which Play passes to FOnDrawRec.
  Meta->Page = ANumber - 1;
}

// A release rather than a delete, because images made by AsImage may still hold references.
THtPageMeta::~THtPageMeta() { Meta->Release(); }

const THtPageClass* THtPageMeta::ClassRef() {
  static const THtPageClass C = THtPageClass::Of<THtPageMeta>(u"THtPageMeta", THtPage::ClassRef());
  return &C;
}

THtImage* THtPageMeta::AsImage(int32_t, int32_t DPI) {
  if (DPI == 0) DPI = 96;
  auto* I = new THtImage();
  // Millimetres to pixels at 25.4 mm per inch: 210 mm at 96 DPI is 793.7, stored as 794.
  I->Width = RoundInt(double(DPI) * WidthMM / 25.4);
  I->Height = RoundInt(double(DPI) * HeightMM / 25.4);
  I->Loaded = true;
  I->IsMeta = true;
  // The image holds a reference of its own, so it may outlive the page.
  I->MetaBorrowed = false;
  Meta->AddRef();
  I->Meta = Meta;
  return I;
}

// ---------------------------------------------------------------------------------------
// The class side

THtCanvas* THtMetaCanvasClass::Create() const { return new THtMetaCanvas(); }

const THtCanvasClass* THtMetaCanvasClass::RefCanvas() const {
  return RefCanvasClass ? RefCanvasClass : MetaRefCanvasClass;
}

THtCanvasFlags THtMetaCanvasClass::GetFlags() const {
  THtCanvasFlags F = RefCanvas()->GetFlags();
  F.Exclude(hcfNeedBuffer);
  F.Exclude(hcfSupportsTextLayouts);
  return F;
}

const THtCanvasClass* THtMetaCanvas::ClassRef() {
  static const THtMetaCanvasClass C;
  return &C;
}

// ---------------------------------------------------------------------------------------
// Recording

THtMetaCanvas::~THtMetaCanvas() = default;

// Null makes AddRec drop records until BeginScene or NewPage supplies a list.
void THtMetaCanvas::SetMeta(THtMetaList* Value) { FList = Value; }

THtMetaCanvasRec* THtMetaCanvas::AddRec(THtMetaCanvasRec* Rec) {
  // Frees the record when there is no list or when Add throws. Callers that go on to fill in the
  // record must test the result for null.
  std::unique_ptr<THtMetaCanvasRec> Owner(Rec);
  if (!FList) return nullptr;  // drawing before any scene or page has nowhere to go
  FList->Add(Rec);
  return Owner.release();
}

void THtMetaCanvas::BeginScene(const THtCanvasScene& AScene) {
  THtCanvas::BeginScene(AScene);
  // A list from SetMeta, NewPage or an earlier scene is kept, and new records are added behind the
  // old ones.
  if (!FList) {
    FOwnList = std::make_unique<THtMetaList>(true);
    FList = FOwnList.get();
  }
  if (!SameSingle(AScene.Scale, 1)) ScaleTransform(AScene.Scale, AScene.Scale);
  if (AScene.ViewPort.Left != 0 || AScene.ViewPort.Top != 0)
    TranslateTransform(float(AScene.ViewPort.Left), float(AScene.ViewPort.Top));
}

void THtMetaCanvas::SaveState() {
  THtCanvas::SaveState();
  // Saves and restores have to balance within a page: a combined sheet plays several pages in a
  // row, and a surplus restore would undo the state saved around the page.
  AddRec(new THtMetaStateRec(true));
}

void THtMetaCanvas::RestoreState() {
  THtCanvas::RestoreState();
  AddRec(new THtMetaStateRec(false));
}

void THtMetaCanvas::IntersectClip(const TRectF& R) { AddRec(new THtMetaClipRec(R, nullptr)); }

void THtMetaCanvas::IntersectClip(const THtPath* ClipPath) { AddRec(new THtMetaClipRec(TRectF(), ClipPath)); }

void THtMetaCanvas::DrawPath(THtPen* Pen, const THtPath* Path) {
  AddRec(new THtMetaPathRec(Path, nullptr, Pen, false));
}

void THtMetaCanvas::FillPath(THtBrush* Brush, const THtPath* Path) {
  AddRec(new THtMetaPathRec(Path, Brush, nullptr, true));
}

void THtMetaCanvas::DrawLine(THtPen* Pen, float x1, float y1, float x2, float y2) {
  AddRec(new THtMetaLineRec(Pen, x1, y1, x2, y2));
}

void THtMetaCanvas::FillEllipse(THtBrush* Brush, float X, float Y, float w, float h) {
  AddRec(new THtMetaEllipseRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawEllipse(THtPen* Pen, float X, float Y, float w, float h) {
  AddRec(new THtMetaEllipseRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::FillRectangle(THtBrush* Brush, float X, float Y, float w, float h) {
  AddRec(new THtMetaRectRec(X, Y, w, h, Brush, nullptr));
}

void THtMetaCanvas::DrawRectangle(THtPen* Pen, float X, float Y, float w, float h) {
  AddRec(new THtMetaRectRec(X, Y, w, h, nullptr, Pen));
}

void THtMetaCanvas::RoundRect(THtPen* Pen, const TRectF& R, float RadiusX, float RadiusY) {
  // The cast holds because AddRec returns the record it was given or null. Edges become origin and
  // size: 10, 20, 110, 70 is stored as X 10, Y 20, w 100, h 50.
  auto* Rec = static_cast<THtMetaRectRec*>(
      AddRec(new THtMetaRectRec(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, nullptr, Pen)));
  if (!Rec) return;
  Rec->Rx = RadiusX;
  Rec->Ry = RadiusY;
  Rec->Rounded = true;
}

void THtMetaCanvas::FillRoundRect(THtBrush* Brush, const TRectF& R, float RadiusX, float RadiusY) {
  auto* Rec = static_cast<THtMetaRectRec*>(
      AddRec(new THtMetaRectRec(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Brush, nullptr)));
  if (!Rec) return;
  Rec->Rx = RadiusX;
  Rec->Ry = RadiusY;
  Rec->Rounded = true;
}

// The substring of s from the 1-based AFirstChar, clamped to s.
static String SubText(const String& s, int32_t AFirstChar, int32_t ALength) {
  // For "Hello", first character 2 and length 10 give Start 1 and the text "ello", since substr
  // cuts the length at the end.
  size_t Start = AFirstChar > 1 ? size_t(AFirstChar - 1) : 0;
  if (Start >= s.size()) return String();
  return s.substr(Start, size_t(ALength));
}

void THtMetaCanvas::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                               int32_t AFirstChar, int32_t ALength) {
  if (ALength < 0) ALength = int32_t(s.size());
  // The top byte of the colour is its alpha, so a colour such as 0x00FF0000 would show nothing and
  // gets no record.
  if (ALength <= 0 || TextStyle.Opacity == 0 || (TextStyle.Color >> 24) == 0) return;
  AddRec(new THtMetaTextRec(SubText(s, AFirstChar, ALength), R, Font, TextStyle));
}

void THtMetaCanvas::DrawStringEx(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                                 const TSingleArray& ASpacing, THtBrush* AFill, THtPen* AStroke,
                                 int32_t AFirstChar, int32_t ALength) {
  if (ALength < 0) ALength = int32_t(s.size());
  // The alpha of TextStyle.Color is not tested here, because AFill or AStroke may paint the
  // letters.
  if (ALength <= 0 || TextStyle.Opacity == 0) return;
  AddRec(new THtMetaTextExRec(SubText(s, AFirstChar, ALength), R, Font, TextStyle, ASpacing, AFill, AStroke));
}

void THtMetaCanvas::DrawLink(const TRectF& R, const String& Href, bool IsAnchor) {
  AddRec(new THtMetaLinkRec(R, Href, IsAnchor));
}

void THtMetaCanvas::MatrixTransform(const THtMatrixData& M, bool Add) {
  AddRec(new THtMetaMatrixRec(M));
  if (Add)
    FCurrentMatrix.Multiply(M);
  else
    FCurrentMatrix = M;
}

void THtMetaCanvas::DrawShadow(const THtPath* Path, const THtShadowProps& Props) {
  AddRec(new THtMetaShadowRec(Path, Props));
}

void THtMetaCanvas::DrawImage(THtImage* Image, const TRectF& R, float Opacity) {
  if (!Image) return;
  // The record keeps the bare pointer, so the image has to stay alive for as long as the record
  // refers to it.
  AddRec(new THtMetaImageRec(Image, TRectF(0, 0, float(Image->Width), float(Image->Height)), R, Opacity));
}

void THtMetaCanvas::FillImage(const TRectF& R, THtImage* Image, float OriginDeltaX, float OriginDeltaY,
                              const TElementBackground& Background, float Opacity, float Radius) {
  AddRec(new THtMetaFillImageRec(R, Image, OriginDeltaX, OriginDeltaY, Background, Opacity, Radius));
}

// ---------------------------------------------------------------------------------------
// Paging

void THtMetaCanvas::NewPage(TCSSOrientation Orientation) {
  THtCanvas::NewPage(Orientation);
  // The base call comes first because it adds the page whose list is taken here.
  FList = MetaPage(PageCount() - 1)->Meta;
}

void THtMetaCanvas::EndPaging() {
  THtCanvas::EndPaging();
  static const String Placeholder = u"$$|$#";
  // The total is known only now. With 12 pages, "3 / " followed by the placeholder becomes "3 /
  // 12"; the record's rectangle stays as laid out. A placeholder split over two records is not
  // found.
  String Count = rtl::IntToStr(PageCount());
  for (int32_t p = 0; p < PageCount(); ++p) {
    THtMetaList* L = MetaPage(p)->Meta;
    for (int32_t i = 0; i < L->Count(); ++i) {
      // Every text record, the text-with-fill ones included: footers drawn with a fill carry
      // the placeholder as well.
      auto* T = dynamic_cast<THtMetaTextRec*>(L->GetRec(i));
      if (T && T->Text.find(Placeholder) != String::npos) T->Text = FastReplaceStr(T->Text, Placeholder, Count);
    }
  }
}

void THtMetaCanvas::SavetoPDFStream(TStream& AStream) {
  const THtPagedExporterClass* C = THtPagedExporter::FindExporter(u"PDF");
  if (!C) throw rtl::Exception(SPDFExporterNotRegistered);
  std::unique_ptr<THtPagedExporter> E(C->Create());
  ExportTo(*E);
  E->SavetoStream(AStream);
}

// The sheet size: the page size, turned to the requested orientation.
static void SheetSize(TCSSOrientation O, int32_t PW, int32_t PH, int32_t& W, int32_t& H) {
  W = PW;
  H = PH;
  // Swaps only when shape and request disagree: 794 x 1123 for landscape compares true with false
  // and becomes 1123 x 794.
  if ((O == coLandscape) != (H < W)) std::swap(W, H);
}

void THtMetaCanvas::ExportTo(THtPagedExporter& AExporter) {
  AExporter.BeginDocument();
  if (MultipageOrientation() == coDefault) {
    auto Render = [&](THtPage* P) {
      // True skips the page and lets the loop go on; only a false from RenderPage ends it, and
      // EndDocument still follows.
      if (!P || P->Disabled) return true;
      return AExporter.RenderPage(static_cast<THtPageMeta*>(P)->Meta, P->WidthPx, P->HeightPx);
    };
    if (!PrintOrder.empty()) {
      for (int32_t k : PrintOrder)
        if (!Render(GetPage(k))) break;
    } else {
      for (int32_t i = 0; i < PageCount(); ++i)
        if (!Render(GetPage(i))) break;
    }
  } else {
    BuildMultipages();
    int32_t w, h;
    SheetSize(MultipageOrientation(), PageWidthPixels(), PageHeightPixels(), w, h);
    for (auto& L : Multipages)
      if (!AExporter.RenderPage(L.get(), w, h)) break;
  }
  AExporter.EndDocument();
}

void THtMetaCanvas::BuildMultipages() {
  Multipages.clear();
  FSheetRecs.clear();
  // At least one cell each way, so that n is never zero in the divisions below.
  int32_t HP = std::max(1, HPages()), VP = std::max(1, VPages());
  int32_t n = HP * VP;
  int32_t SW, SH;
  SheetSize(MultipageOrientation(), PageWidthPixels(), PageHeightPixels(), SW, SH);
  float s = 0.5f;
  // Two pages of 794 x 1123 side by side on a landscape sheet get s = 794 / 1123 = 0.707: each
  // shrinks to about 561 x 794 and fills half of the 1123 x 794 sheet. Four pages use one half.
  if (n != 4) {
    float a = float(PageWidthPixels()), b = float(PageHeightPixels());
    s = std::max(a, b) > 0 ? std::min(a, b) / std::max(a, b) : 1;
  }
  THtMetaList* Sheet = nullptr;
  THtObjectList* Own = nullptr;
  for (int32_t i = 0; i < PageCount(); ++i) {
    if (i % n == 0) {
      // The sheet list owns nothing, since the page records in it still belong to their pages; the
      // list beside it owns the records made for the sheet. A sheet must not be played once its
      // pages are gone.
      Multipages.push_back(std::make_unique<THtMetaList>(false));
      FSheetRecs.push_back(std::make_unique<THtObjectList>(true));
      Sheet = Multipages.back().get();
      Own = FSheetRecs.back().get();
    }
    // Cells fill row by row: with 2 x 2 cells, page index 5 is on the second sheet with k = 1,
    // column 1, row 0.
    int32_t k = i % n, c = k % HP, r = k / HP;
    THtMatrixData M;
    M.Init(s, 0, 0, s, float(SW) / float(HP) * float(c), float(SH) / float(VP) * float(r));
    auto Made = [&](THtMetaCanvasRec* Rec) {
      Own->Add(Rec);
      Sheet->Add(Rec);
    };
    // The save and restore around each page keep its cell matrix from carrying over to the next
    // page.
    Made(new THtMetaStateRec(true));
    Made(new THtMetaMatrixRec(M));
    THtMetaList* L = MetaPage(i)->Meta;
    for (int32_t j = 0; j < L->Count(); ++j) Sheet->Add(L->GetRec(j));
    Made(new THtMetaStateRec(false));
  }
}

void THtMetaCanvas::AddPages(THtMetaCanvas& Source) {
  fPages.reserve(fPages.size() + Source.fPages.size());
  for (auto& P : Source.fPages) {
    auto* PM = static_cast<THtPageMeta*>(P.get());
    PM->Meta->Unify();
    // The source must not go on recording into a page it gives away. Its own list may be null, and
    // then records are dropped until a new list is set.
    if (Source.FList == PM->Meta) Source.FList = Source.FOwnList.get();
    fPages.push_back(std::move(P));
  }
  // Only emptied pointers are left here. Source must be another canvas, or this would clear the
  // pages just added.
  Source.fPages.clear();
  // Sheets of the source refer to records that now belong to this canvas.
  Source.Multipages.clear();
  Source.FSheetRecs.clear();
}

}  // namespace qv
