// Real pages laid out first screen first: for every HTML and Markdown file of the corpus the
// 800 x 600 picture of a render that lays out only the first screen (FirstScreenOnly) is the
// picture of a render of the whole layout, byte for byte, and once completed the document's box
// tree and height are those of the whole layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/engine.h"
#include "layout/document.h"
#include "layout/layout_dump.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

namespace fs = std::filesystem;

fs::path CorpusRoot() {
  const char* env = std::getenv("QV_CORPUS");
  return env ? fs::path(env) : fs::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> r;
  for (const char* folder : {"html", "md"}) {
    std::error_code ec;
    const fs::path dir = CorpusRoot() / folder;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.is_regular_file()) r.push_back(e.path());
  }
  std::sort(r.begin(), r.end());
  return r;
}

std::vector<uint8_t> Bytes(THtBitmapFMX& B) {
  fmx::TBitmapData d;
  std::vector<uint8_t> out;
  if (!B.Bitmap->Map(fmx::TMapAccess::Read, d)) return out;
  for (int32_t y = 0; y < B.GetHeight(); ++y)
    out.insert(out.end(), d.GetScanline(y), d.GetScanline(y) + 4 * B.GetWidth());
  B.Bitmap->Unmap(d);
  return out;
}

TEST(FirstScreenCorpus, TheFirstScreenIsThatOfTheWholeLayout) {
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  StartEngine();
  int waited = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    const String name = rtl::UTF8ToUTF16(f.string());
    TRenderOptions opt;
    opt.Width = 800;
    opt.Height = 600;
    std::unique_ptr<THtDocument> whole = OpenDocument(name);
    const std::vector<uint8_t> want = Bytes(*RenderToBitmap(*whole, opt));
    opt.FirstScreenOnly = true;
    std::unique_ptr<THtDocument> first = OpenDocument(name);
    const std::vector<uint8_t> got = Bytes(*RenderToBitmap(*first, opt));
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    if (first->LayoutIncomplete()) {
      ++waited;
      EXPECT_LT(first->DocumentHeight, whole->DocumentHeight);
    }
    first->CompleteLayout();
    EXPECT_FALSE(first->LayoutIncomplete());
    EXPECT_EQ(first->DocumentHeight, whole->DocumentHeight);
    EXPECT_EQ(rtl::UTF16ToUTF8(LayoutBoxTree(*first)), rtl::UTF16ToUTF8(LayoutBoxTree(*whole)));
  }
  // The long pages of the corpus leave their rest waiting.
  EXPECT_GT(waited, 0);
  std::printf("%d of %zu documents laid out their first screen first\n", waited, files.size());
}

}  // namespace
