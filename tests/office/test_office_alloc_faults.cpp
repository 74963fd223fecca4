// The compound-file container, the zip reader and the qualifier when an allocation fails: each
// raises and frees what it had, or gives the same result as without the fault.
#include <gtest/gtest.h>

#include <string>

#include "../rtl/zip_writer.h"
#include "cfb_writer.h"
#include "markup/alloc_faults.h"
#include "office/cdf_container.h"
#include "office/format_qualifier.h"
#include "rtl/zip_file.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

// Built on the first call and kept. Should the initialiser throw, C++ leaves the static unset and
// the next call builds it again, so a failed allocation cannot leave half a file behind.
const std::string& CfbFile() {
  // The last number of an entry links to its child: Root Entry to 1 (Sub), Sub to 3 (Small). The
  // format keeps streams under 4096 bytes in the mini stream, so 5000 and 5 bytes fall on either
  // side of that limit.
  static const std::string f = qvtest::MakeCfb({{u"Root Entry", 5, -1, -1, 1, ""},
                                                {u"Sub", 1, -1, 2, 3, ""},
                                                {u"Big", 2, -1, -1, -1, std::string(5000, 'b')},
                                                {u"Small", 2, -1, -1, -1, "small"}})
                                   .Bytes;
  return f;
}

const std::string& ZipFile() {
  static const std::string f = [] {
    std::string z = qvtest::MakeZip({{"word/document.xml", std::string(3000, 'd'), true}, {"a.txt", "alpha"}});
    z.resize(z.size() < 600 ? 600 : z.size(), '\0');
    return z;
  }();
  return f;
}

TEST(OfficeAllocFaults, CompoundFile) {
  EveryAllocationFails([](const std::function<void()>& Done) {
    rtl::TPointerStream s(CfbFile().data(), int64_t(CfbFile().size()));
    std::string dump;
    {
      // The inner scope destroys the container before Done is called, while the stream and the
      // dump are still alive.
      TCDFContainer c(s);
      for (const auto& p : c.StreamPaths()) {
        auto st = c.StreambyIndex(p.Index);
        dump += std::to_string(p.Index) + ":" + std::to_string(st->Size()) + ";";
      }
    }
    Done();
    return dump;
  });
}

TEST(OfficeAllocFaults, ZipEntries) {
  EveryAllocationFails([](const std::function<void()>& Done) {
    rtl::TPointerStream s(ZipFile().data(), int64_t(ZipFile().size()));
    std::string dump;
    {
      rtl::TZipFile z;
      z.Open(&s);
      for (int32_t i = 0; i < z.FileCount(); ++i) {
        TBytes b;
        z.Read(i, b);
        dump += std::to_string(b.size()) + ";";
      }
    }
    Done();
    return dump;
  });
}

TEST(OfficeAllocFaults, Qualifier) {
  // Both files are built here, before the first fault run starts.
  for (const std::string* file : {&CfbFile(), &ZipFile()}) {
    EveryAllocationFails([file](const std::function<void()>& Done) {
      rtl::TPointerStream s(file->data(), int64_t(file->size()));
      String key;
      {
        THtFormatQualifier q;
        key = q.GetFormat(s);
      }
      Done();
      // The position is part of the result, so the right key with the stream left elsewhere still
      // counts as a difference.
      return rtl::UTF16ToUTF8(key) + "@" + std::to_string(s.Position());
    });
  }
}

}  // namespace
}  // namespace qv
