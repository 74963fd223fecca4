/*
 * Turns small in-memory TIFFs into HTML through THtTiffImage and checks the markup, the page
 * images and the limits on how many pages are kept. The fixture registers an image converter
 * around each test, and its Load helper sets the options before handing over the bytes. Results
 * are read back by decoding the PNGs, from the data URIs or from FPages, so sizes and colours are
 * compared rather than encoded bytes. The last tests feed truncated data straight to the converter
 * and run a corpus directory when one is present.
 */
#include "office/tiff_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fmx/image_limits.h"
#include "foundation/checksums.h"
#include "office/image_converter.h"
#include "office/tiff_pages.h"
#include "picture_support.h"

namespace qv {
namespace {

using qvtest::MakeTiff;
using qvtest::ReadPNG;

class TiffImage : public ::testing::Test {
 protected:
  void SetUp() override { THtDocumentConverter::RegisterImageConverter(MakeRef<THtImageConverter>()); }
  void TearDown() override { THtDocumentConverter::UnRegisterImageConverter(); }

  // Three pages of 2, 3 and 4 pixels: red, green, blue.
  const TBytes Three = MakeTiff({2, 3, 4}, {0xFF0000, 0x00FF00, 0x0000FF});
  // Compared character for character with the generated style block, including the space at the
  // end.
  const String CSS = u"body {text-align: center;} .tiffimage {max-width: 95%; max-height: 95%; display: inline-block} ";

  std::unique_ptr<THtTiffImage> Load(const TBytes& B, bool Embed = true, bool TextOnly = false) {
    auto d = std::make_unique<THtTiffImage>();
    d->FEmbedImages = Embed;
    if (TextOnly) d->SetTextOnly(true);
    d->LoadFromBytes(B);
    return d;
  }
};

TEST_F(TiffImage, EmbeddedPagesInOrderEachFollowedByALineFeed) {
  const String html = Load(Three)->GetHTML();
  const String head = u"<style>" + CSS + u"</style>";
  // rfind from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(html.rfind(head, 0), 0u);
  const String prefix = u"<img class=\"tiffimage\" src=\"data:image/png;base64,";
  size_t at = head.size();
  // ReadPNG pixels carry alpha in the top byte, so the 0xFF0000 given to MakeTiff reads back as
  // 0xFFFF0000 when opaque.
  const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(html.compare(at, prefix.size(), prefix), 0) << page;
    at += prefix.size();
    const size_t end = html.find(u"\"/>\n", at);
    ASSERT_NE(end, String::npos);
    const auto pic = ReadPNG(DecodeBase64(StringView(html).substr(at, end - at)));
    EXPECT_EQ(pic.Width, page + 2);
    EXPECT_EQ(pic.Pixel(0, 0), colours[page]);
    // Skips the four characters of the closing quote, slash, bracket and line feed, landing on the
    // next page's tag.
    at = end + 4;
  }
  EXPECT_EQ(at, html.size());
}

TEST_F(TiffImage, SourcesAreNumbersAndGetImageHandsOutThePages) {
  auto d = Load(Three, false);
  EXPECT_EQ(d->AsHTML(),
            u"<img class=\"tiffimage\" src=\"0\"/>\n<img class=\"tiffimage\" src=\"1\"/>\n"
            u"<img class=\"tiffimage\" src=\"2\"/>\n");
  // Names count from zero: "1" is the second page, 3 pixels wide.
  EXPECT_EQ(ReadPNG(d->GetImage(u"1")).Width, 3);
  EXPECT_TRUE(d->GetImage(u"3").empty());
  EXPECT_TRUE(d->GetImage(u"-1").empty());
  EXPECT_TRUE(d->GetImage(u"x").empty());
}

TEST_F(TiffImage, TextOnlyGivesTheStyleBlockAlone) {
  EXPECT_EQ(Load(Three, true, true)->GetHTML(), u"<style>" + CSS + u"</style>");
}

TEST_F(TiffImage, PartsNamesTheClass) {
  auto d = Load(Three);
  try {
    d->Parts(0);
    FAIL() << "no exception";
  } catch (const EHtOfficeException& e) {
    // Wrapped in std::string so that the text is compared, not two pointers.
    EXPECT_EQ(std::string(e.what()), "THtTiffImage do not support parts");
  }
}

TEST_F(TiffImage, APageBeyondTheBudgetEndsTheListKeepingEarlierPages) {
  const TBytes b = MakeTiff({2, 50, 3}, {0xFF0000, 0x00FF00, 0x0000FF});
  const int64_t budget = fmx::ImagePixelBudget();
  // With a budget of 10 the 2-pixel page fits and the 50-pixel one does not. The 3-pixel page
  // would fit, yet it is dropped too, leaving one. The budget is process-wide, so it is put back
  // before the check.
  fmx::SetImagePixelBudget(10);
  auto d = Load(b, false);
  fmx::SetImagePixelBudget(budget);
  EXPECT_EQ(d->FPages.size(), 1u);
}

TEST_F(TiffImage, TheFrameCapLimitsThePages) {
  const int32_t limit = fmx::ImageFrameLimit();
  fmx::SetImageFrameLimit(2);
  auto d = Load(Three, false);
  fmx::SetImageFrameLimit(limit);
  EXPECT_EQ(d->FPages.size(), 2u);
}

TEST_F(TiffImage, DamagedFilesGiveWhatCouldBeRead) {
  THtImageConverter conv;
  // Every cut of the file: no crash, and never more pages than the file has.
  for (size_t n = 0; n < Three.size(); n += 7) {
    TBytes cut(Three.begin(), Three.begin() + long(n));
    rtl::TBytesStream s(cut);
    std::vector<TBytes> pages;
    conv.DecodeTiff(s, pages);
    EXPECT_LE(pages.size(), 3u);
  }
  // The uncut file must give all three pages; otherwise a decoder that returned nothing would
  // satisfy the loop above.
  rtl::TBytesStream s(Three);
  std::vector<TBytes> pages;
  EXPECT_TRUE(conv.DecodeTiff(s, pages));
  EXPECT_EQ(pages.size(), 3u);
}

TEST_F(TiffImage, EveryCorpusFileConverts) {
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "tiff";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not present";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const TBytes b = rtl::ReadAllBytes(rtl::UTF8ToUTF16(e.path().string()));
    auto d = Load(b, false);
    // The page count is libtiff's count of directories, for files whose pages its RGBA reader
    // takes (floating-point samples it does not).
    TIFF* t = TIFFOpen(e.path().c_str(), "r");
    ASSERT_TRUE(t) << e.path();
    char msg[1024];
    if (TIFFRGBAImageOK(t, msg)) {
      EXPECT_EQ(d->FPages.size(), size_t(TIFFNumberOfDirectories(t))) << e.path();
    }
    TIFFClose(t);
    for (const TBytes& p : d->FPages) EXPECT_GT(ReadPNG(p).Width, 0) << e.path();
    ++files;
  }
  // A corpus directory that exists but is empty fails here instead of passing unnoticed.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qv
