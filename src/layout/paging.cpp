/*
 * Turns size texts into millimetre page sizes, decides which pages a running element appears on,
 * and reads page margins through the style engine. The three jobs share no state. Size parsing
 * walks the words of the text once with a single index, so each step starts where the one before
 * stopped. Margins come from a temporary element that lives in the document only during the call.
 */
#include "layout/paging.h"

#include <algorithm>
#include <cmath>

#include "css/css_style_getters.h"
#include "foundation/string_routines.h"
#include "layout/document.h"

namespace qv {

namespace {

const TNamedPageSize NamedSizes[] = {
    {u"A5", 148, 210},    {u"A4", 210, 297},     {u"A3", 297, 420},  {u"A2", 420, 594},
    {u"B5", 176, 250},    {u"B4", 250, 353},     {u"letter", 216, 279}, {u"legal", 216, 356},
    {u"ledger", 279, 432}, {u"9x11", 229, 279},  {u"10x11", 254, 279}, {u"folio", 216, 330},
    {u"executive", 184, 267},
};

// A length in mm; False when T is not a positive length.
bool LengthMM(const String& T, float DPI, float& MM) {
  std::string s = rtl::UTF16ToUTF8(T);
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod also accepts "inf" and "nan", so the finite test is needed besides the sign test.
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

std::span<const TNamedPageSize> NamedPageSizes() { return NamedSizes; }

bool ParsePageSize(const String& Text, TPageSize& Size, float DPI) {
  std::vector<String> t = SplitWords(Text);
  size_t i = 0;
  bool found = false;
  if (i < t.size()) {
    for (const TNamedPageSize& n : NamedSizes)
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
      // A failed read leaves h untouched, so a single length gives a square page and the word
      // stays for the orientation step.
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
  // Only the last word can be "fit"; otherwise Size.Fit keeps the caller's value.
  if (i + 1 == t.size() && t[i] == u"fit") Size.Fit = true;
  // "A4 landscape" ends as 297 x 210.
  if (Size.Orientation == coLandscape) std::swap(Size.WidthMM, Size.HeightMM);
  return found;
}

bool ShownOnPage(int32_t Selector, int32_t Page, int32_t SectionFirstPage, int32_t ForcedPage, bool LastPage) {
  switch (Selector) {
    case 0: return true;
    case CSSPageFirst: return SectionFirstPage == Page;
    case CSSPageLast: return LastPage;
    case CSSPageBeforeLast: return !LastPage;
    // Parity counts from the section's start: with SectionFirstPage 4, page 4 is the first and
    // odd. The 64-bit sums cannot overflow.
    case CSSPageOdd: return ((int64_t(Page) - SectionFirstPage + 1) & 1) != 0;
    case CSSPageEven: return ((int64_t(Page) - SectionFirstPage + 1) & 1) == 0;
    default: break;
  }
  // Selectors count from 1 and ForcedPage from 0, so 3 matches ForcedPage 2. The named selectors
  // must be handled before this sign test.
  if (Selector > 0) return int64_t(Selector) == int64_t(ForcedPage) + 1;
  // -N: page N and the pages after it.
  return int64_t(ForcedPage) + 1 >= -int64_t(Selector);
}

TPageMargins CalcPageMargins(THtDocument& Doc) {
  TPageMargins m;
  THtNodeClass cls = Doc.GetElementClass(u"div", nullptr);
  TElement* e = AsElement(cls ? cls->Create() : nullptr);
  if (!e) return m;
  e->SetTag(u"@page");
  e->TagType = htIdent;
  Doc.InsertAfter(Doc.ChildCount() > 0 ? Doc.GetChild(Doc.ChildCount() - 1) : nullptr, e);
  // Deletes the element on every way out, after the margins have been read from its style.
  struct TRemove {
    THtDocument& D;
    TElement* E;
    ~TRemove() { D.DeleteChild(E); }
  } remove{Doc, e};
  e->CalcStyle(&Doc.Styles);
  if (e->FStyle) {
    TBaseElementStyle& s = *e->FStyle;
    auto side = [&](TCSSProperty P, float& Out, float Px) {
      // A side that is not declared or not finite keeps its default.
      if (!s.HasProp(P) || !std::isfinite(Px)) return;
      // Negative margins become 0, and 12.6 becomes 13.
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
