// Fuzzes the text, CSV and HTML documents. The first byte chooses a small read size; the rest is
// the file. Read in small chunks, the text document decodes exactly the text it decodes with
// whole reads, and the CSV document writes the same tables where no row can reach past the refill
// window (a longer row is cut at the window's end, which lies elsewhere for other read sizes). The
// HTML document and both kinds of markup confinement take any text.
#include <cstdint>
#include <cstdlib>

#include "formats/text/html_container.h"
#include "formats/text/text_document.h"
#include "markup/untrusted_html.h"

namespace {

struct TChunk {
  explicit TChunk(int32_t Size) { qv::TTextDocument::ChunkSizeOverride = Size; }
  ~TChunk() { qv::TTextDocument::ChunkSizeOverride = 0; }
};

template <typename TDoc>
qv::String Load(const qv::TBytes& B, int32_t Chunk, bool HTML) {
  TChunk c(Chunk);
  TDoc d;
  d.LoadFromBytes(B);
  return HTML ? d.GetHTML() : d.AsText(nullptr);
}

// Whether every row stays inside the window whatever the read size: the whole file fits it, or
// the text has no quotes (which could join lines into one value) and no line of 1000 characters.
bool RowsFitTheWindow(const qv::TBytes& B, const qv::String& Text) {
  if (B.size() <= size_t(qv::TCSVDocument::RefillLimit)) return true;
  size_t line = 0;
  for (qv::Char c : Text) {
    if (c == u'"') return false;
    line = c < 32 && c != u'\t' ? 0 : line + 1;
    if (line >= 1000) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t chunk = 1 + data[0] % 16;
  const qv::TBytes bytes(data + 1, data + size);
  const qv::String text = Load<qv::TTextDocument>(bytes, 0, false);
  if (text != Load<qv::TTextDocument>(bytes, chunk, false)) std::abort();
  if (RowsFitTheWindow(bytes, text) &&
      Load<qv::TCSVDocument>(bytes, 0, true) != Load<qv::TCSVDocument>(bytes, chunk, true))
    std::abort();
  const qv::String page = Load<qv::THTMLContainer>(bytes, 0, true);
  (void)qv::ConfineUntrustedHTML(page, qv::umForeign);
  return 0;
}
