// Every binary workbook of the corpus converts through the front door, to HTML and to text, or
// fails with one line.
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

std::filesystem::path CorpusDir() {
  // QV_CORPUS names the corpus root and the xlsb folder is added to it; without the variable the
  // path starts from the source tree.
  if (const char* c = std::getenv("QV_CORPUS")) return std::filesystem::path(c) / "xlsb";
  return std::filesystem::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus" / "xlsb";
}

TEST(XLSBCorpus, EveryWorkbookConverts) {
  const std::filesystem::path dir = CorpusDir();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  // A text each file shows in one of its cells.
  const std::map<std::string, std::string> words = {
      {"Simple.xlsb", "example spreadsheet"}, {"protected_passtika.xlsb", "You can't see me"}, {"testVarious.xlsb", "This is a string"}};
  int files = 0, converted = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".xlsb") continue;
    const std::string name = f.path().filename().string();
    TConvertOptions o;
    // Only the protected workbook gets a handler, which stores the password in Answer and returns
    // true.
    if (name == "protected_passtika.xlsb")
      o.OnPassword = [](TObject*, String& Answer) {
        Answer = u"tika";
        return true;
      };
    const String file = rtl::UTF8ToUTF16(f.path().string());
    ++files;
    std::string html, text;
    // Both conversions share the try, so a file counts as converted only when HTML and text both
    // succeed.
    try {
      html = U8(ConvertFile(file, o));
      text = U8(ConvertFileToText(file, o));
    } catch (const rtl::Exception& e) {
      const std::string message = e.what();
      EXPECT_FALSE(message.empty()) << name;
      EXPECT_EQ(message.find('\n'), std::string::npos) << name;
      // This one file may raise. An exception from another file fails here, but the loop still
      // goes on to the remaining ones.
      EXPECT_EQ(name, "issue_666_panic.xlsb") << message;
      continue;
    }
    ++converted;
    EXPECT_NE(html.find("<table class=\"sheettable\""), std::string::npos) << name;
    // Dates are shown through their number formats.
    if (name == "date.xlsb") {
      // 41286 is the day serial of 12 January 2013; finding it in the page would mean that the
      // number format was skipped.
      EXPECT_EQ(html.find("41286"), std::string::npos);
      EXPECT_NE(html.find("2013<"), std::string::npos);
    }
    if (auto w = words.find(name); w != words.end()) {
      EXPECT_NE(html.find(w->second), std::string::npos) << name;
      EXPECT_NE(text.find(w->second), std::string::npos) << name << ": " << text;
    }
  }
  EXPECT_GT(files, 0);
  // With 10 files at least 9 must convert. An empty folder would pass here (0 >= -1), which is why
  // the count is checked first.
  EXPECT_GE(converted, files - 1);
}

}  // namespace
}  // namespace qv
