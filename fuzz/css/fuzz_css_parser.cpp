// Fuzz target of the CSS parser: any bytes, read as UTF-8 text, go through a whole style sheet
// read (rules, at-rules, compiled values), a declaration-list read and a plain token read. The
// parser may raise only ECSSParserError; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "css/css_parser.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text = rtl::UTF8ToUTF16(data, size);
  try {
    TCSSParser p(text);
    std::vector<std::unique_ptr<TCSSSection>> rules;
    while (p.NextSection()) {
      rules.emplace_back(p.TakeSection());
      const TCSSSection& r = *rules.back();
      for (int32_t i = 0; i < r.Selectors.Count(); ++i)
        for (const TCSSSelector* s = r.Selectors[i]; s; s = s->Prev) (void)s->NthMatches(3);
      for (const TCSSValue& v : r.CompiledValues)
        if (v.Measure.Calc) (void)v.Measure.Calc->size();
    }
  } catch (const ECSSParserError&) {
  }
  try {
    TCSSParser p(text);
    p.Section = std::make_unique<TCSSSection>(true);
    p.ReadDeclarations();
    p.Section->Compile();
  } catch (const ECSSParserError&) {
  }
  TCSSParser p(text, false);
  (void)p.ReadTokens();
  return 0;
}
