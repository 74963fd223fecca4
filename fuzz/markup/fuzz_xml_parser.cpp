// Fuzzes the XML node tree as files reach it: the bytes go through the stream decoder (byte
// order marks, UTF-8 detection, UTF-16 in both orders), then the tree is built and exercised:
// every writer, copying, renaming, the lookups and a few path queries, one of them taken from
// the input itself. The only failures allowed are the reader's own exceptions.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "markup/attributes.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "markup/xml_writer.h"
#include "markup/xpath.h"
#include "rtl/stream.h"

namespace {

using namespace qv;

void Exercise(THtXMLNode& n, const String& query) {
  String code = n.Code();
  (void)n.FormattedCode();
  (void)n.UTF8Code(true);
  (void)n.UTF8FormattedCode(false);
  (void)n.InnerCode();
  (void)n.GetValue();
  (void)n.GetPIAttribute(u"xml", u"encoding");

  // The writer's output is read again (it need not give the same tree: a comment's text may
  // hold "-->", for one).
  try {
    THtXMLNode again(code);
  } catch (const rtl::Exception&) {
  }

  std::unique_ptr<THtXMLNode> copy = n.Clone();
  if (XMLNodeCode(copy.get()) != XMLNodeCode(&n)) abort();
  THtXMLNode assigned;
  assigned.Assign(&n);
  copy->RemoveNamespaces();
  copy->LowerAttributes();
  copy->SortbyAttr(u"id", true);

  for (const char16_t* path : {u"//*", u"//*[@id='1']", u"*[last()]/..", u"//text()", u"a/b/@c",
                               u"//x[@n>=10 or not @m]"}) {
    (void)n.XPath(path);
    (void)n.XPathValue(path);
  }
  (void)n.XPath(query);
  (void)n.XPathValue(query);
  int visits = 0;
  n.XPath(query, [&](THtNode*, bool& go) { go = ++visits < 1000; });
  copy->XPathSet(query, u"v");
  (void)copy->UTF8Code(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how the bytes are read; the last up to 32 bytes after a 0xFF byte (if
  // any) form a path query.
  uint8_t mode = data[0];
  ++data;
  --size;
  std::string query;
  for (size_t i = size; i-- > 0 && size - i <= 32;)
    if (data[i] == 0xFF) {
      query.assign(reinterpret_cast<const char*>(data + i + 1), size - i - 1);
      size = i;
      break;
    }
  THtmlEncoding enc = THtmlEncoding(mode & 3);
  TPointerStream stream(data, int64_t(size));
  String text;
  try {
    text = THtXMLNode::StreamtoText(stream, enc);
  } catch (const EHtXML&) {
    return 0;  // fewer than three bytes
  }
  try {
    THtXMLNode n(text);
    Exercise(n, rtl::UTF8ToUTF16(query));
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  }
  return 0;
}
