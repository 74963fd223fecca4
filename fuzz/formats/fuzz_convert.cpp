// Every registered converter on every other format's bytes, through the engine's front door. The
// first byte picks a row of the converter table (its extension in upper case from 128 on); the
// rest is written to a file of that extension and converted to HTML and to text. A file a
// converter cannot read is the front door's one-line error; nothing else may raise.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/engine.h"
#include "rtl/strings.h"

namespace {

std::string TempFolder() {
  static std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string t = std::string(base && *base ? base : "/tmp") + "/qv_fuzz_convert_XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  static const bool started = [] {
    qv::StartEngine();
    return true;
  }();
  (void)started;
  const int32_t rows = qv::THtDocumentConverter::ConverterCount();
  if (rows <= 0) std::abort();
  std::string ext = rtl::UTF16ToUTF8(qv::THtDocumentConverter::Converters(data[0] % rows)->FileType);
  for (char& c : ext) c = char(data[0] >= 128 ? std::toupper(uint8_t(c)) : std::tolower(uint8_t(c)));
  const std::string path = TempFolder() + "/input." + ext;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
  std::fclose(f);
  const qv::String name = rtl::UTF8ToUTF16(path);
  for (int text = 0; text < 2; ++text) {
    try {
      if (text)
        qv::ConvertFileToText(name);
      else
        qv::ConvertFile(name);
    } catch (const qv::EOpenDocumentError& e) {
      // One line naming the file.
      if (std::string(e.what()).find('\n') != std::string::npos) std::abort();
    }
  }
  return 0;
}
