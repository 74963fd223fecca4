// qvtool html-tree: the node tree that the HTML parser and tree builder make of a file, one node
// a line indented by depth; or that tree written back as compact HTML (--html), or its plain
// text (--text). The file is decoded the way the document panel does: byte-order mark, UTF-8
// test, charset declaration, and the parser's meta charset switch for the rest.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fast_string.h"
#include "markup/attributes.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "qvtool.h"
#include "rtl/codepage.h"

namespace {

using namespace qv;

// Decodes the file's bytes as the encoding detection says, and sets the parser's view of it.
String DecodeHtml(const TBytes& bytes, THtmlEncoding& encoding, uint32_t& codePage) {
  int32_t cp = 0;
  encoding = THtmlParser::GetBufferEncoding(bytes.data(), bytes.size(), cp);
  codePage = 0;
  const uint8_t* data = bytes.data();
  size_t len = bytes.size();
  switch (encoding) {
    case heUTF8:
      if (len >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        len -= 3;
      }
      return rtl::UTF8ToUTF16(data, len);
    case heUTF16: {
      size_t bom = 0;
      bool bigEndian = rtl::DetectBOM(data, len, bom) == rtl::bomUTF16BE;
      return rtl::DecodeCodePage(data, len, bigEndian ? rtl::CP_UTF16BE : rtl::CP_UTF16LE);
    }
    default:
      if (cp == int32_t(rtl::CP_UTF8)) {
        encoding = heUTF8;
        return rtl::UTF8ToUTF16(data, len);
      }
      if (cp != 0 && rtl::IsCodePageSupported(uint32_t(cp))) {
        encoding = heANSI;
        codePage = uint32_t(cp);
        return rtl::DecodeCodePage(data, len, codePage);
      }
      return rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data), len));
  }
}

// Builds the tree as a document does: the root is both the stop node and the class root, so a
// meta charset also re-decodes what was built before it.
void BuildTree(THtmlNode& root, const String& text, THtmlEncoding encoding, uint32_t codePage) {
  THtmlParser hp(text, false);
  hp.Encoding = encoding;
  hp.Codepage = codePage;
  hp.Root = &root;
  hp.GlobalRoot = &root;
  root.InternalParse(hp);
  if (root.Countof(u"body") == 0 && root.Countof(u"html") == 0) root.SetTag(u"body");
}

class TreePrinter {
 public:
  ~TreePrinter() { Flush(); }

  void Node(const THtNode* n, int depth) {
    Indent(depth);
    if (n->FTag.empty()) {
      if (n->TagType == htComment) Quoted("#comment", n->FContent);
      else if (n->TagType == htDirective) Quoted("#pi", n->FContent);
      else if (n->GetCount() > 0) FOut += "#root";
      else Quoted("#text", n->FContent);
    } else if (n->FTag == u"!") {
      Quoted("#comment", n->FContent);
    } else if (n->FTag == u"?") {
      Quoted("#pi", n->FContent);
    } else {
      FOut += rtl::UTF16ToUTF8(n->FTag);
      if (const THtAttributes* a = n->FAttributes)
        for (int32_t i = 0; i < a->Count; ++i) {
          FOut += ' ';
          FOut += rtl::UTF16ToUTF8(a->GetName(i));
          FOut += "=\"";
          FOut += qvtool::QuoteText(a->GetValue(i));
          FOut += '"';
        }
      if (!n->FContent.empty()) {
        EndLine();
        Indent(depth + 1);
        Quoted("#text", n->FContent);
      }
    }
    EndLine();
  }

 private:
  std::string FOut;

  void Indent(int depth) { FOut.append(size_t(depth) * 2, ' '); }
  void Quoted(const char* kind, const String& s) {
    FOut += kind;
    FOut += " \"";
    FOut += qvtool::QuoteText(s);
    FOut += '"';
  }
  void EndLine() {
    FOut += '\n';
    if (FOut.size() > (1 << 16)) Flush();
  }
  void Flush() {
    std::fwrite(FOut.data(), 1, FOut.size(), stdout);
    FOut.clear();
  }
};

// Pre-order over the tree without recursion, so that any depth prints.
void PrintTree(const THtNode& root) {
  TreePrinter out;
  std::vector<std::pair<const THtNode*, int>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    out.Node(n, depth);
    if (n->FNodes)
      for (int32_t i = n->FNodes->Count() - 1; i >= 0; --i) stack.push_back({n->FNodes->GetNode(i), depth + 1});
  }
}

int RunHtmlTree(const qvtool::Args& args) {
  enum { kTree, kHtml, kText } mode = kTree;
  std::string file;
  for (const std::string& a : args) {
    if (a == "--html") mode = kHtml;
    else if (a == "--text") mode = kText;
    else if (!a.empty() && a[0] == '-') throw qvtool::UsageError("unknown option: " + a);
    else if (file.empty()) file = a;
    else throw qvtool::UsageError("unexpected argument: " + a);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  TBytes bytes = qvtool::ReadFileArg(file);
  THtmlEncoding encoding;
  uint32_t codePage;
  String text = DecodeHtml(bytes, encoding, codePage);
  bytes = TBytes();
  THtmlNode root;
  BuildTree(root, text, encoding, codePage);
  switch (mode) {
    case kTree:
      PrintTree(root);
      break;
    case kHtml: {
      TFastString fs(65500);
      root.FastInnerHTML(fs);
      qvtool::PrintLine(fs.AsString());
      break;
    }
    case kText:
      qvtool::PrintLine(root.GetInnerText());
      break;
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("html-tree",
               "[--html|--text] FILE: the HTML node tree of FILE, one node a line (or written back "
               "as HTML, or its plain text)",
               RunHtmlTree);
