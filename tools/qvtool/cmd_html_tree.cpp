// qvtool html-tree: the node tree that the HTML parser and tree builder make of a file, one node
// a line indented by depth; or that tree written back as compact HTML (--html), or its plain
// text (--text). The file is decoded the way the document panel does: byte-order mark, UTF-8
// test, charset declaration, and the parser's meta charset switch for the rest.
#include <memory>
#include <string>

#include "foundation/fast_string.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "qvtool.h"
#include "rtl/codepage.h"
#include "tree_print.h"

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

// The parser keeps comments and instructions either as tagless nodes of their type or as
// elements named "!" and "?"; a tagless node with children is the root.
class HtmlTreePrinter : public qvtool::TreePrinter {
 protected:
  bool NonElement(const THtNode& n) override {
    if (n.FTag.empty()) {
      if (n.TagType == htComment) Quoted("#comment", n.FContent);
      else if (n.TagType == htDirective) Quoted("#pi", n.FContent);
      else if (n.GetCount() > 0) Write("#root");
      else Quoted("#text", n.FContent);
      return true;
    }
    if (n.FTag == u"!") {
      Quoted("#comment", n.FContent);
      return true;
    }
    if (n.FTag == u"?") {
      Quoted("#pi", n.FContent);
      return true;
    }
    return false;
  }
};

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
  auto root = std::make_unique<THtmlNode>();
  BuildTree(*root, text, encoding, codePage);
  text = String();
  switch (mode) {
    case kTree:
      HtmlTreePrinter().PrintTree(*root);
      break;
    case kHtml: {
      TFastString fs(65500);
      root->FastInnerHTML(fs);
      qvtool::PrintLine(fs.AsString());
      break;
    }
    case kText:
      qvtool::PrintLine(root->GetInnerText());
      break;
  }
  qvtool::LeaveToExit(std::move(root));
  return 0;
}

}  // namespace

QVTOOL_COMMAND("html-tree",
               "[--html|--text] FILE: the HTML node tree of FILE, one node a line (or written back "
               "as HTML, or its plain text)",
               RunHtmlTree);
