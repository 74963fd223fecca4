// The stories after a binary Word document's main text: footnotes, read into plain strings that
// the paragraph walk floats beside their references.
#include <cstdint>

#include "formats/word/doc_document.h"

namespace qv {

void TWordDocument::ReadFootnotes() {
  if (IsWord95() || !TableStream) return;
  const uint32_t lcbTxt = Fib.Lcb(fibPlcffndTxt), lcbRef = Fib.Lcb(fibPlcffndRef);
  if (lcbRef == 0) return;
  const TBytes stories = lcbTxt ? ReadRange(*TableStream, Fib.Fc(fibPlcffndTxt), lcbTxt) : TBytes();
  const TBytes refs = ReadRange(*TableStream, Fib.Fc(fibPlcffndRef), lcbRef);
  ReadFootnoteTables(TWordBytes(refs), TWordBytes(stories));
}

void TWordDocument::ReadFootnoteTables(TWordBytes Refs, TWordBytes Stories) {
  if (Refs.Size < 4) return;
  const int64_t n = (Refs.Size - 4) / 6;
  const int64_t stories = Stories.Size / 4;
  const int64_t base = Fib.ccpText();
  Footnotes.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const int32_t ref = Refs.I32(4 * i);
    // The walk finds references by binary search: one that runs backwards is left out.
    if (!Footnotes.empty() && ref <= Footnotes.back().RefCp) continue;
    TWordFootnote f;
    f.RefCp = ref;
    // A story beyond the story table is empty; one running past the text ends with it.
    if (i + 1 < stories) {
      const int64_t first = base + int64_t(Stories.I32(4 * i)) + 1, last = base + int64_t(Stories.I32(4 * (i + 1)));
      if (first >= 1 && last <= INT32_MAX && first <= last) f.Text = TextOfCPRange(Text, int32_t(first), int32_t(last));
    }
    Footnotes.push_back(std::move(f));
  }
}

}  // namespace qv
