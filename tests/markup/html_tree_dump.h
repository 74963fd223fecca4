// Test helpers for the HTML tree tests: a compact one-line dump of a tree, parsing a fragment,
// and building a tree from a file's bytes the way a document does.
#pragma once

#include <algorithm>
#include <string>

#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/codepage.h"
#include "test_support.h"

namespace qvtest {

using qv::String;
using qv::THtmlNode;
using qv::THtNode;

// tag[name=value ...](children) for elements, 'text' for text nodes, !'...' for comments,
// ?'...' for processing instructions; children separated by blanks.
inline std::string Dump(const THtNode* n) {
  std::string s;
  if (n->FTag.empty()) {
    if (n->GetCount() == 0) return "'" + U8(n->FContent) + "'";
    s = "#root";
  } else if (n->FTag == u"!") {
    return "!'" + U8(n->FContent) + "'";
  } else if (n->FTag == u"?") {
    return "?'" + U8(n->FContent) + "'";
  } else {
    s = DumpElementHead(n);
  }
  if (n->GetCount() > 0) {
    s += "(";
    for (int32_t i = 0; i < n->GetCount(); ++i) {
      if (i) s += " ";
      s += Dump(n->GetNode(i));
    }
    s += ")";
  }
  return s;
}

// The dump of a fragment parsed into a parentless node.
inline std::string ParseDump(std::string_view html) {
  THtmlNode root;
  root.Parse(U16(html));
  return Dump(&root);
}

// True when every owning child list of the tree links its children in list order.
inline bool SiblingLinksConsistent(const THtNode* n) {
  if (!n->FNodes) return true;
  for (int32_t i = 0; i < n->FNodes->Count(); ++i) {
    const THtNode* c = n->FNodes->GetNode(i);
    const THtNode* next = i + 1 < n->FNodes->Count() ? n->FNodes->GetNode(i + 1) : nullptr;
    if (c->FNextSibling != next || c->FParent != n) return false;
    if (!SiblingLinksConsistent(c)) return false;
  }
  return true;
}

inline int Depth(const THtNode* n) {
  int d = 0;
  for (int32_t i = 0; i < n->GetCount(); ++i) d = std::max(d, Depth(n->GetNode(i)));
  return d + 1;
}

inline int CountNodes(const THtNode* n, const char16_t* tag = nullptr) {
  int c = (!tag || n->FTag == tag) ? 1 : 0;
  for (int32_t i = 0; i < n->GetCount(); ++i) c += CountNodes(n->GetNode(i), tag);
  return c;
}

// Decodes HTML bytes as the encoding detection says and builds the tree as a document does
// (the root is the parser's stop node and class root).
inline void BuildDocument(THtmlNode& root, const qv::TBytes& bytes) {
  int32_t cp = 0;
  qv::THtmlEncoding enc = qv::THtmlParser::GetBufferEncoding(bytes.data(), bytes.size(), cp);
  String text;
  uint32_t codePage = 0;
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (enc == qv::heUTF8 || cp == 65001) {
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    text = rtl::UTF8ToUTF16(raw);
    enc = qv::heUTF8;
  } else if (enc == qv::heUTF16) {
    text = rtl::DecodeCodePage(raw, rtl::CP_UTF16LE);
  } else if (cp != 0 && rtl::IsCodePageSupported(uint32_t(cp))) {
    text = rtl::DecodeCodePage(raw, uint32_t(cp));
    enc = qv::heANSI;
    codePage = uint32_t(cp);
  } else {
    text = rtl::AnsiToString(raw);
  }
  qv::THtmlParser hp(text, false);
  hp.Encoding = enc;
  hp.Codepage = codePage;
  hp.Root = &root;
  hp.GlobalRoot = &root;
  root.InternalParse(hp);
}

}  // namespace qvtest
