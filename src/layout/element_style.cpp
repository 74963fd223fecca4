/*
 * Turns computed CSS values into what layout uses: a font with its metrics, a line height in
 * pixels, a font family the canvas can render, and token sequences with var() replaced. GetFont
 * draws on the family and size methods here and keeps its result, as LineHeightPx does, until
 * Reset. Custom properties and web fonts come from the style sheet of the element's document, so a
 * style without an element or document falls back to defaults and var() fallbacks.
 */
#include "layout/element_style.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "css/css_length.h"
#include "css/css_style_getters.h"
#include "css/css_style_sheet.h"
#include "css/css_token_sequence.h"
#include "layout/document.h"
#include "layout/layout_font.h"
#include "rtl/length_limits.h"

namespace qv {

const TElementStyleClassRef TElementStyle::ClassRef{
    u"TElementStyle", &TBaseElementStyle::ClassRef,
    []() -> TBaseElementStyle* { return new TElementStyle(); }};

namespace {
}  // namespace

float TElementStyle::FontSizePx() {
  float size = rtl::ClampLength(FontSize(*this).Px());
  return size < 0 ? 0 : size;
}

THtFont* TElementStyle::GetFont(THtFontCollection& Fonts) {
  // Once a font is cached, Fonts is not looked at again, and a changed family, size or style shows
  // only after Reset. A null result is not kept, so the next call asks again.
  if (FFont) return FFont;
  static const std::vector<String> kNoFeatures;
  FFont = Fonts.GetFont(FontFamily(), FontStyle(*this), kNoFeatures, FontSizePx());
  if (FFont) EnsureFontMetrics(*FFont);
  return FFont;
}

float TElementStyle::LineHeightPx() {
  // A flag of its own marks the cached value, because both 0 and the -1 for a normal line height
  // are valid results.
  if (!FLineHeightKnown) {
    TMeasure m = LineHeight(*this);
    FLineHeight = m.GetAuto() ? -1 : rtl::ClampLength(m.Px());
    FLineHeightKnown = true;
  }
  return FLineHeight;
}

namespace {
bool IsVar(const TCSSTokenSequence& TS) {
  return TS.T && TS.T->CType == ctFunction && TS.T->Name == u"var";
}
}  // namespace

void TElementStyle::ResolveVar(TCSSTokenSequence& TS) {
  auto* e = AsElement(FElement);
  // Without a document there are no custom properties to look up, and only a fallback can give a
  // value.
  TCSSStyleSheet* sheet = e && e->Document ? &e->Document->Styles : nullptr;
  std::vector<String> seen;
  // Each round replaces one var(), and the result may begin with another. Rounds that take a
  // fallback count towards the limit as well.
  for (int32_t depth = 0; IsVar(TS); ++depth) {
    if (depth >= MaxVarNesting || !TS.FPTokens) {
      TS.InitStore(TCSSTokens());
      return;
    }
    const int32_t start = TS.Index;
    TCSSTokens all = *TS.FPTokens;
    // The name is read two tokens after the function token, which is why the search for the
    // fallback below starts at start + 3.
    TS.Next(2);
    if (!TS.Eof && sheet && sheet->Variables) {
      String name = TS.T->Name.str();
      // The dictionary is asked without the leading dashes: "--main" is looked up as "main", first
      // as written and then in lower case.
      if (name.size() >= 2 && name[0] == u'-' && name[1] == u'-') name = name.substr(2);
      TObject* obj = nullptr;
      if (sheet->Variables->TryGetValue(name, obj) ||
          sheet->Variables->TryGetValue(rtl::AsciiLowerCase(name), obj)) {
        // With --a defined as var(--b) and --b as var(--a), the names a and b are noted, and the
        // second a ends the loop with an empty sequence.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
          TS.InitStore(TCSSTokens());  // a cycle
          return;
        }
        seen.push_back(name);
        // The cast is unchecked: Variables must hold nothing but TCSSVariable objects.
        TS.InitStore(static_cast<TCSSVariable*>(obj)->Tokens);
        continue;
      }
    }
    // Not defined: the fallback, the tokens after the comma behind the name (blanks skipped)
    // up to the closing parenthesis of this var().
    size_t i = size_t(start) + 3;
    if (i < all.size() && all[i].CType == ctComma) {
      ++i;
      while (i < all.size() && all[i].CType == ctSpace) ++i;
      size_t end = i;
      int32_t level = 0;
      for (; end < all.size(); ++end) {
        TCSSTokenType t = all[end].CType;
        if (t == ctFunction || t == ctOpenPar) ++level;
        // The level drops only at a closing parenthesis, and the one met at level 0 ends the
        // fallback. In "(x))" the first closes the inner pair, taking the level from 1 to 0, and
        // the second ends the search. Without a closing one, the fallback runs to the last token.
        if (t == ctClosePar && level-- == 0) break;
      }
      TCSSTokens fallback;
      fallback.assign(all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(end));
      TS.InitStore(fallback);
      continue;
    }
    // Neither defined nor given a fallback: an invalid value, as a cycle is.
    TS.InitStore(TCSSTokens());
    return;
  }
}

namespace {
// N as a styled node, or null, from the node's class references: a deep nest of inline elements
// asks this of every ancestor of every element, where a dynamic cast costs more.
TStyledHTMLNode* StyledNodeOf(THtNode* N) {
  // The static cast is valid because the class chain has just shown the base; N must not be null.
  for (THtNodeClass c = N->ClassType(); c; c = c->Parent)
    if (c == &TStyledHTMLNode::ClassRef) return static_cast<TStyledHTMLNode*>(N);
  return nullptr;
}
}  // namespace

String TElementStyle::FontFamily() {
  PCSSValue v = nullptr;
  // The nearest node with a font-family of its own wins, starting at the element itself.
  for (THtNode* n = FElement; n && !v; n = n->FParent) {
    auto* sn = StyledNodeOf(n);
    if (sn && sn->FStyle && sn->FStyle->HasProp(cspFontFamily)) v = sn->FStyle->FindOwnProp(cspFontFamily);
  }
  String def = FElement ? FElement->DefaultFontFamily() : String(u"Arial");
  if (!v || v->Tokens.empty() || v->Tokens[0].Name == u"inherit") return def;
  auto* e = AsElement(FElement);
  const THtCanvasClass* cc = e && e->Document && e->Document->CanvasClass ? e->Document->CanvasClass
                                                                           : DefaultLayoutCanvasClass();
  String last = def;
  TCSSTokenSequence ts;
  ts.Init(&v->Tokens);
  while (ts.T) {
    // Tokens up to the comma form one name, joined by blanks, so an unquoted Times New Roman
    // becomes a single family.
    String r = ts.T->Name.str();
    while (ts.Next(1) && ts.T->CType != ctComma) r += u" " + ts.T->Name.str();
    while (!r.empty() && r.back() < 33) r.pop_back();
    if (!r.empty()) {
      // A web font of the document answers under the name it was loaded as.
      if (e && e->Document && e->Document->Styles.CustomFonts) {
        String key = r;
        for (char16_t& c : key)
          if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        TObject* o = nullptr;
        // A web font that has no loaded name yet is passed over, and the canvas is asked for the
        // family instead.
        if (e->Document->Styles.CustomFonts->TryGetValue(key, o))
          if (auto* f = dynamic_cast<TCSSCustomFont*>(o); f && !f->LoadedName.empty()) return f->LoadedName;
      }
      cc->DecodeFontFamily(r);
      last = r;
      if (cc->HasFont(r)) return r;
    }
    // The cursor stands on the comma here, or at the end, where the outer loop stops.
    if (ts.T) ts.Next(1);
  }
  return last;
}

void TElementStyle::Reset(bool ClearLastProps) {
  // Only the pointer is dropped, as the collection owns the font; the next GetFont picks one from
  // the new values.
  FFont = nullptr;
  FLineHeightKnown = false;
  TBaseElementStyle::Reset(ClearLastProps);
}

}  // namespace qv
