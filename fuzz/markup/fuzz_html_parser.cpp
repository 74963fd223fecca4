// libFuzzer entry point for the HTML parser and tree builder: arbitrary bytes are decoded as a
// document would decode them, built into a tree, written back and read out as text, edited
// through the HTML setters, and also fed to the parser in XML mode.
#include <cstddef>
#include <cstdint>

#include "foundation/fast_string.h"
#include "markup/html_tree_builder.h"
#include "markup/node_list.h"
#include "rtl/codepage.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1 << 20) return 0;
  int32_t cp = 0;
  THtmlEncoding enc = THtmlParser::GetBufferEncoding(data, size, cp);
  // The first byte chooses how the rest is read, so both the 8-bit and the UTF-8 paths and the
  // meta charset switch get exercised.
  String text = (data[0] & 1) ? rtl::UTF8ToUTF16(data, size)
                                            : rtl::AnsiToString(std::string_view(reinterpret_cast<const char*>(data), size));

  THtmlNode root;
  {
    THtmlParser hp(text, false);
    hp.Encoding = (data[0] & 1) ? heUTF8 : enc;
    hp.Root = &root;
    hp.GlobalRoot = &root;
    root.InternalParse(hp);
  }
  String html = root.GetOuterHTML();
  String inner = root.GetInnerText();
  TFastString fs(4096);
  root.FastInnerText(fs);
  bool afterBlock = false;
  root.FastFormattedHTML(fs, 0, 2, afterBlock);
  (void)EscapeHTMLText(text, -1);

  // Writing back and parsing again must not fail either.
  THtmlNode again;
  again.Parse(html);

  // The editing entry points on an inner node.
  if (THtNode* first = root.GetNode(0)) {
    if (auto* h = dynamic_cast<THtmlNode*>(first)) {
      if (size > 2 && data[1] & 1) h->AddHTML(text.substr(0, text.size() / 2));
      if (size > 2 && data[1] & 2) h->SetInnerHTML(text.substr(text.size() / 2));
      if (size > 2 && data[1] & 4) h->MoveChildrento(&root, 0);
    }
  }
  root.Nodes()->SortbyAttr(u"id,^class", scCaseInsensitive, true);

  try {
    THtmlParser xml(text, true);
    int n = 0;
    while (xml.NextItem() && ++n < 100000) {
    }
  } catch (const EHtmlParserException&) {
    // malformed XML is reported, which is all XML mode promises
  }
  return 0;
}
