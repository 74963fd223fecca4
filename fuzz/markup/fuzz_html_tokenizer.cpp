// Fuzzes the HTML tokenizer together with the scanner's readers and the colour parser, which
// all read untrusted document text. The first byte chooses the mode: bit 0 decodes the rest as
// UTF-8 (invalid sequences included), otherwise the bytes are taken as raw UTF-16 code units so
// that zeros and lone surrogates reach the readers; bit 1 selects XML rules; bits 2-7 vary where
// names are expected.
#include <cstdint>
#include <cstdlib>

#include "foundation/robin_hood_dictionary.h"
#include "fuzz_input.h"
#include "markup/attributes.h"
#include "markup/colour_values.h"
#include "markup/html_tokenizer.h"
#include "markup/node_tree.h"
#include "markup/string_scanner.h"

namespace {

void Tokenize(const qv::String& text, bool xml, uint8_t pattern) {
  qv::THtObjectDictionary tags(255, true, qv::FieldOffset(&qv::THtStringRec::Value));
  qv::THTMLTokenizer tk(text, xml);
  tk.FXMLMode = xml;
  tk.FTagList = &tags;
  size_t guard = text.size() + 2;
  int32_t last = -1;
  for (unsigned i = 0;; ++i) {
    bool allow = ((pattern >> (i % 6)) & 1) == 0;
    bool more;
    try {
      more = tk.NextToken(allow);
    } catch (const qv::EHtmlParserException&) {
      if (!xml) abort();  // HTML mode never raises
      return;
    }
    if (!more) break;
    // Every token moves the cursor on and stays inside the text.
    if (tk.FEndPos <= tk.FStartPos || tk.FStartPos < last || size_t(tk.FEndPos) > text.size()) abort();
    last = tk.FEndPos;
    if (--guard == 0) abort();
    if (tk.FTokenType == qv::htString || tk.FTokenType == qv::htIdent)
      (void)qv::EscapeAttributeValue(tk.FText);
  }
}

void Scan(const qv::String& text) {
  qv::TStringParser sp(text);
  qv::String s;
  int64_t i = 0;
  long double e = 0;
  size_t guard = text.size() * 4 + 16;
  while (!sp.Empty() && guard-- > 0) {
    const qv::Char* before = sp.p;
    switch (unsigned(*sp.p) % 9) {
      case 0: sp.ReadWord(s, true); break;
      case 1: sp.ReadParam(s); break;
      case 2: sp.ReadNumEx(); break;
      case 3: sp.ReadIntOrFloat(i, e); break;
      case 4: sp.ReadtoWordBreak(s); break;
      case 5: sp.ReadLn(s); break;
      case 6: sp.ReadtoChar(u';', s, true); break;
      case 7: sp.ReadHex(); sp.ReadNum(); break;
      default: sp.ReadInt(); break;
    }
    if (sp.p < sp.s.data() || sp.p > sp.pend) abort();
    if (sp.p == before) sp.Next();
  }
  sp.SkipEndBlanks();
  if (sp.p > sp.pend) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  qv::String text = qvfuzz::DecodeFuzzText(data + 1, size - 1, mode & 1);
  Tokenize(text, (mode & 2) != 0, uint8_t(mode >> 2));
  Scan(text);
  int32_t sys = 0;
  (void)qv::ParseColor(text);
  (void)qv::ParseColorEx(text, sys);
  return 0;
}
