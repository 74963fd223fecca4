// Every workbook of the corpus converts through the front door, to HTML and to text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "formats/engine.h"
#include "rtl/strings.h"

namespace qv {
namespace {

// The results are compared as UTF-8, so that the file names, the words searched for and the
// failure messages share one encoding.
std::string U8(const String& S) { return rtl::UTF16ToUTF8(S); }

// QV_CORPUS names the directory above "xlsx", not the workbooks' own. Without it the path is taken
// from the source tree.
std::filesystem::path CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "xlsx";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "xlsx";
}

// The password is converted once and captured by value, so the handler stays valid after P is
// gone. It gives the same answer however often it is asked.
THtPasswordRequestEvent Password(const std::string& P) {
  const String p = rtl::UTF8ToUTF16(P);
  return [p](TObject*, String& Answer) {
    Answer = p;
    return true;
  };
}

TEST(XLSXCorpus, EveryWorkbookConverts) {
  const std::filesystem::path dir = CorpusDir();
  // A checkout without the corpus skips the test. A corpus directory holding no .xlsx file fails
  // it at the end instead, through the file count.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  const std::map<std::string, std::string> passwords = {{"protected_passtika.xlsx", "tika"},
                                                        {"encryptSHA512.xlsx", "password"}};
  // A word each file shows in one of its cells.
  const std::map<std::string, std::string> words = {{"SampleSS.xlsx", "This one is red"},
                                                    {"inlineStr_cdata.xlsx", "Hello CDATA"},
                                                    {"MergeCell.xlsx", "D12"},
                                                    {"richtext-namespaced.xlsx", "shared string"}};
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".xlsx") continue;
    const std::string name = f.path().filename().string();
    TConvertOptions o;
    if (auto p = passwords.find(name); p != passwords.end()) o.OnPassword = Password(p->second);
    const String file = rtl::UTF8ToUTF16(f.path().string());
    const std::string html = U8(ConvertFile(file, o));
    const std::string text = U8(ConvertFileToText(file, o));
    // This workbook still goes through both conversions, so an exception from either fails the
    // test; just its output is left unchecked.
    if (name != "BadWorkbook.xlsx") {
      EXPECT_NE(html.find("<table class=\"sheettable\""), std::string::npos) << name;
      EXPECT_FALSE(text.empty()) << name;
    }
    // The word must survive both the HTML and the text path, which catches a workbook that
    // converts to an empty table.
    if (auto w = words.find(name); w != words.end()) {
      EXPECT_NE(html.find(w->second), std::string::npos) << name;
      EXPECT_NE(text.find(w->second), std::string::npos) << name;
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
