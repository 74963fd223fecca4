// qvtool edit's `text-styles` action: the editor's text as the engine draws it, for comparing an
// edit with another editor's. One line per text element and line break of the body, in document
// order:
//
//   text block=B list=L item=I pre=P weight=W italic=0|1 under=0|1 through=0|1 color=#RRGGBB "TEXT"
//   br block=B
//
// B numbers the nearest ancestor that is not inline (in the order they are first met), L counts
// the "ul" and "ol" ancestors, I tells whether one of them is a list item, P whether the block's
// white space is kept; the weight, slant, decoration lines and colour are those the text is drawn
// with. TEXT is the element's text as drawn (after text-transform), quoted as html-tree quotes it.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cmd_edit.h"
#include "css/css_style_getters.h"
#include "editor/windows/html_editor.h"
#include "layout/document.h"
#include "layout/text_element.h"
#include "layout/turned_text.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace qvtool {

namespace {

using qv::TElement;

bool TagIs(const TElement* E, const char16_t* Tag) { return rtl::AsciiLowerCase(E->FTag) == Tag; }

std::string Hex6(uint32_t C) {
  char b[8];
  std::snprintf(b, sizeof b, "#%06x", unsigned(C & 0xFFFFFF));
  return b;
}

int32_t Weight(qv::THtFontStyles S) {
  if (S.Contains(qv::hfsBlack)) return 900;
  if (S.Contains(qv::hfsBold)) return 700;
  if (S.Contains(qv::hfsUltraLight)) return 200;
  if (S.Contains(qv::hfsLight)) return 300;
  return 400;
}

}  // namespace

void PrintTextStyles(qv::THtmlEditor& E) {
  qv::THtDocument* d = E.Doc();
  if (!d || !d->BodyElement) return;
  std::map<const TElement*, int32_t> blocks;
  auto blockOf = [&](TElement* T) {
    TElement* b = T->GetParent();
    while (b && b != d->BodyElement && b->DisplayOf() == qv::dsInline) b = b->GetParent();
    auto [it, added] = blocks.emplace(b, int32_t(blocks.size()));
    return it->second;
  };
  std::string out;
  // Document order without recursion: a stack of the elements still to visit, last child first.
  std::vector<TElement*> todo{d->BodyElement};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    if (e->Hidden()) continue;
    // A line break is a text element of its own ("\n"): named for what it is.
    if (TagIs(e, u"br")) {
      out += "br block=" + std::to_string(blockOf(e)) + "\n";
      continue;
    }
    if (e->IsText()) {
      TElement* p = e->GetParent();
      qv::TBaseElementStyle* s = e->BaseStyle() ? e->BaseStyle() : p ? p->BaseStyle() : nullptr;
      int32_t lists = 0;
      bool item = false;
      for (TElement* a = p; a; a = a->GetParent()) {
        lists += TagIs(a, u"ul") || TagIs(a, u"ol");
        item = item || TagIs(a, u"li");
      }
      const int32_t block = blockOf(e);
      out += "text block=" + std::to_string(block) + " list=" + std::to_string(lists) + " item=" +
             std::to_string(item ? 1 : 0);
      if (s) {
        const qv::THtFontStyles fs = qv::TextStyle(*s);
        const qv::TDecorationLines lines = qv::DecorationLinesOf(static_cast<qv::TTextElement*>(e));
        const qv::TBaseElementStyle* bs = nullptr;
        for (TElement* b = p; b && !bs; b = b->GetParent())
          if (b->DisplayOf() != qv::dsInline && b->BaseStyle()) bs = b->BaseStyle();
        const bool pre = bs && (bs->WhiteSpace == qv::wsPre || bs->WhiteSpace == qv::wsPreWrap ||
                                bs->WhiteSpace == qv::wsPreLine);
        out += std::string(" pre=") + (pre ? "1" : "0") + " weight=" + std::to_string(Weight(fs)) +
               " italic=" + (fs.Contains(qv::hfsItalic) ? "1" : "0") + " under=" + (lines.Under ? "1" : "0") +
               " through=" + (lines.Through ? "1" : "0") + " color=" + Hex6(qv::TextColor(*s));
      } else {
        out += " unstyled";
      }
      out += " \"";
      AppendQuoted(out, static_cast<qv::TTextElement*>(e)->Text);
      out += "\"\n";
      continue;
    }
    for (int32_t i = e->ChildCount() - 1; i >= 0; --i) todo.push_back(e->GetChild(i));
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace qvtool
