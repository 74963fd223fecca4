// The compound files of the corpus against libgsf's reader (the gsf tool of libgsf-bin): the same
// streams with the same sizes, and the same bytes for each.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "office/cdf_container.h"
#include "rtl/files.h"
#include "shell_command.h"

namespace qv {
namespace {

using qvtest::RunCommand;
using qvtest::ShellQuote;

bool HaveGsf() { return qvtest::CommandSucceeds("gsf --version"); }

// "f SIZE PATH" lines of gsf list, by path.
std::map<std::string, int64_t> GsfList(const std::string& File, bool& Ok) {
  std::map<std::string, int64_t> out;
  const std::string text = RunCommand("gsf list " + ShellQuote(File), Ok);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2 || line[0] != 'f') continue;
    // "f" then spaces, the size, one space, the path.
    size_t p = 1;
    while (p < line.size() && line[p] == ' ') ++p;
    size_t q = p;
    while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
    out[line.substr(q + 1)] = std::stoll(line.substr(p, q - p));
  }
  return out;
}

TEST(CDFFidelity, CorpusStreamsMatchLibgsf) {
  const char* env = std::getenv("QV_CORPUS");
  if (!env || !std::filesystem::is_directory(env)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  if (!HaveGsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  int files = 0, streams = 0;
  for (const char* folder : {"doc", "xls", "ppt", "msg", "docx", "xlsx", "xlsb"}) {
    const std::filesystem::path dir = std::filesystem::path(env) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
      const std::string path = f.path().string();
      const TBytes bytes = rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
      if (bytes.size() < 8 || std::memcmp(bytes.data(), "\xD0\xCF\x11\xE0", 4) != 0) continue;
      SCOPED_TRACE(f.path().filename().string());
      bool ok = false;
      const std::map<std::string, int64_t> theirs = GsfList(path, ok);
      // Files libgsf refuses (fuzzer-made ones) are held to opening cleanly only.
      rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
      TCDFContainer c(s);
      if (!ok) continue;
      std::map<std::string, int64_t> ours;
      std::map<std::string, int32_t> byName;
      for (const auto& p : c.StreamPaths()) {
        const std::string name = rtl::UTF16ToUTF8(p.Path);
        ours[name] = c.FEntries[size_t(p.Index)].StreamSize();
        byName[name] = p.Index;
      }
      // libgsf leaves out a stream whose chain holds less than its size; such files name theirs.
      static const std::map<std::string, std::string> kShortChains = {
          {"clusterfuzz-POIHWPFFuzzer-4947285593948160.doc", "\x01" "CompObj"}};
      auto shortChain = kShortChains.find(f.path().filename().string());
      if (shortChain != kShortChains.end()) {
        EXPECT_EQ(ours.erase(shortChain->second), 1u);
      }
      EXPECT_EQ(ours, theirs);
      for (const auto& [name, size] : theirs) {
        auto it = byName.find(name);
        if (it == byName.end()) continue;
        bool catOk = false;
        const std::string want = RunCommand("gsf cat " + ShellQuote(path) + " " + ShellQuote(name), catOk);
        if (!catOk) continue;
        const auto st = c.StreambyIndex(it->second);
        const std::string got(reinterpret_cast<const char*>(st->Memory()),
                              size_t(std::min<int64_t>(st->Size(), size)));
        EXPECT_TRUE(got == want) << name << ": " << got.size() << " bytes against " << want.size();
        ++streams;
      }
      ++files;
    }
  }
  EXPECT_GE(files, 40);
  std::printf("%d files, %d streams compared with libgsf\n", files, streams);
}

}  // namespace
}  // namespace qv
