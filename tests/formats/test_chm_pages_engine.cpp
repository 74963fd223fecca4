// The converter of ".chm" and ".chml" files through the front door: registered under both
// types with one document class, a help file opened at its start page (or failing with one
// line), and every corpus help file converted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chm_fixture.h"
#include "formats/engine.h"
#include "formats/help/chm_container.h"
#include "rtl/stream.h"

using namespace qv;
using chmfix::B;
using chmfix::Bytes;
using chmfix::TChmBuilder;

namespace {

std::string U8(const String& s) { return rtl::UTF16ToUTF8(s); }

// #SYSTEM: a version, then records of a code, a length and the data.
Bytes System(const std::string& DefaultTopic) {
  Bytes d = {3, 0, 0, 0};
  if (!DefaultTopic.empty()) {
    chmfix::Put16(d, d.size(), 2);
    chmfix::Put16(d, d.size(), uint32_t(DefaultTopic.size() + 1));
    d.insert(d.end(), DefaultTopic.begin(), DefaultTopic.end());
    d.push_back(0);
  }
  return d;
}

std::string WriteTemp(const Bytes& b, const std::string& name) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return path;
}

TEST(CHMConverter, TheConverterOpensTheHelpFileAtItsStartPage) {
  StartEngine();
  IHtDocumentConverterRef chm = THtDocumentConverter::GetConverter(u"chm");
  IHtDocumentConverterRef chml = THtDocumentConverter::GetConverter(u".CHML");
  ASSERT_TRUE(chm && chml);
  EXPECT_EQ(chm->DocumentClass(), chml->DocumentClass());
  for (int32_t i = 0; i < THtDocumentConverter::ConverterCount(); ++i) {
    const THtDocumentConverterRec* r = THtDocumentConverter::Converters(i);
    if (r->FileType == u"CHM" || r->FileType == u"CHML") {
      EXPECT_EQ(r->Name, u"CHM");
    }
  }

  TChmBuilder b;
  b.Plain = {{"/#SYSTEM", System("start.htm")}};
  b.Compressed = {{"/start.htm", B("<p>Welcome <a href=\"more.htm\">more</a></p><script>x()</script>")}};
  const String path = rtl::UTF8ToUTF16(WriteTemp(b.Build(), "help.chm"));
  const std::string html = U8(ConvertFile(path));
  EXPECT_NE(html.find("Welcome"), std::string::npos) << html;
  // The front door hands the file's name on with its bytes, so the links name the help file.
  EXPECT_NE(html.find("doc?name=" + U8(path) + "\\more.chm\""), std::string::npos) << html;
  EXPECT_EQ(html.find("x()"), std::string::npos) << html;
  EXPECT_EQ(U8(ConvertFileToText(path)).find("Welcome more"), 0u);
  // Through the converter's own file reading the links name the help file.
  EXPECT_NE(U8(chm->FiletoHTML(path, nullptr)).find("doc?name=" + U8(path) + "\\more.chm"), std::string::npos);

  // A start page that cannot be read, and a help file without pages, fail with one line.
  TChmBuilder damaged;
  damaged.Plain = {{"/#SYSTEM", System("start.htm")}};
  damaged.Compressed = {{"/start.htm", B(std::string(3000, 'a'))}};
  Bytes broken = damaged.Build();
  // Section 0 ends the file: every byte of the compressed section's content is spoilt.
  for (const auto& e : damaged.Entries) {
    if (e.Name != "::DataSpace/Storage/MSCompressed/Content") continue;
    for (size_t k = 0; k < e.Length; ++k) broken[broken.size() - damaged.Section0.size() + e.Offset + k] = 0xFF;
  }
  TChmBuilder empty;
  empty.Plain = {{"/#SYSTEM", System("")}};
  for (const auto& [file, message] : {std::pair{WriteTemp(broken, "broken.chm"), "start.htm cannot be read"},
                                      std::pair{WriteTemp(empty.Build(), "empty.chm"), "no topic to show"}}) {
    try {
      ConvertFile(rtl::UTF8ToUTF16(file));
      ADD_FAILURE() << file;
    } catch (const EOpenDocumentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(message), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

std::filesystem::path CorpusFolder() {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path p = env ? std::filesystem::path(env) : std::filesystem::path(QV_SOURCE_DIR) / "../shared/corpus";
  return p / "chm";
}

// Every corpus help file converts to words without scripts, or fails with its one line.
TEST(CHMConverter, CorpusFilesConvert) {
  const std::filesystem::path dir = CorpusFolder();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found: " << dir;
  StartEngine();
  int32_t converted = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".chm") continue;
    SCOPED_TRACE(f.path().string());
    const String path = rtl::UTF8ToUTF16(f.path().string());
    try {
      const String text = ConvertFileToText(path);
      const String html = ConvertFile(path);
      EXPECT_FALSE(rtl::Trim(text).empty());
      EXPECT_EQ(html.find(u"<script"), String::npos);
      ++converted;
    } catch (const EOpenDocumentError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.find('\n'), std::string::npos);
      EXPECT_EQ(what.find(f.path().string()), 0u) << what;
    }
  }
  EXPECT_GE(converted, 5);
}

}  // namespace
