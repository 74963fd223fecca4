#include "layout/document_pager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "css/css_float_manager.h"
#include "css/css_style_getters.h"
#include "css/css_user_agent_sheet.h"
#include "foundation/string_routines.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/paged_flow.h"
#include "layout/table_interface.h"
#include "layout/flow.h"
#include "layout/text_element.h"
#include "rtl/length_limits.h"
#include "rtl/numbers.h"

namespace qv {

namespace {

// Sets a flag for a scope; it takes its old value back at the end.
struct TKeepFlag {
  bool& F;
  bool Was;
  TKeepFlag(bool& AF, bool Value) : F(AF), Was(AF) { F = Value; }
  ~TKeepFlag() { F = Was; }
  TKeepFlag(const TKeepFlag&) = delete;
  TKeepFlag& operator=(const TKeepFlag&) = delete;
};

constexpr float kMaxPagePx = 20000;  // 5 m at 96 px per inch

// A length of a "margins" attribute in whole px; False when T is not a length.
bool LengthPx(const String& T, float DPI, float& Px) {
  std::string s = rtl::UTF16ToUTF8(T);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return false;
  std::string u(end);
  for (auto& c : u) c = char(std::tolower(static_cast<unsigned char>(c)));
  double px;
  if (u == "px" || u.empty()) px = v;
  else if (u == "mm") px = v * DPI / 25.4;
  else if (u == "cm") px = v * DPI / 2.54;
  else if (u == "in") px = v * DPI;
  else if (u == "pt") px = v * DPI / 72;
  else return false;
  Px = float(std::lround(std::clamp(px, 0.0, double(kMaxPagePx))));
  return true;
}

// The size value of the document's "@page" rule, its tokens joined by single spaces. The rule
// is read by styling a temporary element tagged "@page", freed again before this returns.
String PageRuleSize(THtDocument& Doc, String& Running) {
  THtNodeClass cls = Doc.GetElementClass(u"div", nullptr);
  TElement* e = AsElement(cls ? cls->Create() : nullptr);
  if (!e) return String();
  e->SetTag(u"@page");
  e->TagType = htIdent;
  Doc.InsertAfter(Doc.ChildCount() > 0 ? Doc.GetChild(Doc.ChildCount() - 1) : nullptr, e);
  struct TRemove {
    THtDocument& D;
    TElement* E;
    ~TRemove() { D.DeleteChild(E); }
  } remove{Doc, e};
  e->CalcStyle(&Doc.Styles);
  String r;
  if (e->FStyle) Running = RunningBlock(*e->FStyle);
  if (e->FStyle && e->FStyle->HasProp(cspSize))
    if (PCSSValue v = e->FStyle->FindOwnProp(cspSize))
      for (const TCSSToken& t : v->Tokens) {
        String n = t.Name.str();
        if (n.empty()) continue;
        if (!r.empty()) r += u' ';
        r += n;
      }
  return r;
}

bool IsTag(TElement* E, const char16_t* Tag) { return E && !E->IsText() && rtl::SameText(E->FTag, Tag); }

// Whether box E, styled and measured but not laid out, has a border box of some height once it
// is: a box that is not inline (nor a table row or row group) with a vertical border or padding.
bool SurelyHasHeight(TElement* E) {
  switch (E->DisplayOf()) {
    case dsBlock: case dsInlineBlock: case dsTable: case dsTableCell: case dsListItem: case dsFlex:
    case dsInlineFlex: case dsInlineTable:
      break;
    default:
      return false;
  }
  return E->BorderTop + E->BorderBottom + E->PaddingTop + E->PaddingBottom > 0;
}


String Number(double v) { return rtl::FormatFloat(u"0.##", v, u'.', 0); }

// Floating-point exceptions are masked while a page is laid out and painted; the caller's
// masks (and flags) come back however the page ends.
struct TMaskedFloatingPoint {
  std::fenv_t Saved;
  TMaskedFloatingPoint() { std::feholdexcept(&Saved); }
  ~TMaskedFloatingPoint() { std::fesetenv(&Saved); }
  TMaskedFloatingPoint(const TMaskedFloatingPoint&) = delete;
  TMaskedFloatingPoint& operator=(const TMaskedFloatingPoint&) = delete;
};

bool VisibleRun(const THtLineBlock* b) {
  return !b->Flags.Contains(trfHidden) && !b->Flags.Contains(trfBlank) && b->Count > 0 &&
         !b->Flags.Contains(trfLineBreak);
}

// The first piece of content of S in document order: a text with a visible run or a replaced
// box; null when it has none. Running elements and footnotes are not content.
TElement* FirstContentOf(TElement* S) {
  std::vector<TElement*> stack{S};
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Hidden() || !e->FStyle || e->Depth >= MaxElementDepth || e->OwnPosition() == epRunning) continue;
    if (e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i)
        if (VisibleRun(e->LineBlocks.GetBlock(i))) return e;
      continue;
    }
    if (e->IsReplacedElement()) return e;
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
  }
  return nullptr;
}

// The first content after the marker section S, in document order up to the next section: a
// section written as an empty marker governs the content that follows it.
TElement* FirstContentAfter(TElement* S) {
  for (THtNode* n = S->NextNode(); n; n = n->NextNode()) {
    TElement* e = AsElement(n);
    if (!e) continue;
    if (IsTag(e, u"doc-section")) return nullptr;
    if (!e->IsText() && !e->IsReplacedElement()) continue;
    TElement* c = FirstContentOf(e);
    if (!c) continue;
    // Content of a running box or of a hidden box is not the section's.
    bool outside = false;
    int32_t guard = 0;
    for (TElement* a = c; a && a != a->Document && guard < MaxElementDepth && !outside; a = a->GetParent(), ++guard)
      outside = a->Hidden() || !a->FStyle || a->OwnPosition() == epRunning;
    if (!outside) return c;
  }
  return nullptr;
}

// Whether some of content E (from FirstContentOf) was printed.
bool ContentPrinted(TElement* E) {
  for (int32_t i = 0; i < E->LineBlocks.Count(); ++i) {
    const THtLineBlock* b = E->LineBlocks.GetBlock(i);
    if ((!E->IsText() || VisibleRun(b)) && b->PrintedPage >= 0) return true;
    if (!E->IsText()) break;
  }
  return false;
}

String Int(int64_t v) { return rtl::UTF8ToUTF16(std::to_string(v)); }

// Stamps what page P shows of running element E when it shows the part Top..Bottom (document
// coordinates): its boxes, and the runs of its text whose middle lies there. The runs above
// were shown on earlier pages (they keep an earlier page), those below are not shown yet.
void StampPart(TElement* E, int32_t P, float Top, float Bottom) {
  std::vector<TElement*> stack{E};
  for (size_t guard = 0; !stack.empty() && guard < 10000000; ++guard) {
    TElement* e = stack.back();
    stack.pop_back();
    if (e->Depth >= MaxElementDepth) continue;
    const float y = e->GetRealTop();
    for (int32_t i = 0; i < e->LineBlocks.Count(); ++i) {
      THtLineBlock* b = e->LineBlocks.GetBlock(i);
      if (!e->IsText()) {
        b->PrintedPage = P;
        continue;
      }
      const float mid = y + b->Top + b->LogicalHeight / 2;
      if (mid < Top)
        b->PrintedPage = b->PrintedPage >= 0 && b->PrintedPage < P ? b->PrintedPage : std::max(0, P - 1);
      else
        b->PrintedPage = mid < Bottom ? P : -1;
    }
    if (e->IsText()) continue;
    if (TElement* a = AsElement(e->After)) stack.push_back(a);
    for (int32_t i = e->ChildCount(); i-- > 0;)
      if (TElement* c = e->GetChild(i)) stack.push_back(c);
    if (TElement* b = AsElement(e->Before)) stack.push_back(b);
  }
}

}  // namespace

TDocumentPager::TDocumentPager(THtDocument& ADoc) : Doc(ADoc) {}
TDocumentPager::~TDocumentPager() = default;

// ---- Page size and margins ----

void TDocumentPager::ApplyPageSize(const String& S) {
  std::vector<String> w = SplitWords(S);
  size_t i = 0;
  auto isLength = [&](const String& t) {
    TPageSize p;
    return !t.empty() && ((t[0] >= u'0' && t[0] <= u'9') || t[0] == u'.') && ParsePageSize(t, p, DPI);
  };
  TPageSize a;
  if (!w.empty() && ParsePageSize(w[0], a, DPI)) {
    PageWidthMM = a.WidthMM;
    PageHeightMM = a.HeightMM;
    ++i;
    if (isLength(w[0])) {
      // Lengths become whole millimetres; a second length gives the height.
      PageWidthMM = PageHeightMM = std::max(1.0f, std::round(a.WidthMM));
      if (i < w.size() && isLength(w[i])) {
        TPageSize b;
        ParsePageSize(w[i], b, DPI);
        PageHeightMM = std::max(1.0f, std::round(b.HeightMM));
        ++i;
      }
    }
  }
  // The orientation word (the page is turned when it is painted).
  Orientation = i < w.size() && w[i] == u"landscape" ? coLandscape : coPortrait;
}

void TDocumentPager::ApplyPageOrientation(TElement* E) {
  if (!E || E->IsText()) return;
  const String o = E->GetAttribute(u"orientation");
  TCSSOrientation to;
  if (o == u"portrait") to = coPortrait;
  else if (o == u"landscape") to = coLandscape;
  else return;
  Orientation = to;
  if ((to == coLandscape) == (PageWidthMM < PageHeightMM)) std::swap(PageWidthMM, PageHeightMM);
}

void TDocumentPager::CalcPageMargins() {
  PageMargins = FRuleMargins;
  if (CurrentSection && CurrentSection->HasAttribute(u"margins")) {
    std::vector<String> w = SplitWords(CurrentSection->GetAttribute(u"margins"));
    float* sides[4] = {&PageMargins.Top, &PageMargins.Right, &PageMargins.Bottom, &PageMargins.Left};
    for (size_t k = 0; k < 4 && k < w.size(); ++k) {
      float px;
      if (LengthPx(w[k], DPI, px)) *sides[k] = px;
    }
  }
  if (RunningElements.empty()) return;
  float h = 0, f = 0;
  for (TElement* e : PageRunningElements()) {
    float ht = RunningHeight(e) * Zoom;
    if (RunningBlock(*e->FStyle) == RunningHeading) h = std::max(h, ht);
    else f = std::max(f, ht);
  }
  // The running boxes never take more than half the page.
  const float half = std::max(0.0f, PageHeightPixels / 2);
  PageMargins.Top = std::max(PageMargins.Top, float(std::lround(std::min(h, half))));
  PageMargins.Bottom = std::max(PageMargins.Bottom, float(std::lround(std::min(f, half))));
}

float TDocumentPager::RunningHeight(TElement* E) {
  if (!E) return 0;
  return std::max(0.0f, rtl::ClampFinite(std::max(E->ContentHeight + E->OuterDeltaY(), E->OuterRect.Height()), kMaxPagePx));
}

void TDocumentPager::AddRunningElement(TElement* E) {
  if (!E || !E->FStyle || Float(*E->FStyle) == fFootNote) return;
  if (std::find(RunningElements.begin(), RunningElements.end(), E) == RunningElements.end())
    RunningElements.push_back(E);
}

void TDocumentPager::AddFootNote(TElement* E) {
  if (!E || std::find(Footnotes.begin(), Footnotes.end(), E) != Footnotes.end()) return;
  Footnotes.push_back(E);
  PageMargins.Bottom += NoteHeight(E);
}

TElement* TDocumentPager::FindRunningElement(const String& Id) const {
  for (TElement* e : RunningElements)
    if (e->HasAttribute(u"id") && e->GetAttribute(u"id") == Id) return e;
  return nullptr;
}

// ---- Sections ----

TElement* TDocumentPager::SectionChild(TElement* Section, const char16_t* Tag) {
  auto it = FSections.find(Section);
  if (it == FSections.end()) return nullptr;
  const int32_t first = it->second.FirstPage;
  TElement* any = nullptr;
  for (int32_t i = 0; i < Section->ChildCount(); ++i) {
    TElement* c = Section->GetChild(i);
    if (!IsTag(c, Tag) || !c->FStyle) continue;
    int32_t sel = qv::Page(*c->FStyle);
    if (Page == first && sel == CSSPageFirst) return c;
    if (!any && sel != CSSPageFirst && ShownOnPage(sel, Page, first, ForcedPage, LastPage)) any = c;
  }
  return any;
}

TElement* TDocumentPager::Header(TElement* Section) {
  // Sections without a header of their own use the one of the section drawn before them.
  for (size_t guard = 0; Section && guard <= FSectionOrder.size(); ++guard) {
    if (TElement* h = SectionChild(Section, u"header")) return FindRunningElement(h->GetAttribute(u"ref"));
    TSection& s = FSections[Section];
    if (s.Previous) FSections[s.Previous].FirstPage = s.FirstPage;
    Section = s.Previous;
  }
  return nullptr;
}

TElement* TDocumentPager::Footer(TElement* Section) {
  for (size_t guard = 0; Section && guard <= FSectionOrder.size(); ++guard) {
    if (TElement* f = SectionChild(Section, u"footer")) return FindRunningElement(f->GetAttribute(u"ref"));
    Section = FSections[Section].Previous;
  }
  return nullptr;
}

void TDocumentPager::DrawSection(TElement* Section, int32_t FirstPage) {
  TSection& s = FSections[Section];
  if (s.Drawn) return;
  s.Drawn = true;
  if (!s.Previous && CurrentSection != Section) s.Previous = CurrentSection;
  CurrentSection = Section;
  s.FirstPage = FirstPage;
  if (Section->HasAttribute(u"size")) ApplyPageSize(Section->GetAttribute(u"size"));
}

// ---- Running elements and footnotes ----

std::vector<TElement*> TDocumentPager::PageRunningElements() {
  std::vector<TElement*> r;
  if (CurrentSection) {
    if (TElement* h = Header(CurrentSection)) r.push_back(h);
    if (TElement* f = Footer(CurrentSection); f && std::find(r.begin(), r.end(), f) == r.end()) r.push_back(f);
    return r;
  }
  // The running elements that start before the end of this page: the last "heading" and the
  // last "footer" up to here.
  bool heading = false, footer = false;
  for (size_t k = RunningElements.size(); k-- > 0;) {
    TElement* e = RunningElements[k];
    if (!e->FStyle || (!FReached.count(e) && std::find(FPageRunning.begin(), FPageRunning.end(), e) == FPageRunning.end()))
      continue;
    if (!ShownOnPage(qv::Page(*e->FStyle), Page < 0 ? 0 : Page, 0, ForcedPage, LastPage)) continue;
    String name = RunningBlock(*e->FStyle);
    if (name == RunningFooter) {
      if (footer) continue;
      footer = true;
    } else if (name == RunningHeading) {
      if (heading) continue;
      heading = true;
    } else {
      heading = true;
    }
    r.push_back(e);
  }
  return r;
}

void TDocumentPager::DrawRunningElement(THtCanvas& C, TElement* E, float X, float Y, float From, float To) {
  if (!E || !E->FStyle) return;
  TPaintOptions o;
  o.Paged = true;
  const float ox = E->GetRealLeft() + E->OuterRect.Left, oy = E->GetRealTop() + E->OuterRect.Top;
  // Part of it: its text is printed by the middle of its lines (clipping alone would keep the
  // text of the rest), and what lies wholly outside is not painted.
  if (From > 0 || std::isfinite(To)) {
    const float top = oy + std::max(0.0f, From), bottom = std::isfinite(To) ? oy + std::max(From + 0.01f, To) : 1e9f;
    StampPart(E, std::max(0, Page), top, bottom);
    o.PrintedPage = std::max(0, Page);
    o.View = rtl::TRectF(-1e9f, top, 1e9f, bottom);
  }
  if (Zoom != 1) {
    C.SaveState();
    C.TranslateTransform(X, Y);
    C.ScaleTransform(Zoom, Zoom);
    o.OffsetX = -ox;
    o.OffsetY = -oy;
    PaintRunningElement(Doc, E, C, o);
    C.RestoreState();
    return;
  }
  o.OffsetX = X - ox;
  o.OffsetY = Y - oy;
  PaintRunningElement(Doc, E, C, o);
}

void TDocumentPager::DrawRunningElements(THtCanvas& C) {
  if (RunningElements.empty()) return;
  for (TElement* e : PageRunningElements()) {
    // Running boxes span the content width between the side margins: a heading at the page
    // top, a footer in the bottom margin below the page's footnotes.
    if (RunningBlock(*e->FStyle) == RunningHeading) {
      DrawRunningElement(C, e, PageMargins.Left, 0);
    } else {
      DrawRunningElement(C, e, PageMargins.Left, PageHeightPixels - PageMargins.Bottom + FootnoteHeight);
    }
  }
}

float TDocumentPager::NoteHeight(TElement* E) const { return float(std::lround(RunningHeight(E) * Zoom)); }

float TDocumentPager::NotesRestHeight() const {
  float h = -FNotesShown;
  for (TElement* e : FNotesRest) h += NoteHeight(e);
  return std::max(0.0f, h);
}

void TDocumentPager::DrawFootnotes(THtCanvas& C) {
  if (Footnotes.empty() && FNotesRest.empty()) return;
  float total = 0;
  for (TElement* e : Footnotes) total += NoteHeight(e);
  FootnoteHeight = total;
  // The notes an earlier page did not show whole come first, from where it left them; the
  // area ends where the bottom margin (grown by this page's own notes) began.
  std::vector<TElement*> notes = FNotesRest;
  for (TElement* e : Footnotes)
    if (std::find(notes.begin(), notes.end(), e) == notes.end()) notes.push_back(e);
  const float start = FNotesShown;
  float all = -start;
  for (TElement* e : notes) all += NoteHeight(e);
  all = std::max(0.0f, all);
  const float room = FFootnoteRoom > 0 ? std::min(all, FFootnoteRoom) : all;
  const float top = PageHeightPixels - PageMargins.Bottom + total - room;
  // Notes taller than the room are cut between their lines (in px on the page from the top of
  // the first note), never by less than half the room.
  float cut = start + room;
  if (room < all) {
    std::vector<std::pair<float, float>> rows, own;
    float y = 0;
    for (TElement* e : notes) {
      own.clear();
      PagedCutRows(e, std::max(1.0f, room / Zoom), own);
      const float oy = e->GetRealTop() + e->OuterRect.Top;
      for (const auto& r : own) rows.emplace_back(y + (r.first - oy) * Zoom, y + (r.second - oy) * Zoom);
      y += NoteHeight(e);
    }
    float first;
    const float at = PagedCutThrough(rows, start, start + room, room, first);
    if (at >= start + room / 2) cut = at;
    else if (first >= start + room / 2) cut = first;
  }
  const bool clip = room < all || start > 0;
  if (clip) {
    C.SaveState();
    C.IntersectClip(rtl::TRectF(0, top, PageWidthPixels, top + (cut - start)));
  }
  std::vector<TElement*> rest;
  float restShown = 0, y = 0;
  for (TElement* e : notes) {
    const float h = NoteHeight(e);
    if (y + h > start + 0.01f && y < cut - 0.01f)
      DrawRunningElement(C, e, PageMargins.Left, top + (y - start), std::max(0.0f, start - y) / Zoom,
                         y + h > cut + 0.01f ? (cut - y) / Zoom : std::numeric_limits<float>::infinity());
    if (y + h > cut + 0.01f) {
      if (rest.empty()) restShown = std::max(0.0f, cut - y);
      rest.push_back(e);
    }
    y += h;
  }
  if (clip) C.RestoreState();
  FNotesRest = std::move(rest);
  FNotesShown = restShown;
  Footnotes.clear();
}

// ---- The page loop ----

void TDocumentPager::CollectPageElements(bool LaidOut, bool ClearStamps) {
  RunningElements.clear();
  FFootnoteSet.clear();
  FLastVisible = nullptr;
  FLastVisibleOpen = false;
  if (ClearStamps) ClearPrintedStamp(&Doc);
  std::vector<THtNode*> roots;
  for (int32_t i = 0; i < Doc.ChildCount(); ++i) roots.push_back(Doc.GetChild(i));
  CollectPageElementsOf(roots, LaidOut, ClearStamps);
}

void TDocumentPager::CollectPageElementsOf(const std::vector<THtNode*>& Roots, bool LaidOut, bool ClearStamps) {
  // The walk also forgets the printed stamps and forced breaks of an earlier paging pass (every
  // element of the tree, with the runs of its generated boxes), when asked.
  const auto clear = ClearPrintedStamp;
  struct TItem {
    TElement* E;
    bool Collect;  // looked at for the page elements
    bool Tree;     // a child in the tree (not a generated box)
  };
  std::vector<TItem> stack;
  for (size_t i = Roots.size(); i-- > 0;)
    if (TElement* c = AsElement(Roots[i])) stack.push_back({c, true, true});
  while (!stack.empty()) {
    const TItem item = stack.back();
    stack.pop_back();
    TElement* e = item.E;
    if (ClearStamps && item.Tree) clear(e);
    bool collect = item.Collect && e->FStyle && e->Depth < MaxElementDepth && !e->Hidden();
    if (collect && e->IsText()) {
      for (int32_t i = 0; i < e->LineBlocks.Count(); ++i)
        if (VisibleRun(e->LineBlocks.GetBlock(i))) {
          FLastVisible = e;
          FLastVisibleOpen = false;
          break;
        }
      collect = false;
    } else if (collect && e->FStyle->FPosition == epRunning) {
      // The running box is taken whole; boxes inside it are part of it.
      if (Float(*e->FStyle) == fFootNote) FFootnoteSet.insert(e);
      else AddRunningElement(e);
      collect = false;
    } else if (collect) {
      if (e->IsReplacedElement()) {
        FLastVisible = e;
        FLastVisibleOpen = false;
      } else if (e->FStyle->BackgroundPresent() || e->FStyle->BorderPresent()) {
        if (LaidOut) {
          if (e->BorderRect().Height() > 0) FLastVisible = e;
        } else if (SurelyHasHeight(e)) {
          FLastVisible = e;
          FLastVisibleOpen = false;
        } else {
          FLastVisibleOpen = true;
        }
      }
      if (TElement* a = AsElement(e->After)) stack.push_back({a, true, false});
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back({c, true, item.Tree});
      if (TElement* b = AsElement(e->Before)) stack.push_back({b, true, false});
      continue;
    }
    if (ClearStamps && item.Tree)
      for (int32_t i = e->ChildCount(); i-- > 0;)
        if (TElement* c = e->GetChild(i)) stack.push_back({c, false, true});
  }
  for (TElement* s : FSectionOrder) {
    TElement* first = FirstContentOf(s);
    FSectionFirst[s] = first ? first : FirstContentAfter(s);
  }
}

void TDocumentPager::LayOut(float ClientWidth, float ClientHeight, bool Whole, bool Collect, bool ClearStamps) {
  FLayoutWidth = std::max(1.0f, std::floor(ClientWidth / Zoom));
  Doc.PageLimit = 0;
  TKeepFlag skip(Doc.SkipLayoutPass, !Whole);
  Doc.CalcSize(int32_t(FLayoutWidth), int32_t(std::max(1.0f, std::floor(ClientHeight / Zoom))));
  if (!Collect) return;
  FContentBottom = Doc.SelfFlow ? Doc.SelfFlow->FBottom : Doc.ContentHeight;
  CollectPageElements(Whole, ClearStamps);
}

bool TDocumentPager::PagingInParts() const { return FLayout && Doc.PartWaiting(); }

namespace {

bool NamesFootnote(StringView V) { return rtl::AsciiLowerCase(String(V)).find(u"footnote") != String::npos; }

// Whether an element's own style may float it as a footnote.
bool MayFloatAsFootnote(TElement* E) {
  return (E->HasAttribute(u"style") && NamesFootnote(E->GetAttribute(u"style"))) || NamesFootnote(E->FVirtualSelfStyle);
}

// Whether any rule may float an element as a footnote: a footnote adds a rule that the elements
// styled before it was found would have to take again.
bool RulesFloatFootnotes(THtDocument& Doc) {
  for (TCSSStyleSheet* sheet : {&Doc.Styles, &DefaultStyleSheet()})
    for (int32_t i = 0; i < sheet->SectionCount(); ++i)
      if (const TCSSSection* r = sheet->Sections(i))
        for (const TCSSValue& v : r->CompiledValues)
          if (v.Name.view() == u"float")
            for (const TCSSToken& t : v.Tokens)
              if (NamesFootnote(t.Name.view())) return true;
  return false;
}

}  // namespace

bool TDocumentPager::MeasureFirstPart(float ClientWidth, float ClientHeight) {
  if (LayOutWholeFirst || FitInOnePage) return false;
  FLayoutWidth = std::max(1.0f, std::floor(ClientWidth / Zoom));
  Doc.PageLimit = 0;
  TKeepFlag skip(Doc.SkipLayoutPass, true);
  const rtl::TRect view(0, 0, int32_t(FLayoutWidth), int32_t(std::max(1.0f, std::floor(ClientHeight / Zoom))));
  FPartBudget = FirstPartElements;
  Doc.MeasurePart(view, FPartBudget);
  FContentBottom = Doc.SelfFlow ? Doc.SelfFlow->FBottom : Doc.ContentHeight;
  CollectPageElements(false, true);
  return true;
}

void TDocumentPager::MeasureMore() {
  FPartBudget = std::min(MaxPartStep, FPartBudget * 2);
  std::vector<THtNode*> brought;
  Doc.MeasureMoreOfPart(FPartBudget, brought);
  CollectPageElementsOf(brought, false, true);
  // A closing box whose height only a layout tells: the pages go on until everything is printed.
  if (FLastVisibleOpen && !Doc.PartWaiting()) FLastVisible = nullptr;
}

bool TDocumentPager::ReachesPartEnd(const TPrintedPage& Printed) const {
  return Printed.Runs == 0 || Printed.LastIndex >= Doc.PartEnd() || Doc.Flags.Contains(efCompletelyDrawn) ||
         (FLastVisible && Printed.LastIndex >= FLastVisible->Index);
}

void TDocumentPager::LayOutPage(float ClientWidth, float ClientHeight) {
  FLayoutWidth = std::max(1.0f, std::floor(ClientWidth / Zoom));
  const float height = std::max(1.0f, ClientHeight / Zoom);
  // The document box is the page's content area.
  Doc.MarginTop = Doc.MarginBottom = Doc.MarginLeft = Doc.MarginRight = 0;
  Doc.OuterRect = rtl::TRectF(0, 0, FLayoutWidth, height);
  Doc.InnerWidth = std::max(0.0f, FLayoutWidth - Doc.InnerDeltaX() - Doc.OuterDeltaX());
  Doc.SizeFlags = TCSSSizeFlags{sfFixedWidth, sfDefiniteWidth};
  Doc.CalcRects();
  FPageLimit = std::max(1.0f, height - (Doc.OuterRect.Bottom - Doc.InnerRect().Bottom));
  FLayout->BeginPage(FPageLimit);
  MarkPageStart(Doc);
  Doc.PageHasContent = false;
  Doc.PageLimit = FPageLimit;
  ++Doc.LayoutGeneration;
  if (Doc.FFloatMap) Doc.FFloatMap->Clear();
  if (!Doc.SelfFlow) return;
  struct TCalc {
    THtDocument& D;
    bool Was;
    ~TCalc() {
      if (!Was) D.EndLayout();
    }
  } calc{Doc, Doc.IsCalculating()};
  Doc.BeginLayout();
  TPagedLayoutScope scope(*FLayout);
  Doc.LayoutContent(true, true);
}

void TDocumentPager::PrepareRunningElement(TElement* E, bool Restyle) {
  if (!E || !E->FStyle || E->Flags.Contains(efDestroying)) return;
  Doc.Page = Page < 0 ? 0 : Page;
  if (Restyle) {
    // Generated content (counter(page)) is made again only in a style pass.
    struct TPass {
      bool& F;
      bool Was;
      ~TPass() { F = Was; }
    } pass{Doc.InStylePass, Doc.InStylePass};
    Doc.InStylePass = true;
    E->RecalcStyle();
  }
  if (!E->FStyle || E->FStyle->FPosition != epRunning || E->Hidden()) return;
  const float l = E->OuterRect.Left, t = E->OuterRect.Top;
  E->CalcBoxes(nullptr);
  E->BeforeCalcLayout();
  E->OuterRect = rtl::TRectF(l, t, l + E->CalcWidth(), t + E->CalcHeight());
  E->CalcLayout();
}

void TDocumentPager::PrepareFootnotes() {
  bool any = false;
  for (THtNode* n = Doc.NextNode(); n && !any; n = n->NextNode())
    if (TElement* e = AsElement(n); e && !e->IsText() && e->FStyle && Float(*e->FStyle) == fFootNote) any = true;
  if (!any) return;
  // The footnote's number starts its text at the foot of the page; the class came with the
  // style (a footnote is classed "footnote" when its style is computed), so the rules of the
  // class apply from this pass on.
  try {
    Doc.Styles.Parse(u".footnote:before {display: inline}");
  } catch (const rtl::Exception&) {
  }
  Doc.RecalcStyles();
}

float TDocumentPager::PageBottom() const {
  if (Page < 0) return Doc.GetRealTop() + Doc.InnerRect().Bottom;
  return FPageLimit;
}

void TDocumentPager::UpdatePagePixels() {
  // A landscape page is wider than tall.
  if (Orientation == coLandscape && PageWidthMM < PageHeightMM) std::swap(PageWidthMM, PageHeightMM);
  PageWidthMM = std::clamp(PageWidthMM, 1.0f, MaxPageSideMM);
  PageHeightMM = std::clamp(PageHeightMM, 1.0f, MaxPageSideMM);
  PageWidthPixels = float(std::lround(DPI * PageWidthMM / 25.4f));
  PageHeightPixels = float(std::lround(DPI * PageHeightMM / 25.4f));
}

void TDocumentPager::PageClientSize(float WidthPx, float HeightPx, float& W, float& H) {
  PageWidthPixels = WidthPx;
  PageHeightPixels = HeightPx;
  CalcPageMargins();
  // Margins that leave less than a quarter of the page for content are not kept.
  if (PageMargins.Left + PageMargins.Right > PageWidthPixels * 0.75f ||
      PageMargins.Top + PageMargins.Bottom > PageHeightPixels * 0.75f)
    FRuleMargins = PageMargins = TPageMargins();
  W = std::max(1.0f, PageWidthPixels - PageMargins.Left - PageMargins.Right);
  H = std::max(1.0f, PageHeightPixels - PageMargins.Top - PageMargins.Bottom);
}

void TDocumentPager::ChoosePageSize(float W, float H, const String& Rule, const String& Running) {
  PageWidthMM = W;
  PageHeightMM = H;
  Orientation = coDefault;
  String size = CurrentSection ? CurrentSection->GetAttribute(u"size") : String();
  const bool custom = !size.empty();
  if (size.empty()) size = Rule;
  if (!size.empty()) {
    TPageSize ps;
    ParsePageSize(size, ps, DPI);
    PageWidthMM = ps.WidthMM;
    PageHeightMM = ps.HeightMM;
    Orientation = ps.Orientation;
    if (ps.Fit) FitInOnePage = true;
    // A section's own size text turns landscape also when the running name of the "@page"
    // rule says so.
    if (custom && Running.find(u"landscape") != String::npos && Orientation != coLandscape) {
      Orientation = coLandscape;
      if (PageWidthMM < PageHeightMM) std::swap(PageWidthMM, PageHeightMM);
    }
  }
  if (!AskedPageSize.empty()) {
    TPageSize ps;
    if (ParsePageSize(AskedPageSize, ps, DPI)) {
      PageWidthMM = ps.WidthMM;
      PageHeightMM = ps.HeightMM;
    }
  }
  if (AskedOrientation != coDefault) {
    Orientation = AskedOrientation;
    if ((Orientation == coLandscape) != (PageWidthMM > PageHeightMM)) std::swap(PageWidthMM, PageHeightMM);
  }
  if (W != 0) {
    PageWidthMM = W;
    PageHeightMM = H;
    if (Orientation == coLandscape) std::swap(PageWidthMM, PageHeightMM);
  }
  if (!(PageWidthMM > 0) || !(PageHeightMM > 0)) {
    PageWidthMM = Orientation == coLandscape ? 297 : 210;
    PageHeightMM = Orientation == coLandscape ? 210 : 297;
  }
  PageWidthMM = std::clamp(PageWidthMM, 1.0f, MaxPageSideMM);
  PageHeightMM = std::clamp(PageHeightMM, 1.0f, MaxPageSideMM);
}

void TDocumentPager::BeginPaging(THtCanvas& C, float W, float H, bool Fit, int32_t TopOffset) {
  (void)TopOffset;
  FitInOnePage = Fit;
  Page = -1;
  ForcedPage = 0;
  Zoom = 1;
  LastPage = false;
  FootnoteHeight = 0;
  FPageLimit = 0;
  FDone = false;
  FNearPartEnd = false;
  FPagesWithoutNewContent = 0;
  FCarried.clear();
  FFootnoteRoom = 0;
  Footnotes.clear();
  FNotesRest.clear();
  FNotesShown = 0;
  FSections.clear();
  FSectionOrder.clear();
  FSectionFirst.clear();
  FReached.clear();
  FNextSection = 0;
  PageWidthMM = W;
  PageHeightMM = H;
  Orientation = coDefault;
  // Pages take the print media's rules; animations stand still.
  const bool wasPaged = Doc.Paged;
  Doc.Paged = true;
  Doc.EnableAnimations = false;
  Doc.Page = 0;
  Doc.PageLimit = 0;
  Doc.PageBreakCount = 0;
  // (The same walk looks for footnotes in style attributes.)
  bool ownFootnotes = false;
  for (THtNode* n = Doc.NextNode(); n; n = n->NextNode()) {
    TElement* e = AsElement(n);
    if (!e || e->IsText()) continue;
    if (IsTag(e, u"doc-section")) {
      FSectionOrder.push_back(e);
      FSections[e] = TSection();
    }
    ownFootnotes = ownFootnotes || MayFloatAsFootnote(e);
  }
  CurrentSection = FSectionOrder.empty() ? nullptr : FSectionOrder.front();
  // Pages made from a part of the document: only the document itself is styled before the page
  // rule is read, the part when it is measured.
  const bool parts = !LayOutWholeFirst && !Fit && FSectionOrder.empty() && !ownFootnotes && !RulesFloatFootnotes(Doc);
  bool partStyled = false;
  if (Doc.NeedsRestyle() || !wasPaged) {
    // Styled for the view the first page most likely gets (the page size and margins without
    // the "@page" rule, which only a styled document tells): the layout then styles again only
    // when the rule changes the view.
    FRuleMargins = TPageMargins();
    ChoosePageSize(W, H, String(), String());
    float w, h;
    PageClientSize(std::lround(DPI * PageWidthMM / 25.4f), std::lround(DPI * PageHeightMM / 25.4f), w, h);
    const rtl::TRect view(0, 0, int32_t(std::max(1.0f, std::floor(w))), int32_t(std::max(1.0f, std::floor(h))));
    FitInOnePage = Fit;
    if (parts) {
      Doc.BeginPartStyle(view);
      partStyled = true;
    } else {
      Doc.SetViewPort(view);
      Doc.RecalcStyles();
    }
  }
  if (!parts) PrepareFootnotes();
  // The rule is read before the layout: styling the temporary element would empty the flows.
  FRuleMargins = qv::CalcPageMargins(Doc);
  String running;
  const String rule = PageRuleSize(Doc, running);
  ChoosePageSize(W, H, rule, running);
  C.BeginPaging(PageWidthMM, PageHeightMM, int32_t(DPI), Orientation == coLandscape ? coLandscape : coPortrait);
  PageWidthPixels = float(C.PageWidthPixels() > 0 ? C.PageWidthPixels() : std::lround(DPI * PageWidthMM / 25.4f));
  PageHeightPixels = float(C.PageHeightPixels() > 0 ? C.PageHeightPixels() : std::lround(DPI * PageHeightMM / 25.4f));
  float clientW, clientH;
  PageClientSize(PageWidthPixels, PageHeightPixels, clientW, clientH);
  // A fitted document is measured whole; any other is laid out page by page, unless a decision
  // of the paging needs the heights of boxes only the whole layout gives.
  // (Each of these layouts forgets the stamps of an earlier paging pass.)
  FLaidOutWhole = LayOutWholeFirst || FitInOnePage;
  if (!parts || !MeasureFirstPart(clientW, clientH)) {
    // (A style pass begun for the part is made whole by the layout.)
    if (partStyled) Doc.MarkChanged();
    LayOut(clientW, clientH, FLaidOutWhole, true, true);
  }
  if (!FLaidOutWhole && FLastVisibleOpen && !Doc.PartWaiting()) {
    FLaidOutWhole = true;
    LayOut(clientW, clientH, true, true, true);
  }
  if (FitInOnePage) {
    // Shrink by steps until the document fits inside the margins of one page, never below
    // the smallest zoom.
    while (Zoom > MinFitZoom && FContentBottom * Zoom > clientH) {
      Zoom = std::max(MinFitZoom, Zoom * FitZoomStep);
      LayOut(clientW, clientH, true, true, true);
    }
  }
  // The pages start from the prepared boxes, not from what the whole layout left in them (the
  // margins it collapsed into their containers): each page reads only the part laid out so far.
  if (FLaidOutWhole)
    for (int32_t i = 0; i < Doc.ChildCount(); ++i)
      if (TElement* c = AsElement(Doc.GetNode(i)); c && !c->Hidden()) c->BeforeCalcLayout();
  FLayout = std::make_unique<TPagedLayout>(Doc);
  FPageRanges.reset();
  EndPageStarts(Doc);
}

bool TDocumentPager::NextPage(THtCanvas& C, int32_t TopOffset) {
  if (!FLayout || FDone || Page + 1 >= MaxPages) return false;
  TMaskedFloatingPoint masked;
  ++Page;
  if (!HostForcedPage) ForcedPage = Page;
  Doc.Page = Page;
  // A host may end the paging before a page is begun on the canvas (no empty page is left).
  if (OnNewPage && !OnNewPage(&Doc, Page)) return false;
  struct TEndLayout {
    THtDocument& D;
    ~TEndLayout() { D.PageLimit = 0; }
  } endLayout{Doc};
  if (Page > 0) UpdatePagePixels();
  FLayout->BreakCountAtStart = Doc.PageBreakCount;
  const float topOffset = float(std::max(0, TopOffset));
  Footnotes.clear();
  FootnoteHeight = 0;
  FPageRunning.clear();
  LastPage = false;
  // The page is laid out with the margins its running header and footer and its footnotes
  // take, found from what the layout printed: a section starting at the page's top, running
  // elements met, footnotes of its lines, the last page; each such change lays it out again.
  if (FNearPartEnd && Doc.PartWaiting()) MeasureMore();
  FNearPartEnd = false;
  TPrintedPage printed;
  float footH = 0;
  // The footnotes going on from an earlier page come first.
  const float notesRest = NotesRestHeight();
  for (int32_t round = 0; round < 8; ++round) {
    if (!RunningElements.empty())
      for (TElement* e : PageRunningElements()) PrepareRunningElement(e);
    CalcPageMargins();
    // Footnotes take at most half of the room: the rest of the page stays for the content that
    // refers to them.
    FFootnoteRoom = std::max(1.0f, std::floor((PageHeightPixels - PageMargins.Top - PageMargins.Bottom - topOffset) / 2));
    if (round == 0) footH = std::min(notesRest, FFootnoteRoom);
    PageMargins.Bottom += topOffset + footH;
    LayOutPage(std::max(1.0f, PageWidthPixels - PageMargins.Left - PageMargins.Right),
               std::max(1.0f, PageHeightPixels - PageMargins.Top - PageMargins.Bottom));
    WalkPrintedPage(Doc, FLayout.get(), Page, false, printed);
    // A page that comes near the end of the part laid out so far is laid out again with more of
    // the rest (with all of it when the page would end the part): the rest could go on on it.
    while (Doc.PartWaiting() && ReachesPartEnd(printed)) {
      MeasureMore();
        LayOutPage(std::max(1.0f, PageWidthPixels - PageMargins.Left - PageMargins.Right),
                 std::max(1.0f, PageHeightPixels - PageMargins.Top - PageMargins.Bottom));
      WalkPrintedPage(Doc, FLayout.get(), Page, false, printed);
    }
    // The positioned pass, for the boxes this page laid out.
    for (TElement* e : printed.Elements)
      if (e->FStyle && !e->Hidden() &&
          (e->OwnPosition() == epAbsolute || e->OwnPosition() == epFixed || e->OwnPosition() == epRelative))
        PlacePositionedElement(e, &Doc);
    bool again = false;
    // A section whose first content starts the page governs it.
    if (FNextSection < FSectionOrder.size() && printed.FirstContent &&
        FSectionFirst[FSectionOrder[FNextSection]] == printed.FirstContent) {
      TElement* s = FSectionOrder[FNextSection++];
      const float w = PageWidthMM, h = PageHeightMM;
      DrawSection(s, Page);
      if (Page > 0) UpdatePagePixels();
      again = w != PageWidthMM || h != PageHeightMM || s->HasAttribute(u"margins") ||
              SectionChild(s, u"header") || SectionChild(s, u"footer");
    }
    // Running elements the page reached, and its footnotes.
    float notes = notesRest;
    std::vector<TElement*> running;
    for (TElement* e : printed.Furniture) {
      if (FFootnoteSet.count(e)) {
        // A footnote is laid out for the page it is printed on (its style stays: restyling
        // would count its number again).
        PrepareRunningElement(e, false);
        notes += NoteHeight(e);
      } else if (!FReached.count(e)) {
        running.push_back(e);
      }
    }
    if (running != FPageRunning) {
      FPageRunning = running;
      again = true;
    }
    // Footnotes only add room (the layout settles).
    notes = std::min(notes, FFootnoteRoom);
    if (notes > footH + 0.5f) {
      footH = notes;
      again = true;
    }
    const bool last = Doc.Flags.Contains(efCompletelyDrawn);
    if (last != LastPage) {
      LastPage = last;
      again = true;
    }
    if (!again) break;
  }
  // A page that takes no run ends the paging, and so do pages that only show again what earlier
  // pages printed (no box shown in slices going on) for longer than any box continues.
  // (A page that shows the rest of footnotes of an earlier page makes progress too.)
  if (printed.NewRuns == 0 && FLayout->PendingShown.empty() && FNotesRest.empty())
    ++FPagesWithoutNewContent;
  else
    FPagesWithoutNewContent = 0;
  if ((printed.Runs == 0 && Page > 0 && FNotesRest.empty()) || FPagesWithoutNewContent > MaxPagesWithoutNewContent) {
    FDone = true;
    return false;
  }
  WalkPrintedPage(Doc, FLayout.get(), Page, true, printed);
  // A page near the part's end brings more of the rest back before the next page is laid out.
  FNearPartEnd = Doc.PartWaiting() && printed.LastIndex >= Doc.PartTail();
  if (!FPageRanges) FPageRanges = std::make_unique<TPageChildRanges>(Doc);
  FPageRanges->SetPage(printed.Stamped);
  // The footnotes printed take the room below the content.
  PageMargins.Bottom -= footH;
  for (TElement* e : printed.Furniture) {
    if (FFootnoteSet.count(e))
      AddFootNote(e);
    else
      FReached.insert(e);
  }
  FPageRunning.clear();

  if (Page > 0) {
    C.SetPageWidthMM(PageWidthMM);
    C.SetPageHeightMM(PageHeightMM);
    C.NewPage(Orientation == coLandscape ? coLandscape : coPortrait);
    if (C.PageWidthPixels() > 0) PageWidthPixels = float(C.PageWidthPixels());
    if (C.PageHeightPixels() > 0) PageHeightPixels = float(C.PageHeightPixels());
  }
  // Paint: the page furniture, a continued table's header rows, then what the page printed
  // inside the margins.
  THtCanvasScene scene;
  scene.Init(TRect(0, 0, int32_t(std::lround(PageWidthPixels)), int32_t(std::lround(PageHeightPixels))), nullptr);
  C.BeginScene(scene);
  DrawFootnotes(C);
  DrawRunningElements(C);
  FootnoteHeight = 0;
  auto paintRows = [&](float Top, float Bottom, float Y, bool Carried) {
    if (!(Bottom > Top)) return;
    TPagedLayoutScope bands(*FLayout);  // the bands of boxes cut inside table cells
    C.SaveState();
    C.IntersectClip(rtl::TRectF(PageMargins.Left, Y, PageWidthPixels - PageMargins.Right,
                                Y + (Bottom - Top) * Zoom));
    TPaintOptions o;
    o.Paged = true;
    o.PrintedPage = Page;
    o.SliceHeights = &FLayout->PendingShown;
    o.PageRanges = FPageRanges.get();
    o.View = rtl::TRectF(0, Top, FLayoutWidth, Bottom);
    if (Zoom != 1) {
      C.TranslateTransform(PageMargins.Left, Y);
      C.ScaleTransform(Zoom, Zoom);
      o.OffsetY = -Top;
    } else {
      o.OffsetX = PageMargins.Left;
      o.OffsetY = Y - Top;
    }
    PaintDocument(Doc, C, o);
    // Cells spanning onto this page from an earlier one show their border from its first row.
    if (Carried)
      for (const auto& c : FLayout->Carried) PaintBorderAt(Doc, c.first, C, c.second, o);
    C.RestoreState();
  };
  if (FLayout->HasHeader) {
    const rtl::TRectF& b = FLayout->HeaderBand;
    paintRows(b.Top, b.Bottom, PageMargins.Top + FLayout->HeaderAt * Zoom, false);
  }
  // The boxes shown in slices are clipped at their cuts (the painter leaves out what lies below
  // a cut inside its box), what stands beside them at the page bottom.
  const float top = std::max(0.0f, FLayout->ClipTop);
  DrawCarriedBoxes(C, true);
  paintRows(top, FPageLimit, PageMargins.Top + top * Zoom, true);
  DrawCarriedBoxes(C, false);
  C.EndScene();
  CarryPositionedBoxes(printed.Elements);
  FLayout->CommitSlices();

  // A page that ends at a forced break of an element with an orientation turns the pages after it.
  for (TElement* b : FLayout->Breaks) ApplyPageOrientation(b);
  FLayout->Breaks.clear();
  FLayout->Marked.clear();
  // Sections whose content started on this page govern the pages after it.
  while (FNextSection < FSectionOrder.size()) {
    TElement* s = FSectionOrder[FNextSection];
    TElement* f = FSectionFirst[s];
    if (f && !ContentPrinted(f)) break;
    DrawSection(s, Page + 1);
    ++FNextSection;
  }
  // A table the page printed rows of that goes on (a floated one beside the last content)
  // keeps the paging going.
  bool tableGoesOn = false;
  for (TElement* e : printed.Elements)
    if (AsTableElement(e) && !e->Flags.Contains(efCompletelyDrawn)) tableGoesOn = true;
  // Footnotes taller than the room the pages keep for them go on on the next pages.
  const bool more = (!Doc.Flags.Contains(efCompletelyDrawn) && printed.Runs > 0 &&
                     !(FLastVisible && PrintedCompletely(FLastVisible, *FLayout) && !tableGoesOn)) ||
                    !FNotesRest.empty();
  if (!more) FDone = true;
  return more && Page + 1 < MaxPages;
}

void TDocumentPager::CarryPositionedBoxes(const std::vector<TElement*>& Printed) {
  // The boxes carried past this page go on by its height.
  std::vector<std::pair<TElement*, float>> next;
  for (const auto& c : FCarried)
    if (c.second >= FPageLimit) next.emplace_back(c.first, c.second - FPageLimit);
  auto carried = [&](TElement* E) {
    for (const auto& c : next)
      if (c.first == E) return true;
    return false;
  };
  for (TElement* e : Printed) {
    if (!e->FStyle || e->Hidden() || e->FStyle->FPosition != epAbsolute || carried(e)) continue;
    const float t = e->GetRealTop() + e->OuterRect.Top;
    if (!std::isfinite(t) || t < FPageLimit) continue;
    // A box inside one carried already goes with it.
    bool inside = false;
    int32_t guard = 0;
    for (TElement* a = e->GetParent(); a && a != &Doc && guard < MaxElementDepth && !inside; a = a->GetParent(), ++guard)
      inside = carried(a);
    if (!inside) next.emplace_back(e, t - FPageLimit);
  }
  FCarried = std::move(next);
}

void TDocumentPager::DrawCarriedBoxes(THtCanvas& C, bool Negative) {
  for (const auto& c : FCarried) {
    TElement* e = c.first;
    if (c.second >= FPageLimit || !e->FStyle || (e->FStyle->ZIndex < 0) != Negative) continue;
    C.SaveState();
    C.IntersectClip(rtl::TRectF(PageMargins.Left, PageMargins.Top, PageWidthPixels - PageMargins.Right,
                                PageMargins.Top + FPageLimit * Zoom));
    DrawRunningElement(C, e, PageMargins.Left + (e->GetRealLeft() + e->OuterRect.Left) * Zoom,
                       PageMargins.Top + c.second * Zoom);
    C.RestoreState();
  }
}

void TDocumentPager::EndPaging(THtCanvas& C) {
  C.EndPaging();
  // A paging ended before the part's end leaves the whole tree (styled by the next layout).
  Doc.EndPart();
  FFootnoteRoom = 0;
  Doc.PageLimit = 0;
  EndPageStarts(Doc);
  // The document is left laid out whole (at the pages' width), not as its last page.
  if (FLayout && LayOutWholeAfterPaging) LayOut(FLayoutWidth * Zoom, std::max(1.0f, FPageLimit * Zoom));
  FLayout.reset();
  FPageRanges.reset();
}

void TDocumentPager::GeneratePagesForPrint(THtCanvas& C, float W, float H, bool Fit, int32_t TopOffset) {
  BeginPaging(C, W, H, Fit, TopOffset);
  while (NextPage(C, 0)) {
  }
  EndPaging(C);
}

bool TDocumentPager::Print(THtCanvas& Surface, TObject* PrintDialog, bool AsBitmap) {
  if (!Surface.Paged() || Surface.GetPageCount() == 0) GeneratePagesForPrint(Surface, 0, 0, false);
  Surface.SetPrintAsBitmap(AsBitmap);
  return Surface.Print(PrintDialog, Doc.Title);
}

// ---- PDF ----

namespace {

std::unique_ptr<THtCanvas> PagedPDF(const String& AHTML, const String& AStyles, const THtCanvasClass* Class) {
  auto surface = std::unique_ptr<THtCanvas>(Class->Create());
  if (!surface) throw rtl::Exception(SDefaultCanvasClassNull);
  THtDocument doc;
  doc.Parse(AHTML);
  if (!AStyles.empty()) {
    doc.Styles.Parse(AStyles);
    doc.MarkChanged();
  }
  TDocumentPager pager(doc);
  pager.GeneratePagesForPrint(*surface, 0, 0, false);
  return surface;
}

}  // namespace

TBytes HTMLtoPDF(const String& AHTML, const String& AStyles, const THtCanvasClass* ACanvasClass) {
  if (!ACanvasClass) ACanvasClass = RefCanvasClass;
  if (!ACanvasClass) throw rtl::Exception(SDefaultCanvasClassNull);
  std::unique_ptr<THtCanvas> surface = PagedPDF(AHTML, AStyles, ACanvasClass->PrintCanvasClass());
  rtl::TBytesStream S;
  surface->SavetoPDFStream(S);
  return S.Bytes();
}

void HTMLtoPDFFile(const String& AHTML, const String& FileName, const THtCanvasClass* ACanvasClass) {
  if (!ACanvasClass) {
    if (!RefCanvasClass) throw rtl::Exception(SDefaultCanvasClassNull);
    ACanvasClass = RefCanvasClass->PrintCanvasClass();
  }
  PagedPDF(AHTML, String(), ACanvasClass)->SavetoPDF(FileName);
}

// ---- The print preview ----

THtImage* PreviewPageImage(const THtCanvas& Surface, const String& Src, int32_t Width) {
  if (Src.empty() || Src.size() > 9) return nullptr;
  int64_t i = 0;
  for (char16_t c : Src) {
    if (c < u'0' || c > u'9') return nullptr;
    i = i * 10 + (c - u'0');
  }
  if (i >= Surface.GetPageCount()) return nullptr;
  THtPage* p = Surface.GetPage(int32_t(i));
  return p ? p->AsImage(Width, 96) : nullptr;
}

String PreviewPageList(const THtCanvas& Surface, float Zoom) {
  String r;
  for (int32_t i = 0; i < Surface.GetPageCount(); ++i) {
    THtPage* p = Surface.GetPage(i);
    if (!p) continue;
    r += u"<div class=\"page\" id=\"page" + Int(i + 1) + u"\" page=\"" + Int(i) + u"\" style=\"width:" +
         Number(double(p->WidthPx) * Zoom) + u"px;height:" + Number(double(p->HeightPx) * Zoom) +
         u"px\"><img id=\"pageimage" + Int(i) + u"\" class=\"pageimage\" page=\"" + Int(i) + u"\" src=\"" + Int(i) +
         u"\"/><div class=\"pagenum\">" + Int(i + 1) + u"</div></div>";
  }
  r += u"</div>";
  return r;
}

namespace {

String Img(int64_t i) {
  return u"<img id=\"pageimage" + Int(i) + u"\" class=\"pageimage\" page=\"" + Int(i) + u"\" src=\"" + Int(i) + u"\"/>";
}

}  // namespace

String GeneratePrintPreviewTemplate(const THtCanvas* Surface, int32_t Zoom, int32_t HPages, int32_t VPages,
                                    bool ColumnView) {
  if (!Surface || Surface->GetPageCount() == 0 || !Surface->GetPage(0)) return String();
  const String mode = ColumnView ? u"column" : u"row";
  const double scale = Zoom / 100.0;
  int64_t w = Surface->GetPage(0)->WidthPx, h = Surface->GetPage(0)->HeightPx;
  const int32_t sum = HPages + VPages;
  if (sum == 3 || sum == 5) std::swap(w, h);
  int64_t m = std::lround(Zoom * 12 / 100.0);
  if (m <= 3) m = 4;
  String r = u"<style> body {margin: " + Int(std::lround(double(m) * 1.5)) + u"px " + Int(m) + u"px} .page {width: " +
             Int(std::lround(double(w) * scale)) + u"px; height: " + Int(std::lround(double(h) * scale)) +
             u"px; margin: " + Int(m) + u"px " + Int(m) +
             u"px; } .pageimage {width: 100%; display: block;  } td {vertical-align: top}  .title {text-align: "
             u"center; color: #fe9; font-size: 18px; font-family: Arial; padding-top: 5px;}</style><body class=\"" +
             mode + u"\"><div class=\"title\" id=\"title\"></div><div id=\"container\" class=\"sortable\">";
  const int64_t count = Surface->GetPageCount();
  switch (sum) {
    case 2:
      return r + PreviewPageList(*Surface, float(scale));
    case 3:
      for (int64_t n = 0; n <= (count - 1) / 2; ++n) {
        r += u"<div id=\"page" + Int(n + 1) + u"\" page=\"" + Int(n) + u"\" class=\"page\"><div class=\"pagenum\">" +
             Int(n + 1) + u"</div>";
        if (VPages == 2)
          r += u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"50%\"><td width=\"100%\" "
               u"style=\"border-bottom: solid #ea5 1px\">" +
               Img(2 * n) + u"</td></tr><tr height=\"50%\"><td width=\"100%\">" + Img(2 * n + 1) +
               u"</td></tr></table></div>";
        else
          r += u"<table width=\"100%\" height=\"100%\" cellspacing=\"0\"><tr height=\"100%\"><td width=\"50%\" "
               u"style=\"border-right: solid #ea5 1px\">" +
               Img(2 * n) + u"</td><td width=\"50%\">" + Img(2 * n + 1) + u"</td></tr></table></div>";
      }
      return r + u"</div>";
    case 4:
      for (int64_t n = 0; n <= (count - 1) / 4; ++n)
        r += u"<div id=\"page" + Int(n + 1) + u"\" class=\"page\" page=\"" + Int(n) +
             u"\" ><div class=\"pagenum\">" + Int(n + 1) + u"</div>" +
             u"<table cellspacing=\"0\" style=\"height: 100%; \"><tr height=\"50%\">" +
             u"<td width=\"50%\" style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">" +
             Img(4 * n) + u"</td><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;\">" + Img(4 * n + 1) +
             u"</td></tr><tr height=\"50%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\">" +
             Img(4 * n + 2) + u"</td><td width=\"50%\">" + Img(4 * n + 3) + u"</td></tr></table></div>";
      return r + u"</div>";
    case 5:
      for (int64_t n = 0; n <= (count - 1) / 6; ++n) {
        r += u"<div id=\"page" + Int(n + 1) + u"\" class=\"page\" page=\"" + Int(n) + u"\"><div class=\"pagenum\">" +
             Int(n + 1) + u"</div>";
        const String bb = u"style=\"border-bottom: solid #ea5 1px;border-right: solid #ea5 1px;\">";
        if (HPages == 3)
          r += u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"50%\">" + (u"<td width=\"33.3%\" " + bb) +
               Img(6 * n) + u"</td><td width=\"33.3%\" " + bb + Img(6 * n + 1) +
               u"</td><td width=\"33.3%\" style=\"border-bottom: solid #ea5 1px;\">" + Img(6 * n + 2) +
               u"</td></tr><tr height=\"50%\"><td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\">" +
               Img(6 * n + 3) + u"</td><td width=\"33.3%\" style=\"border-right: solid #ea5 1px;\">" +
               Img(6 * n + 4) + u"</td><td width=\"33.3%\">" + Img(6 * n + 5) + u"</td></tr></table></div>";
        else
          r += u"<table cellspacing=\"0\" style=\"height: 100%\"><tr height=\"33.3%\">" + (u"<td width=\"50%\" " + bb) +
               Img(6 * n) + u"</td><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;\">" + Img(6 * n + 1) +
               u"</td></tr><tr height=\"33.3%\"><td width=\"50%\" " + bb + Img(6 * n + 2) +
               u"</td><td width=\"50%\" style=\"border-bottom: solid #ea5 1px;\">" + Img(6 * n + 3) +
               u"</td></tr><tr height=\"33.3%\"><td width=\"50%\" style=\"border-right: solid #ea5 1px;\">" +
               Img(6 * n + 4) + u"</td><td width=\"50%\">" + Img(6 * n + 5) + u"</td></tr></table></div>";
      }
      return r + u"</div>";
    default:
      return r;
  }
}

}  // namespace qv
