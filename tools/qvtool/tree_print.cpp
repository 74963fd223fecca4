/*
 * Turns a node tree into text lines, walking it with an explicit stack and collecting the output
 * in FOut. Derived classes steer each line through NonElement and ShowsOwnText. EndLine passes
 * full buffers to stdout and the destructor writes the rest, so output can lag behind the calls.
 */
#include "tree_print.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "qvtool.h"

namespace qvtool {

void AppendName(std::string& out, rtl::StringView s) {
  // Nothing is appended until a non-ASCII unit turns up, so converting all of s repeats no prefix.
  for (char16_t c : s)
    if (c >= 0x80) {
      out += rtl::UTF16ToUTF8(s);
      return;
    }
  const size_t at = out.size();
  out.resize(at + s.size());
  char* d = out.data() + at;
  for (char16_t c : s) *d++ = char(c);
}

TreePrinter::~TreePrinter() { Flush(); }

void TreePrinter::PrintTree(const qv::THtNode& root) {
  std::vector<std::pair<const qv::THtNode*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    Node(*n, depth);
    // Pushed last to first: with children A and B, A pops next and its whole subtree prints before
    // B.
    if (n->FNodes)
      for (int32_t i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back({n->FNodes->GetNode(i), depth + 1});
  }
}

void TreePrinter::QuotedLine(const char* kind, const qv::String& s) {
  Quoted(kind, s);
  EndLine();
}

void TreePrinter::Node(const qv::THtNode& n, int depth) {
  Indent(depth);
  if (!NonElement(n)) {
    AppendName(FOut, n.FTag);
    if (const qv::THtAttributes* a = n.FAttributes)
      for (int32_t i = 0; i < a->Count; ++i) {
        FOut += ' ';
        AppendName(FOut, a->GetName(i));
        FOut += "=\"";
        AppendQuoted(FOut, a->GetValue(i));
        FOut += '"';
      }
    // This EndLine closes the tag line; the one below then closes the text line.
    if (ShowsOwnText(n)) {
      EndLine();
      Indent(depth + 1);
      Quoted("#text", n.FContent);
    }
  }
  EndLine();
}

void TreePrinter::Quoted(const char* kind, const qv::String& s) {
  FOut += kind;
  FOut += " \"";
  AppendQuoted(FOut, s);
  FOut += '"';
}

void TreePrinter::EndLine() {
  FOut += '\n';
  // Tested only between lines, so FOut can exceed 65536 bytes by one line.
  if (FOut.size() > (1 << 16)) Flush();
}

void TreePrinter::Flush() {
  std::fwrite(FOut.data(), 1, FOut.size(), stdout);
  FOut.clear();
}

}  // namespace qvtool
