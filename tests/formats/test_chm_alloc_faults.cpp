// The compiled help container when an allocation fails: opening, the directory and every read
// of both sections raise and free what they had, or give the same bytes as without the fault.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chm_fixture.h"
#include "formats/help/chm_container.h"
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

// The start page converted: the help system's files and the contents read, a sheet inlined, a
// picture embedded and the links rewritten, or nothing.
TEST(CHMAllocFaults, StartPageConverted) {
  chmfix::TChmBuilder b;
  const std::string strings = std::string(1, '\0') + "Title" + '\0' + "toc.hhc" + '\0';
  chmfix::Bytes windows(8 + 196, 0);
  chmfix::Put32(windows, 0, 1);
  chmfix::Put32(windows, 4, 196);
  chmfix::Put32(windows, 8 + 20, 1);
  chmfix::Put32(windows, 8 + 96, 7);
  b.Plain = {{"/#WINDOWS", windows}, {"/#STRINGS", chmfix::B(strings)}};
  b.Compressed = {
      {"/toc.hhc", chmfix::B("<UL><LI><OBJECT><param name=\"Name\" value=\"Start\"><param name=\"Local\" "
                             "value=\"start.htm\"></OBJECT></UL>")},
      {"/start.htm", chmfix::B("<link rel=stylesheet href=s.css><p><img src=p.gif><a href=next.htm>next</a>"
                               "<a href=\"ms-its:other.chm::/x.htm\">x</a><script>x</script></p>")},
      {"/s.css", chmfix::B("p { color: red }")},
      {"/p.gif", chmfix::B("GIF89a")}};
  const chmfix::Bytes file = b.Build();
  const auto convert = [&] {
    rtl::TPointerStream s(file.data(), int64_t(file.size()));
    qv::TCHMConverterInt converter;
    return rtl::UTF16ToUTF8(converter.StreamtoHTML(s, nullptr));
  };
  const std::string whole = convert();
  for (const char* part : {"<style>", "data:image/bitmap;base64,", "next.chm\"", "other.chm\\x.chm\""})
    EXPECT_NE(whole.find(part), std::string::npos) << part << " in " << whole;
  qvtest::EveryAllocationFails([&](const std::function<void()>& Done) {
    std::string html = convert();
    Done();
    return html;
  });
}

}  // namespace
