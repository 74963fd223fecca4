// Hit tests on a document that was laid out but never painted answer as they do once it has been
// painted: the real pages of the corpus, and small pages of the element kinds that paint their
// own content.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/meta_canvas.h"
#include "canvas/screen_canvas.h"
#include "elements/element_kinds.h"
#include "layout/document.h"
#include "layout/element_paint.h"
#include "markup/node_list.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// The answers of one document at one point, with elements named by their place in document
// order (generated boxes by their tag), so two documents read from the same text compare.
class TAnswers {
 public:
  explicit TAnswers(THtDocument& ADoc) : Doc(ADoc) {
    int32_t n = 0;
    for (TElement* e = &Doc; e; e = e->NextElement()) Order[e] = n++;
  }
  std::string At(float X, float Y) {
    std::string r;
    TRef<IHtNodeList> list = Doc.ElementsFromPoint(X, Y);
    for (int32_t i = 0; i < list->GetCount(); ++i) r += Name(AsElement(list->GetNode(i))) + " ";
    THtLineBlock* run = nullptr;
    Doc.GetLineBlockAt(X, Y, String(), String(), run);
    r += "| run " + (run ? Name(run->E) : std::string("none"));
    if (TElement* body = Doc.BodyElement) r += body->HitTest(X, Y, false, false) ? " | body hit" : " | body missed";
    return r;
  }
  // Whether anything but the document answered at the point.
  static bool Hit(const std::string& A) { return A.find("| run none") == std::string::npos; }

 private:
  THtDocument& Doc;
  std::unordered_map<const TElement*, int32_t> Order;
  std::string Name(TElement* E) {
    if (!E) return "null";
    auto it = Order.find(E);
    return it != Order.end() ? std::to_string(it->second) : rtl::UTF16ToUTF8(E->FTag);
  }
};

std::unique_ptr<THtDocument> Laid(const std::function<void(THtDocument&)>& Load, bool Painted) {
  auto doc = std::make_unique<THtDocument>();
  Load(*doc);
  doc->CalcSize(800, 600);
  if (Painted) {
    THtMetaCanvas C;
    PaintDocument(*doc, C, TPaintOptions());
  }
  return doc;
}

// Compares the two documents on a grid over the top Height px; returns the points where
// something answered.
int32_t CompareGrid(const std::function<void(THtDocument&)>& Load, float Height, float Step) {
  auto never = Laid(Load, false), painted = Laid(Load, true);
  TAnswers a(*never), b(*painted);
  int32_t hits = 0, differences = 0;
  for (float y = 1; y < Height; y += Step)
    for (float x = 1; x < 800; x += Step * 0.75f) {
      const std::string u = a.At(x, y), p = b.At(x, y);
      if (u != p && ++differences <= 5) ADD_FAILURE() << "at " << x << "," << y << ": never painted [" << u
                                                     << "], painted [" << p << "]";
      if (TAnswers::Hit(p)) ++hits;
    }
  EXPECT_EQ(differences, 0);
  return hits;
}

}  // namespace

TEST(UnpaintedHits, CorpusPagesAnswerAsPainted) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : "") / "html";
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  RegisterElementKinds();
  int32_t pages = 0, hits = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".html") continue;
    SCOPED_TRACE(f.path().filename().string());
    const String file = rtl::UTF8ToUTF16(f.path().string());
    hits += CompareGrid([&](THtDocument& D) { D.LoadfromFile(file); }, 1200, 97);
    ++pages;
  }
  EXPECT_GT(pages, 0);
  EXPECT_GT(hits, 0);  // the grids meet the pages' text
}

// Boxes whose content is painted by the element itself or not at all: svg content (shapes,
// groups, use, text), a transparent box, a hidden one, a flattened transform, an empty clipping
// box, positioned layers, a table.
TEST(UnpaintedHits, OwnContentAndSkippedBoxesAnswerAsPainted) {
  RegisterElementKinds();
  const std::vector<std::string> bodies = {
      "<svg width='300' height='200' viewBox='0 0 150 100'><g id='g'><rect id='r' x='10' y='10' width='50' "
      "height='40'/><circle cx='100' cy='50' r='30'/></g><defs><rect id='d' width='20' height='20'/></defs>"
      "<use href='#d' x='5' y='70'/><text x='70' y='95'>label text</text></svg>",
      "<div style='opacity:0'><p>under nothing</p></div><div style='visibility:hidden'><p>hidden "
      "text</p></div><div style='transform:scale(0)'><p>flat</p></div>"
      "<div style='overflow:hidden;height:0'><p>clipped away</p></div><p>plain words here</p>",
      "<div style='position:relative;height:300px'><div style='position:absolute;left:40px;top:30px;"
      "width:200px;height:100px;z-index:2'>over</div><div style='position:absolute;left:80px;top:60px;"
      "z-index:-1;opacity:0'>under</div><p>flow text of the box</p></div>",
      "<table border='1'><tr><td>one</td><td>two</td></tr><tr><td colspan='2'>three four</td></tr></table>"
      "<img width='100' height='50' alt='x'><input value='typed'>"};
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const String html = rtl::UTF8ToUTF16("<!doctype html><html><body style='margin:0;font-size:16px'>" + body +
                                         "</body></html>");
    EXPECT_GT(CompareGrid([&](THtDocument& D) { D.Parse(html); }, 400, 7), 0);
  }
}
