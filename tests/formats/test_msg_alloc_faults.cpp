// The message reader when an allocation fails: it raises and frees what it had, or gives the
// result of the run without faults, with its bodies, pictures, attachments and attached message
// (RTF bodies are the RTF reader's to hold to it).
#include <gtest/gtest.h>

#include <string>

#include "../markup/alloc_faults.h"
#include "formats/engine.h"
#include "formats/mail/outlook_message.h"
#include "msg_fixture.h"

// Pango and fontconfig keep their caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

TEST(MsgAllocFaults, Message) {
  StartEngine();
  const std::string attach = "__attach_version1.0_#00000000/", inner = "__attach_version1.0_#00000002/";
  qvtest::TMsgBuilder b;
  b.Add("__properties_version1.0", qvtest::Props(32, {qvtest::UnicodeMask(), qvtest::Prop(0x3FFD0003, 1251)}));
  b.Text("", "0037", u"Subject").Text("", "0042", u"Ann").Text("", "1000", u"plain <text>");
  b.Add("__substg1.0_10130102", "<p onclick=\"x()\">html <img src=\"cid:p\"></p>");
  b.Text("__recip_version1.0_#00000000/", "3001", u"Bob").Add("__recip_version1.0_#00000000/__properties_version1.0",
                                                               qvtest::Props(8, {qvtest::Prop(0x3001001F, 8)}));
  b.Text(attach, "3707", u"note.txt").Text(attach, "3712", u"p").Add(attach + "__substg1.0_37010102", "short text");
  b.Add("__attach_version1.0_#00000001/__substg1.0_3707001E", "bad.rtf")
      .Add("__attach_version1.0_#00000001/__substg1.0_37010102", "no rtf");
  b.Text(inner, "3001", u"Attached");
  b.Add(inner + "__substg1.0_3701000D/__properties_version1.0", qvtest::Props(24, {}));
  b.Add(inner + "__substg1.0_3701000D/__substg1.0_0037001E", "Inner \xE0");
  b.Text(inner + "__substg1.0_3701000D/", "1000", u"inner body");
  const std::string file = b.Build();
  for (bool textOnly : {false, true}) {
    SCOPED_TRACE(textOnly);
    EveryAllocationFails([&](const std::function<void()>& Done) {
      std::string out;
      {
        TOutlookMessage m;
        if (textOnly) m.SetTextOnly(true);
        m.LoadFromBytes(TBytes(file.begin(), file.end()));
        out = rtl::UTF16ToUTF8(textOnly ? m.AsText(nullptr) : m.GetHTML());
      }
      Done();
      return out;
    });
  }
}

}  // namespace
}  // namespace qv
