// Fuzzes the JSON reader and writer. Whatever the text, reading either builds a tree or raises
// the reader's errors; a tree it builds is written as JSON that reads back to the same tree and
// is written again unchanged. The first byte chooses the decoding: bit 0 set decodes the rest as
// UTF-8 (invalid sequences included), otherwise the bytes are raw UTF-16 code units, so that
// zeros and lone surrogates reach the reader.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "markup/attributes.h"
#include "markup/json.h"
#include "markup/node_list.h"
#include "markup/xml_node.h"
#include "rtl/exceptions.h"

namespace {

// Tag, array mark, attributes, content and children of the whole tree in pre-order.
qv::String Shape(const qv::THtXMLNode* root) {
  qv::String r;
  for (const qv::THtNode* n = root; n; n = n->NextNode()) {
    r += u'<';
    r += n->FTag;
    auto* x = dynamic_cast<const qv::THtXMLNode*>(n);
    r += x && x->IsArray() ? u"*" : u"";
    if (n->FAttributes)
      for (int32_t i = 0; i < n->FAttributes->Count; ++i)
        r += u'|' + n->FAttributes->GetName(i) + u'=' + n->FAttributes->GetValue(i);
    r += u'>' + n->FContent + u'#' + rtl::ToString(std::to_string(n->GetCount()));
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qv::String text = qvfuzz::DecodeFuzzText(data + 1, size - 1, data[0] & 1);
  (void)qv::EscapeJSONString(text);
  std::unique_ptr<qv::THtXMLNode> tree;
  try {
    tree = qv::CreateXMLNodeFromJSON(text);
  } catch (const rtl::Exception&) {
    return 0;  // EHtJSONParserException, or the scanner's "Incorrect number"
  }
  qv::String written = qv::NodeToJSON(tree.get());
  std::unique_ptr<qv::THtXMLNode> again;
  try {
    // Through UTF-8, as files carry the text.
    again = qv::CreateXMLNodeFromJSON(rtl::UTF8ToUTF16(rtl::UTF16ToUTF8(written)));
  } catch (const rtl::Exception&) {
    abort();  // the writer wrote something the reader refuses
  }
  if (Shape(tree.get()) != Shape(again.get())) abort();
  if (qv::NodeToJSON(again.get()) != written) abort();
  return 0;
}
