// Every workbook of the corpus converts through the front door or fails with its one message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "formats/engine.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace qv {
namespace {

std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// QV_CORPUS names the corpus root, so the xls directory is appended to it. Without the variable
// the path starts at QV_SOURCE_DIR and goes one level above it.
std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "xls";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "xls";
}

TEST(XLSCorpus, EveryWorkbookConvertsOrFailsWithItsMessage) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  const std::map<std::string, std::string> failures = {{"too_small.xls", "Excel file is corrupted"},
                                                       {"xor-encryption-abc.xls", "Unsupported XOR encryption"},
                                                       {"password.xls", "File is encrypted"}};
  // A text each file shows in one of its cells.
  const std::map<std::string, std::string> words = {{"SampleSS.xls", "This one is red"},
                                                    {"sst_continue.xls", "</td>"}};
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    // The comparison is case-sensitive, and files skipped here do not count towards files.
    if (f.path().extension() != ".xls") continue;
    const std::string name = f.path().filename().string();
    const String file = rtl::UTF8ToUTF16(f.path().string());
    ++files;
    // A listed file must throw an rtl::Exception. If it converts instead, the failure is recorded
    // and the loop goes on; the continue keeps listed files away from the HTML checks.
    if (auto fail = failures.find(name); fail != failures.end()) {
      try {
        ConvertFile(file, TConvertOptions());
        ADD_FAILURE() << name << " converted";
      } catch (const rtl::Exception& e) {
        // The front door names the file before the reader's message.
        EXPECT_EQ(U8(e.Message()), f.path().string() + ": " + fail->second) << name;
      }
      continue;
    }
    // Nothing catches here, so an exception from an unlisted file ends the test and the workbooks
    // after it are not tried.
    const std::string html = U8(ConvertFile(file, TConvertOptions()));
    EXPECT_NE(html.find("<table class=\"sheettable\""), std::string::npos) << name;
    if (auto w = words.find(name); w != words.end()) {
      EXPECT_NE(html.find(w->second), std::string::npos) << name;
    }
  }
  // Without this a directory holding no .xls file would pass, since the loop would have checked
  // nothing.
  EXPECT_GT(files, 0);
}

TEST(XLSCorpus, EncryptedWorkbookWithItsPasswordThroughTheFrontDoor) {
  const std::filesystem::path file = CorpusDir() / "password.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  TConvertOptions options;
  int asked = 0;
  // Answers the request by writing P and returning true. The counter is captured by reference, so
  // it has to outlive the conversion.
  options.OnPassword = [&asked](TObject*, String& P) {
    ++asked;
    P = u"password";
    return true;
  };
  const std::string html = U8(ConvertFile(rtl::UTF8ToUTF16(file.string()), options));
  EXPECT_EQ(asked, 1);
  EXPECT_NE(html.find("A ZIP bomb is a variant of mail-bombing."), std::string::npos);
  // A rule for XF 0 shows that the style records were read too, not just the cell text.
  EXPECT_NE(html.find(".sheettable .x0{"), std::string::npos);
}

}  // namespace
}  // namespace qv
