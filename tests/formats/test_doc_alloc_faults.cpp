// The DOC reader when an allocation fails: Word 97 files with styles, property bins and sections,
// Word 6/95 and Word 2 files, in HTML and in text-only mode, either raise and free what they had
// or give the result of the run without faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../markup/alloc_faults.h"
#include "formats/doc_fixture.h"
#include "formats/word/doc_document.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

std::vector<std::string> Files() {
  std::vector<std::string> files;
  {
    qvtest::TDocBuilder b;
    const uint32_t a = b.AddAnsi("Head\r");
    const uint32_t u = b.AddUnicode(u"caf\u00E9  \t x\r");
    std::string normal, head;
    qvtest::PutLE16(normal, 0);
    qvtest::PutLE16(head, 1);
    head += std::string("\x40\x26\x00", 3);
    b.StyleSheet = qvtest::StyleSheetOf({qvtest::StdOf(1, 4095, u"Normal", {normal}), qvtest::StdOf(1, 0, u"heading 1", {head}),
                                         qvtest::StdOf(2, 0, u"Strong", {std::string("\x35\x08\x01", 3)})});
    b.Paras = {{a, a + 5, head}, {u, u + 22, normal}};
    b.Chars = {{u, u + 8, std::string("\x35\x08\x01", 3)}};
    files.push_back(b.Build());
  }
  {
    std::string w(1024, '\0');
    qvtest::SetLE16(w, 0, 0xA5DC);
    w += "Word 95\rtext";
    qvtest::SetLE32(w, 24, 1024);
    qvtest::SetLE32(w, 28, uint32_t(w.size()));
    files.push_back(qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""}, {u"WordDocument", 2, -1, -1, -1, w}}).Bytes);
  }
  {
    std::string f(64, '\0');
    qvtest::SetLE16(f, 0, 0xA5DB);
    qvtest::SetLE32(f, 0x18, 64);
    qvtest::SetLE32(f, 0x1C, 80);
    files.push_back(f + "Word 2\r\xAD" "text....");
  }
  return files;
}

TEST(DocAllocFaults, HTMLAndText) {
  for (const std::string& file : Files()) {
    for (bool textOnly : {false, true}) {
      EveryAllocationFails([&file, textOnly](const std::function<void()>& Done) {
        std::string out;
        {
          TWordDocument d;
          d.SetTextOnly(textOnly);
          d.LoadFromBytes(TBytes(file.begin(), file.end()));
          out = rtl::UTF16ToUTF8(textOnly ? d.AsText(nullptr) : d.GetHTML());
        }
        Done();
        return out;
      });
    }
  }
}

}  // namespace
}  // namespace qv
