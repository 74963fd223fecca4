// qvtool xml-tree and xpath: the XML node tree of a file, one node a line indented by depth (the
// layout of html-tree), or written back by the compact, indented or UTF-8 writer; and the nodes a
// path query selects on that tree, as XML, as text or as one attribute's value.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xml_writer.h"
#include "qvtool.h"
#include "rtl/stream.h"
#include "tree_print.h"

namespace {

using namespace qv;

std::unique_ptr<THtXMLNode> LoadXml(const std::string& file) {
  TBytes bytes = qvtool::ReadFileArg(file);
  TPointerStream stream(bytes.data(), int64_t(bytes.size()));
  String text = THtXMLNode::StreamtoText(stream, heDefault);
  bytes = TBytes();
  return std::make_unique<THtXMLNode>(text);
}

class XmlTreePrinter : public qvtool::TreePrinter {
 public:
  // The instructions stored before the root at depth 0, then the tree.
  void PrintDocument(const THtXMLNode& root) {
    if (const TStringList* pis = root.ProcessingInstructins())
      for (int32_t i = 0; i < pis->Count(); ++i) QuotedLine("#pi", pis->Strings(i));
    PrintTree(root);
  }

 protected:
  bool NonElement(const THtNode& n) override {
    if (!n.FTag.empty()) return false;
    switch (n.TagType) {
      case htComment: Quoted("#comment", n.FContent); break;
      case htDirective: Quoted("#pi", n.FContent); break;
      case htCData: Quoted("#cdata", n.FContent); break;
      case htCustom: Quoted("#custom", n.FContent); break;
      default: Quoted("#text", n.FContent); break;
    }
    return true;
  }
  // The element's own leading text, left out where the writers leave it out: blank text of an
  // element with children (the indentation between them).
  bool ShowsOwnText(const THtNode& n) const override {
    return !n.FContent.empty() && !(n.FNodes && IsBlank(n.FContent));
  }

 private:
  static bool IsBlank(const String& s) {
    for (Char c : s)
      if (c > 32) return false;
    return true;
  }
};

void PrintUTF8Line(const UTF8String& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

int RunXmlTree(const qvtool::Args& args) {
  enum { kTree, kCode, kFormatted, kUTF8 } mode = kTree;
  std::string file;
  for (const std::string& a : args) {
    if (a == "--code") mode = kCode;
    else if (a == "--formatted") mode = kFormatted;
    else if (a == "--utf8") mode = kUTF8;
    else if (!a.empty() && a[0] == '-') throw qvtool::UsageError("unknown option: " + a);
    else if (file.empty()) file = a;
    else throw qvtool::UsageError("unexpected argument: " + a);
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  std::unique_ptr<THtXMLNode> root = LoadXml(file);
  switch (mode) {
    case kTree: XmlTreePrinter().PrintDocument(*root); break;
    case kCode: qvtool::PrintLine(root->Code()); break;
    case kFormatted: qvtool::PrintLine(root->FormattedCode()); break;
    case kUTF8: PrintUTF8Line(root->UTF8Code(true)); break;
  }
  return 0;
}

int RunXPath(const qvtool::Args& args) {
  enum { kXml, kText, kAttr } mode = kXml;
  String attr;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--text") {
      mode = kText;
    } else if (a == "--attr") {
      if (i + 1 >= args.size()) throw qvtool::UsageError("--attr needs a NAME");
      mode = kAttr;
      attr = rtl::UTF8ToUTF16(args[++i]);
    } else if (!a.empty() && a[0] == '-' && rest.empty()) {
      throw qvtool::UsageError("unknown option: " + a);
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) throw qvtool::UsageError("expected FILE and EXPR");
  std::unique_ptr<THtXMLNode> root = LoadXml(rest[0]);
  TRef<IHtNodeList> result = root->XPath(rtl::UTF8ToUTF16(rest[1]));
  for (int32_t i = 0; i < result->GetCount(); ++i) {
    THtNode* n = result->GetNode(i);
    switch (mode) {
      case kXml: qvtool::PrintLine(XMLNodeCode(n)); break;
      case kText: qvtool::PrintLine(n->TextContent()); break;
      case kAttr: qvtool::PrintLine(n->GetAttribute(attr)); break;
    }
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("xml-tree",
               "[--code|--formatted|--utf8] FILE: the XML node tree of FILE, one node a line (or "
               "written back compact, indented or as UTF-8)",
               RunXmlTree);
QVTOOL_COMMAND("xpath",
               "[--text|--attr NAME] FILE EXPR: the nodes the path EXPR selects on FILE's XML tree, "
               "one a line as XML (or their text, or attribute NAME)",
               RunXPath);
