// Fuzzes the Outlook message reader. Input that starts like a compound file is the file; any
// other input is split at each "|~|" into the streams of a message the test writer builds (the
// message's property and string streams and bodies, a recipient's, an attachment's, and those
// of a message attached as a storage), so the property records, sizes and bodies are reached
// without the container in the way. The message converts to HTML and to text through the
// registry (attachments and RTF bodies included); its body never keeps a script element.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../tests/formats/msg_fixture.h"
#include "formats/engine.h"
#include "formats/mail/outlook_message.h"
#include "rtl/exceptions.h"

namespace {

const char* const kPaths[] = {
    "__properties_version1.0",
    "__substg1.0_0037001F",
    "__substg1.0_1000001F",
    "__substg1.0_10130102",
    "__substg1.0_10090102",
    "__recip_version1.0_#00000000/__properties_version1.0",
    "__recip_version1.0_#00000000/__substg1.0_3001001E",
    "__recip_version1.0_#00000000/__substg1.0_39FE001F",
    "__attach_version1.0_#00000000/__properties_version1.0",
    "__attach_version1.0_#00000000/__substg1.0_37010102",
    "__attach_version1.0_#00000000/__substg1.0_3707001F",
    "__attach_version1.0_#00000000/__substg1.0_3712001F",
    "__attach_version1.0_#00000001/__substg1.0_3701000D/__properties_version1.0",
    "__attach_version1.0_#00000001/__substg1.0_3701000D/__substg1.0_10090102",
    "__attach_version1.0_#00000001/__substg1.0_3701000D/__substg1.0_0037001E",
    "__substg1.0_0042001E",
};

void Convert(const rtl::TBytes& Bytes, bool TextOnly) {
  qv::TOutlookMessage m;
  m.SetTextOnly(TextOnly);
  try {
    m.LoadFromBytes(Bytes);
  } catch (const rtl::Exception&) {
    return;
  }
  std::string body = rtl::UTF16ToUTF8(m.FBody);
  for (char& c : body)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (size_t at = body.find("<script"); at != std::string::npos; at = body.find("<script", at + 1)) {
    const char next = at + 7 < body.size() ? body[at + 7] : '>';
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f')
      std::abort();
  }
  if (TextOnly)
    m.AsText(nullptr);
  else
    m.GetHTML();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qv::StartEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  rtl::TBytes file;
  if (size >= 8 && std::memcmp(data, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0) {
    file.assign(data, data + size);
  } else {
    const std::string in(reinterpret_cast<const char*>(data), size);
    qvtest::TMsgBuilder b;
    size_t at = 0;
    for (size_t k = 0; k < sizeof kPaths / sizeof *kPaths && at <= in.size(); ++k) {
      size_t end = in.find("|~|", at);
      if (end == std::string::npos) end = in.size();
      if (end > at) b.Add(kPaths[k], in.substr(at, end - at));
      at = end + 3;
    }
    const std::string built = b.Build();
    file.assign(built.begin(), built.end());
  }
  Convert(file, false);
  Convert(file, true);
  return 0;
}
