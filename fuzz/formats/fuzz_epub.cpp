// Fuzzes the EPUB reader over a fixed package whose container, package document, one chapter
// and one style sheet come from the input (four pieces separated by 0x01 bytes; an empty
// container piece leaves the container out). The book converts with embedded and with lazily
// loaded pictures and to text, raising only the readers' own errors. The style block holds no
// "</style" but its own end, and no script element reaches the body.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../tests/rtl/zip_writer.h"
#include "formats/ebook/epub_document.h"
#include "foundation/zip_stream.h"

using namespace qv;

namespace {

std::string Lower(const String& S) {
  std::string r = rtl::UTF16ToUTF8(S);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

void Check(const String& HTML) {
  if (HTML.empty()) return;
  const std::string h = Lower(HTML);
  const size_t end = h.find("</style");
  if (end == std::string::npos || h.compare(end, 34, "</style><div class=\"part docbody\">") != 0) std::abort();
  if (h.find("<script", end) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 18) return 0;
  static const bool budget = [] {
    THtZIP::SetMaxInflateSize(int64_t(64) << 20);
    return true;
  }();
  (void)budget;
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 1 && pieces.size() < 4) {
      pieces.emplace_back();
    } else {
      pieces.back() += char(data[i]);
    }
  }
  pieces.resize(4);
  std::vector<qvtest::TZipEntryDesc> entries;
  if (!pieces[0].empty()) entries.push_back({"META-INF/container.xml", pieces[0]});
  entries.push_back({"OEBPS/content.opf", pieces[1]});
  entries.push_back({"OEBPS/text/c.xhtml", pieces[2]});
  entries.push_back({"OEBPS/styles/s.css", pieces[3]});
  entries.push_back({"OEBPS/images/p.png", "PNG"});
  const std::string zip = qvtest::MakeZip(entries);
  const TBytes bytes(zip.begin(), zip.end());
  for (int mode = 0; mode < 3; ++mode) {
    TEPUBDocument doc;
    if (mode == 2) doc.SetTextOnly(true);
    doc.FEmbedImages = mode == 0;
    try {
      doc.LoadFromBytes(bytes);
      if (mode == 2) {
        doc.AsText(nullptr);
      } else {
        Check(doc.GetHTML());
        doc.GetImage(u"images/p.png");
        doc.GetImage(u"../../../etc/passwd");
      }
    } catch (const rtl::Exception&) {
    }
  }
  return 0;
}
