// A chapter of the corpus's alice.epub painted with its pictures: once unpacked into a folder
// (the document's folder is the base), once served from the package by an OnGetImage handler
// that looks names up inside it (".." steps that stay inside the package are fine).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "../canvas/recording_canvas.h"
#include "canvas/canvas_fmx.h"
#include "canvas/screen_canvas.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "layout/replaced_elements.h"
#include "layout/resource_loader.h"
#include "rtl/codepage.h"
#include "rtl/files.h"
#include "rtl/strings.h"

// fontconfig keeps its caches to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using namespace qv;
using namespace qv::test;

namespace {

const THtCanvasClass* const ScreenClass = THtCanvasFMX::ClassRef();

struct TUnpacked {
  std::string Path;
  bool Ok = false;
  explicit TUnpacked(const std::string& Epub) {
    char t[] = "/tmp/qv_epub_XXXXXX";
    Path = mkdtemp(t);
    Ok = std::system(("unzip -q -o '" + Epub + "' -d '" + Path + "' 2>/dev/null").c_str()) == 0;
  }
  ~TUnpacked() { (void)std::system(("rm -rf '" + Path + "'").c_str()); }
};

// The pictures a painted document drew, and how many of its img elements have a decoded one.
int32_t Painted(THtDocument& Doc, int32_t& Decoded) {
  Doc.CalcSize(800, 600);
  RecLog().clear();
  TRecCanvas C;
  PaintDocument(Doc, C, TPaintOptions());
  int32_t drawn = int32_t(RecLines("DrawImage").size());
  RecLog().clear();
  Decoded = 0;
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (auto* i = dynamic_cast<TImageElement*>(n); i && i->HI && i->HI->Prepare() && i->HI->Format == hifJPEG)
      ++Decoded;
  return drawn;
}

TEST(PackagePictures, AliceChapterFromAFolderAndFromThePackage) {
  const char* corpus = std::getenv("QV_CORPUS");
  std::string epub = std::string(corpus ? corpus : "") + "/epub/alice.epub";
  if (!corpus || !rtl::FileExists(rtl::UTF8ToUTF16(epub))) GTEST_SKIP() << "QV_CORPUS epub folder not available";
  TUnpacked dir(epub);
  ASSERT_TRUE(dir.Ok);
  const String chapter = rtl::UTF8ToUTF16(dir.Path + "/OPS/chapter_001.xhtml");
  {
    THtDocument doc;
    doc.LoadfromFile(chapter);
    int32_t decoded = 0;
    EXPECT_EQ(Painted(doc, decoded), 4);
    EXPECT_EQ(decoded, 4);
  }
  // From the package: the handler gets the address as written and finds the entry by name.
  std::map<String, TBytes> entries;
  for (const char* name : {"OPS/images/i001_th.jpg", "OPS/images/i002_th.jpg", "OPS/images/i003_th.jpg",
                           "OPS/images/i004_th.jpg", "OPS/css/stylesheet.css"})
    entries[rtl::UTF8ToUTF16(name)] = rtl::ReadAllBytes(rtl::UTF8ToUTF16(dir.Path + "/" + name));
  TBytes raw = rtl::ReadAllBytes(chapter);
  String text = rtl::DecodeText(raw.data(), raw.size());
  // The chapter's pictures, addressed from a folder beside theirs.
  for (size_t p; (p = text.find(u"\"images/")) != String::npos;) text.replace(p, 8, u"\"../OPS/images/");
  THtDocument doc;
  doc.PackageBase = true;
  std::vector<String> refused;
  doc.OnGetImage = [&](THtDocument*, const String& Url, TElement*) {
    String name;
    if (!ResolveInPackage(u"OPS/chapter_001.xhtml", Url, name)) {
      refused.push_back(Url);
      return TBytes();
    }
    auto it = entries.find(name);
    return it == entries.end() ? TBytes() : it->second;
  };
  doc.Parse(text + u"<img src='../../../etc/passwd'>");
  int32_t decoded = 0;
  EXPECT_EQ(Painted(doc, decoded), 4);
  EXPECT_EQ(decoded, 4);
  EXPECT_EQ(refused, std::vector<String>{u"../../../etc/passwd"});
}

}  // namespace
