// The compiled help container when an allocation fails: opening, the directory and every read
// of both sections raise and free what they had, or give the same bytes as without the fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chm_fixture.h"
#include "formats/help/chm_document.h"
#include "markup/alloc_faults.h"
#include "rtl/stream.h"

namespace {

const chmfix::Bytes& HelpFile() {
  static const chmfix::Bytes f = [] {
    chmfix::TChmBuilder b;
    b.FrameSize = 0x8000;
    chmfix::Bytes big;
    for (int i = 0; i < 5000; ++i) big.push_back(uint8_t("topic index window "[i % 19] + (i % 97 == 0)));
    b.Compressed = {{"/a.htm", chmfix::B("<p>first page</p>")}, {"/big.htm", big}, {"/b.htm", chmfix::B("second")}};
    b.Plain = {{"/#SYSTEM", chmfix::B("system bytes")}};
    return b.Build();
  }();
  return f;
}

TEST(CHMAllocFaults, DirectoryAndEveryEntry) {
  qvtest::EveryAllocationFails([](const std::function<void()>& Done) {
    std::string dump;
    {
      qv::TCHMDocument doc(std::make_unique<rtl::TPointerStream>(HelpFile().data(), int64_t(HelpFile().size())));
      for (const auto& e : doc.Entries()) {
        const rtl::TBytes b = doc.ReadEntry(&e);
        dump += std::string(b.begin(), b.end()) + "|";
      }
    }
    Done();
    return dump;
  });
}

}  // namespace
