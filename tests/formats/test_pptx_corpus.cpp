// Every presentation of the corpus converts through the registry: one slide box per slide of its
// slide list, in order, and the text of known slides.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/engine.h"
#include "pptx_fixture.h"

using namespace pptxfix;

namespace {

TEST(PPTXCorpus, EveryFileConverts) {
  const std::filesystem::path dir = CorpusFolder();
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  qv::StartEngine();
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".pptx") continue;
    SCOPED_TRACE(e.path().filename().string());
    ++files;
    const qv::String name = rtl::UTF8ToUTF16(e.path().string());
    qv::TPPTXDocument doc;
    doc.LoadFromFile(name);
    const std::string html = rtl::UTF16ToUTF8(doc.GetHTML());
    EXPECT_GT(doc.PartCount(), 0);
    EXPECT_EQ(Count(html, "class=\"slide part\""), size_t(doc.PartCount()));
    EXPECT_EQ(doc.TOC.size(), size_t(doc.PartCount()));
    // Through the front door too.
    EXPECT_EQ(rtl::UTF16ToUTF8(qv::ConvertFile(name)).size(), html.size());
  }
  EXPECT_GT(files, 0);
}

TEST(PPTXCorpus, SampleShowText) {
  const std::filesystem::path file = CorpusFolder() / "SampleShow.pptx";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  qv::TPPTXDocument doc;
  doc.LoadFromFile(rtl::UTF8ToUTF16(file.string()));
  ASSERT_EQ(doc.TOC.size(), 2u);
  EXPECT_EQ(doc.TOC[0].Caption, u"1. Title of the first slide");
  const std::string html = rtl::UTF16ToUTF8(doc.GetHTML());
  EXPECT_NE(html.find(">This bit is in italic green<"), std::string::npos);
}

}  // namespace
