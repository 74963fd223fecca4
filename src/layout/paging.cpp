#include "layout/paging.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/table_interface.h"
#include "layout/text_element.h"

namespace qv {

namespace {

struct TNamedSize {
  const char16_t* Name;
  float W, H;
};
const TNamedSize NamedSizes[] = {
    {u"A5", 148, 210},    {u"A4", 210, 297},     {u"A3", 297, 420},  {u"A2", 420, 594},
    {u"B5", 176, 250},    {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432}, {u"9x11", 229, 279},  {u"10x11", 254, 279}, {u"folio", 216, 330},
    {u"executive", 184, 267},
};

std::vector<String> Tokens(const String& s) {
  std::vector<String> r;
  String cur;
  for (char16_t c : s) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
      if (!cur.empty()) r.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) r.push_back(cur);
  return r;
}

// A length in mm; False when T is not a positive length.
bool LengthMM(const String& T, float DPI, float& MM) {
  std::string s = rtl::UTF16ToUTF8(T);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v) || v <= 0) return false;
  std::string u(end);
  for (auto& c : u) c = char(std::tolower(static_cast<unsigned char>(c)));
  double mm;
  if (u == "mm") mm = v;
  else if (u == "cm") mm = v * 10;
  else if (u == "in") mm = v * 25.4;
  else if (u == "pt") mm = v * 25.4 / 72;
  else if (u == "px" || u.empty()) mm = v * 25.4 / (DPI > 0 ? DPI : 96);
  else return false;
  MM = float(std::min<double>(mm, MaxPageSideMM));
  return true;
}

}  // namespace

bool ParsePageSize(const String& Text, TPageSize& Size, float DPI) {
  std::vector<String> t = Tokens(Text);
  size_t i = 0;
  bool found = false;
  if (i < t.size()) {
    for (const TNamedSize& n : NamedSizes)
      if (t[i] == n.Name) {
        Size.WidthMM = n.W, Size.HeightMM = n.H;
        found = true;
        ++i;
        break;
      }
    float w = 0, h = 0;
    if (!found && LengthMM(t[i], DPI, w)) {
      found = true;
      ++i;
      h = w;
      if (i < t.size() && LengthMM(t[i], DPI, h)) ++i;
      Size.WidthMM = w, Size.HeightMM = h;
    }
  }
  // The orientation token, then "fit" behind it.
  Size.Orientation = coPortrait;
  if (i < t.size()) {
    if (t[i] == u"landscape") Size.Orientation = coLandscape;
    ++i;
  }
  if (i + 1 == t.size() && t[i] == u"fit") Size.Fit = true;
  if (Size.Orientation == coLandscape) std::swap(Size.WidthMM, Size.HeightMM);
  return found;
}

bool ShownOnPage(int32_t Selector, int32_t Page, int32_t SectionFirstPage, int32_t ForcedPage, bool LastPage) {
  switch (Selector) {
    case 0: return true;
    case CSSPageFirst: return SectionFirstPage == Page;
    case CSSPageLast: return LastPage;
    case CSSPageBeforeLast: return !LastPage;
    case CSSPageOdd: return ((int64_t(Page) - SectionFirstPage + 1) & 1) != 0;
    case CSSPageEven: return ((int64_t(Page) - SectionFirstPage + 1) & 1) == 0;
    default: break;
  }
  if (Selector > 0) return int64_t(Selector) == int64_t(ForcedPage) + 1;
  // -N: page N and the pages after it.
  return int64_t(ForcedPage) + 1 >= -int64_t(Selector);
}

TPageCutter::TPageCutter(THtDocument& Doc, float PageHeight) {
  std::vector<std::pair<float, float>> keeps;
  // The content's bottom: the document box itself is at least the view's height.
  std::vector<TElement*> stack;
  for (int32_t i = Doc.ChildCount(); i-- > 0;)
    if (TElement* c = Doc.GetChild(i)) stack.push_back(c);
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || e->Depth >= MaxElementDepth || !e->FStyle) continue;
    // Running elements and footnotes are page furniture, not content of the pages.
    if (e->OwnPosition() == epRunning) continue;
    float y = e->GetRealTop();
    if (e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
        THtLineBlock* b = e->LineBlocks.GetBlock(i);
        if (b->Flags.Contains(trfHidden)) continue;
        float t = y + b->Top, bt = t + b->LogicalHeight;
        if (std::isfinite(t) && std::isfinite(bt) && bt > t) FRows.push_back({t, bt});
        FBottom = std::max(FBottom, bt);
      }
      continue;
    }
    rtl::TRectF r = e->BorderRect();
    FBottom = std::max(FBottom, y + r.Bottom);
    if (e->FStyle->BackgroundPresent() || e->FStyle->BorderPresent() || e->IsReplacedElement())
      if (std::isfinite(y + r.Bottom) && r.Height() > 0) FVisibleBottom = std::max(FVisibleBottom, y + r.Bottom);
    // Replaced boxes are not cut; inline blocks break between their own lines.
    if (e->IsReplacedElement()) FRows.push_back({y + r.Top, y + r.Bottom});
    if (PageHeight >= 1 && r.Height() > 0 && !AsTableElement(e)) {
      const bool avoid = PageBreakInside(*e->FStyle) == pbAvoid && r.Height() <= PageHeight;
      const bool shortFloat = e->IsFloated() && r.Height() < PageHeight / 2;
      if ((avoid || shortFloat) && std::isfinite(y + r.Bottom)) FKeeps.push_back({y + r.Top, y + r.Bottom});
    }
    if (PageBreakBefore(*e->FStyle) == pbAlways) {
      FBreaks.push_back(y + r.Top);
      FBreakElements.emplace_back(y + r.Top, e);
    }
    if (PageBreakAfter(*e->FStyle) == pbAlways) {
      FBreaks.push_back(y + r.Bottom);
      FBreakElements.emplace_back(y + r.Bottom, e);
    }
    // Tables keep rows together (or move whole) and repeat their header rows on the pages that
    // continue their body.
    if (ITableElement* t = PageHeight >= 1 ? AsTableElement(e) : nullptr) {
      keeps.clear();
      t->PageKeeps(PageHeight, keeps);
      for (const auto& k : keeps)
        if (std::isfinite(k.first) && std::isfinite(k.second) && k.second > k.first) FRows.push_back({k.first, k.second});
      t->SpanningCells(FSpanningCells);
      THeader h;
      if (t->RepeatedHeader(h.Band, h.BodyTop, h.BodyBottom) && h.Band.Height() > 0 &&
          h.Band.Height() <= PageHeight / 2 && std::isfinite(h.BodyTop) && std::isfinite(h.BodyBottom))
        FHeaders.push_back(h);
    }
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  std::sort(FRows.begin(), FRows.end(), [](const TRow& a, const TRow& b) { return a.Top < b.Top; });
  for (const TRow& r : FRows) FVisibleBottom = std::max(FVisibleBottom, r.Bottom);
  FVisibleBottom = std::min(FVisibleBottom, FBottom);
  std::sort(FBreaks.begin(), FBreaks.end());
  std::stable_sort(FBreakElements.begin(), FBreakElements.end(),
                   [](const std::pair<float, TElement*>& a, const std::pair<float, TElement*>& b) {
                     return a.first < b.first;
                   });
  if (!std::isfinite(FBottom)) FBottom = 0;
}

float TPageCutter::NextCut(float s, float PageHeight, bool FirstPage, std::vector<rtl::TRectF>* Repeat) const {
  if (!(PageHeight >= 1) || !std::isfinite(PageHeight)) PageHeight = 1;
  // The header rows of every table whose body the page starts in, above the page's rows.
  float room = PageHeight;
  if (!FirstPage)
    for (const THeader& h : FHeaders)
      if (s >= h.BodyTop - 0.01f && s < h.BodyBottom - 0.5f && s >= h.Band.Bottom - 0.01f &&
          room - h.Band.Height() >= PageHeight / 2) {
        if (Repeat) Repeat->push_back(h.Band);
        room -= h.Band.Height();
      }
  float limit = s + room;
  float cut = limit;
  auto bi = std::upper_bound(FBreaks.begin(), FBreaks.end(), s + 0.5f);
  bool forced = bi != FBreaks.end() && *bi < limit;
  if (forced) {
    cut = *bi;
    // A line box may reach a little below the box whose end breaks the page: the break comes
    // after that line.
    auto it = std::lower_bound(FRows.begin(), FRows.end(), cut, [](const TRow& r, float v) { return r.Top < v; });
    float end = cut;
    for (auto k = it; k != FRows.begin();) {
      --k;
      if (cut - k->Top > room) break;
      if (k->Top > s && k->Bottom > cut && k->Bottom - cut <= 1) end = std::max(end, k->Bottom);
    }
    cut = std::min(end, limit);
  }
  // A row that crosses the cut moves it up to that row's top, unless the row starts at the
  // page top (a row taller than the page is cut); rows that cross the new cut move it again.
  float firstCut = cut;
  for (int32_t round = 0; round < 64; ++round) {
    auto it = std::lower_bound(FRows.begin(), FRows.end(), cut, [](const TRow& r, float v) { return r.Top < v; });
    float best = cut;
    for (auto k = it; k != FRows.begin();) {
      --k;
      if (k->Top <= s) break;
      if (k->Bottom > cut + 0.01f) best = std::min(best, k->Top);
      if (cut - k->Top > room) break;
    }
    if (!(best > s + 0.01f) || !(best < cut)) break;
    cut = best;
    if (round == 0) firstCut = cut;
  }
  // Rows that overlap in a chain (columns side by side with their own line grids) would pull
  // the cut up to the page top: a page keeps at least half its height, cutting a line if need
  // be.
  if (!forced && cut < s + room / 2) cut = firstCut >= s + room / 2 ? firstCut : limit;
  // A kept box that crosses the cut starts the next page, when it fits there.
  for (int32_t round = 0; round < 8; ++round) {
    float best = cut;
    for (const TRow& k : FKeeps)
      if (k.Top > s + 0.01f && k.Top < cut - 0.01f && k.Bottom > cut + 0.01f && k.Bottom - k.Top <= PageHeight)
        best = std::min(best, k.Top);
    if (!(best < cut)) break;
    cut = best;
  }
  // Always progress.
  if (!(cut > s)) cut = limit;
  return cut;
}

TElement* TPageCutter::BreakAt(float Cut) const {
  // A break after a line that reaches a little below its box ends the page below that line.
  auto it = std::lower_bound(FBreakElements.begin(), FBreakElements.end(), Cut - 1.01f,
                             [](const std::pair<float, TElement*>& a, float v) { return a.first < v; });
  TElement* r = nullptr;
  for (; it != FBreakElements.end() && it->first <= Cut + 0.01f; ++it) r = it->second;
  return r;
}

void TPageCutter::CellsCarriedOn(float Top, std::vector<std::pair<TElement*, rtl::TRectF>>& Cells) const {
  for (const auto& c : FSpanningCells)
    if (c.second.Top < Top - 0.5f && c.second.Bottom > Top + 0.5f)
      Cells.emplace_back(c.first, rtl::TRectF(c.second.Left, Top, c.second.Right, c.second.Bottom));
}

std::vector<TPageSlice> PaginateDocument(THtDocument& Doc, float PageHeight) {
  std::vector<TPageSlice> pages;
  TPageCutter cutter(Doc, PageHeight);
  const float docBottom = cutter.ContentBottom();
  float s = 0;
  while (s < docBottom && int32_t(pages.size()) < MaxPages) {
    std::vector<rtl::TRectF> repeat;
    float cut = cutter.NextCut(s, PageHeight, pages.empty(), &repeat);
    pages.push_back({s, std::min(cut, std::max(docBottom, s + 1)), std::move(repeat), {}});
    if (pages.size() > 1) cutter.CellsCarriedOn(s, pages.back().Carried);
    s = cut;
  }
  if (pages.empty()) pages.push_back({0, !(PageHeight >= 1) || !std::isfinite(PageHeight) ? 1 : PageHeight, {}, {}});
  return pages;
}

void PaintPage(THtDocument& Doc, THtCanvas& C, const TPageSlice& Page, float PageWidth, float PageHeight,
               const TPageMargins& Margins, const TPaintExtents* Extents) {
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, int32_t(std::lround(PageWidth)), int32_t(std::lround(PageHeight))), nullptr);
  C.BeginScene(scene);
  // Repeated table headers first, each clipped to its band.
  float top = Margins.Top;
  for (const rtl::TRectF& band : Page.Repeat) {
    C.SaveState();
    C.IntersectClip(rtl::TRectF(std::max(Margins.Left, Margins.Left + band.Left), top,
                                std::min(PageWidth - Margins.Right, Margins.Left + band.Right), top + band.Height()));
    TPaintOptions b;
    b.Paged = true;
    b.OffsetX = Margins.Left;
    b.OffsetY = top - band.Top;
    b.View = rtl::TRectF(0, band.Top, PageWidth - Margins.Left - Margins.Right, band.Bottom);
    b.Extents = Extents;
    PaintDocument(Doc, C, b);
    C.RestoreState();
    top += band.Height();
  }
  C.SaveState();
  C.IntersectClip(rtl::TRectF(Margins.Left, top, PageWidth - Margins.Right, top + (Page.Bottom - Page.Top)));
  TPaintOptions o;
  o.Paged = true;
  o.OffsetX = Margins.Left;
  o.OffsetY = top - Page.Top;
  o.View = rtl::TRectF(0, Page.Top, PageWidth - Margins.Left - Margins.Right, Page.Bottom);
  o.Extents = Extents;
  PaintDocument(Doc, C, o);
  for (const auto& c : Page.Carried) PaintBorderAt(Doc, c.first, C, c.second, o);
  C.RestoreState();
  C.EndScene();
}

void PaintPages(THtDocument& Doc, THtCanvas& C, const std::vector<TPageSlice>& Pages, float PageWidth,
                float PageHeight, const TPageMargins& Margins) {
  TPaintExtents extents(Doc);
  for (size_t i = 0; i < Pages.size(); ++i) {
    if (i > 0) C.NewPage(coDefault);
    PaintPage(Doc, C, Pages[i], PageWidth, PageHeight, Margins, &extents);
  }
}

TPageMargins CalcPageMargins(THtDocument& Doc) {
  TPageMargins m;
  THtNodeClass cls = Doc.GetElementClass(u"div", nullptr);
  TElement* e = AsElement(cls ? cls->Create() : nullptr);
  if (!e) return m;
  e->SetTag(u"@page");
  e->TagType = htIdent;
  Doc.InsertAfter(Doc.ChildCount() > 0 ? Doc.GetChild(Doc.ChildCount() - 1) : nullptr, e);
  struct TRemove {
    THtDocument& D;
    TElement* E;
    ~TRemove() { D.DeleteChild(E); }
  } remove{Doc, e};
  e->CalcStyle(&Doc.Styles);
  if (e->FStyle) {
    TBaseElementStyle& s = *e->FStyle;
    auto side = [&](TCSSProperty P, float& Out, float Px) {
      if (!s.HasProp(P) || !std::isfinite(Px)) return;
      Out = float(std::lround(std::clamp(Px, 0.0f, 10000.0f)));
    };
    side(cspMarginTop, m.Top, s.MarginTopPx());
    side(cspMarginRight, m.Right, s.MarginRightPx());
    side(cspMarginBottom, m.Bottom, s.MarginBottomPx());
    side(cspMarginLeft, m.Left, s.MarginLeftPx());
  }
  return m;
}

}  // namespace qv
