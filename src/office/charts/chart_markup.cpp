/*
 * Lower-cases the tags of a chart tree, reads the integer at the start of a size text, and escapes
 * and restores markup that travels inside an HTML comment. The routines call none of each other
 * and keep no state between calls. The encoder and the decoder must change together, since each
 * replacement the one writes is a prefix the other tests for.
 */
#include "office/charts/chart_markup.h"

#include <limits>
#include <vector>

#include "markup/node_list.h"

namespace qv {

void LowerChartTags(THtXMLNode* Root) {
  if (!Root) return;
  std::vector<THtNode*> stack{Root};
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    const String& tag = n->Tag();
    bool upper = false;
    for (Char c : tag)
      if (c >= u'A' && c <= u'Z') {
        upper = true;
        break;
      }
    if (upper) n->SetTag(rtl::AsciiLowerCase(tag));
    for (THtNode* c = n->GetCount() > 0 ? n->THtNode::GetNode(0) : nullptr; c; c = c->NextSibling())
      stack.push_back(c);
  }
}

int32_t LeadingInteger(StringView S) {
  size_t i = 0, n = S.size();
  while (i < n && (S[i] == u' ' || S[i] == u'\t')) ++i;
  bool neg = false;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) neg = S[i++] == u'-';
  int64_t v = 0;
  // The cap is 2147483648, one above the largest int32_t, so that "-2147483648" keeps its exact
  // value. Holding v there after each digit also keeps v * base within int64_t however long the
  // text is.
  const int64_t cap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  auto digit = [](Char c, int base) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  int base = 10;
  if (i < n && S[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  for (; i < n; ++i) {
    int d = digit(S[i], base);
    if (d < 0) break;
    v = v * base + d;
    if (v > cap) v = cap;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

String EncodeEmbeddedChartMarkup(StringView Markup) {
  String out;
  out.reserve(Markup.size() + Markup.size() / 8);
  for (Char c : Markup) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'-': out += u"&#45;"; break;
      case u'>': out += u"&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

String DecodeEmbeddedChartMarkup(StringView Text) {
  String out;
  out.reserve(Text.size());
  // One pass, never rescanning what it wrote: "&amp;#45;" gives "&#45;" and not "-", because i
  // already stands behind the "&amp;". An "&" that starts none of the three replacements is copied
  // as it is.
  for (size_t i = 0; i < Text.size();) {
    if (Text[i] == u'&') {
      StringView rest = Text.substr(i);
      if (rest.starts_with(u"&amp;")) {
        out.push_back(u'&');
        i += 5;
        continue;
      }
      if (rest.starts_with(u"&#45;")) {
        out.push_back(u'-');
        i += 5;
        continue;
      }
      if (rest.starts_with(u"&gt;")) {
        out.push_back(u'>');
        i += 4;
        continue;
      }
    }
    out.push_back(Text[i++]);
  }
  return out;
}

}  // namespace qv
