// Fuzzes the Markdown reader. Any text converts without fault; confining the output again leaves
// it unchanged (no tag the first pass let through is formed anew); and a text without raw markup (no '<') converts to HTML that the HTML parser
// builds without reaching its nesting limit. The first byte chooses the decoding: bit 0 set
// decodes the rest as UTF-8, otherwise the bytes are raw UTF-16 code units (zeros and lone
// surrogates included).
#include <cstdint>
#include <cstdlib>

#include "../markup/fuzz_input.h"
#include "formats/text/markdown_blocks.h"
#include "markup/html_node.h"
#include "markup/html_parser.h"
#include "markup/html_tree_builder.h"
#include "markup/untrusted_html.h"

namespace {

int32_t Depth(const qv::THtmlNode* n) {
  int32_t best = 0;
  for (int32_t i = 0; i < n->GetCount(); ++i) {
    const int32_t d = Depth(n->GetNode(i));
    if (d > best) best = d;
  }
  return best + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 18) return 0;
  qv::String text = qvfuzz::DecodeFuzzText(data + 1, size - 1, data[0] & 1);
  const qv::String html = qv::TMDParser::Convert(text);
  if (qv::ConfineUntrustedHTML(html, qv::umForeignWeb) != html) std::abort();

  for (char16_t& c : text)
    if (c == u'<') c = u'(';
  qv::THtmlNode root;
  root.Parse(qv::TMDParser::Convert(text));
  if (Depth(&root) >= qv::MaxHtmlNestingLevel) std::abort();
  return 0;
}
