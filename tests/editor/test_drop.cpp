// Drops from other programs: what a drop's bytes name and say, what a read-only and an editable
// editor offer and do, the drop mark's life, and which dropped files are read.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor_test_support.h"
#include "fmx/bitmap.h"
#include "fmx/canvas.h"
#include "fmx/windows/drag_drop.h"

using namespace qv;
using namespace qv::test;

// Checks drops at two levels. The plain tests hand raw bytes to the fmx decoders for file lists
// and text, while the DropTest cases call DragOver, DragDrop and DragEnd on a loaded editor,
// without a real drag from the desktop. Their dropped files exist on disk in a directory that
// lasts for one test. A hook collects the byte counts of the pictures read, so a test tells from
// the sizes which files were opened. The function here keeps LeakSanitizer from failing the run
// over leaks in fontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class DropTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The process id keeps test programs running side by side from sharing a directory, which the
    // first to finish would remove from under the other.
    Dir = testing::TempDir() + "qv_drop_" + std::to_string(getpid());
    std::system(("mkdir -p " + Dir).c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + Dir).c_str());
    EditorTest::TearDown();
  }
  // The bytes are plain x characters, so nothing but the name can mark a file as a picture. The
  // temporary stream closes at the end of its statement, so the file is complete before its path
  // is returned.
  String File(const std::string& Name, size_t Bytes) {
    std::ofstream(Dir + "/" + Name, std::ios::binary) << std::string(Bytes, 'x');
    return rtl::UTF8ToUTF16(Dir + "/" + Name);
  }
  // The window's paint of the control.
  void Paint() {
    fmx::TBitmap view(800, 600);
    fmx::TCanvas C(view.Surface());
    C.BeginScene();
    E->Painting(C, rtl::TRectF(0, 0, 800, 600));
    C.EndScene();
  }
  // The sizes of the pictures a drop read, in order.
  std::vector<size_t> Reads;
  void CountReads() {
    // Sizes stand for files here, so a test must give each picture a length of its own.
    E->OnPrepareClipboardImage = [this](THtmlEditor*, TBytes& B) { Reads.push_back(B.size()); };
  }
  std::string Dir;
};

}  // namespace

// The host must be empty or localhost. Escapes are decoded as UTF-8, so %C3%A4 becomes the one
// character U+00E4, and a name with an escaped zero is dropped whole instead of being cut at the
// zero.
TEST(DropData, UriListsNameOnlyFilesOfThisMachine) {
  const struct {
    std::string Bytes;
    std::vector<String> Names;
  } cases[] = {
      {"file:///tmp/a.png\r\nfile:///tmp/b%20c.jpg\r\n", {u"/tmp/a.png", u"/tmp/b c.jpg"}},
      {"# a comment\nhttp://example.com/x.png\nftp://host/y.gif\nfile:///x.gif", {u"/x.gif"}},
      {"file://otherhost/share/x.png\nfile://localhost/tmp/x.png", {u"/tmp/x.png"}},
      {"javascript:alert(1)\n\n  \nfile:///%C3%A4.png\n", {u"/\u00E4.png"}},
      {"/tmp/not-a-uri.png\nfile:///a%00b.png", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fmx::FileNamesFromUriList(c.Bytes), c.Names) << c.Bytes;
  // A list longer than a drop takes is cut.
  std::string many;
  for (size_t i = 0; i < fmx::MaxDroppedFiles + 5; ++i) many += "file:///f" + std::to_string(i) + "\n";
  EXPECT_EQ(fmx::FileNamesFromUriList(many).size(), fmx::MaxDroppedFiles);
}

// Lengths are passed where a literal holds zero bytes, which would otherwise end the string early.
// The six bytes of the fourth case carry no byte order mark, yet are read as little-endian UTF-16,
// giving "<p" once the closing zero is taken off.
TEST(DropData, DroppedTextIsUtf8OrUtf16ByItsBytes) {
  const struct {
    std::string Bytes;
    String Text;
  } cases[] = {
      {"<b>\xC3\xA4</b>", u"<b>\u00E4</b>"},
      {"\xEF\xBB\xBFplain", u"plain"},
      {std::string("\xFF\xFE<\0b\0>\0", 8), u"<b>"},
      {std::string("<\0p\0\0\0", 6), u"<p"},
      {std::string("\xFE\xFF\0a\0\xE4", 6), u"a\u00E4"},
      {std::string("text\0", 5), u"text"},
      {"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmx::DroppedText(c.Bytes), c.Text) << c.Bytes;
}

TEST_F(DropTest, AReadOnlyEditorOffersNoDropAndADropChangesNothing) {
  Load("<p>some text here</p>", true);
  // Embedding is switched on so that an empty Reads can be put down to the read-only state and not
  // to the option.
  E->SetOptions(THtEditorOptions{eoEmbedDroppedImages});
  CountReads();
  // Starts as a copy, so doNone afterwards must have been written by DragOver.
  fmx::TDragOperation op = fmx::doCopy;
  E->DragOver(fmx::TDragObject(), rtl::TPointF(30, 10), op);
  EXPECT_EQ(op, fmx::doNone);
  EXPECT_EQ(E->LastDragCursorPos().Left, -1);
  const String before = Html();
  TElement* caret = E->Current();
  fmx::TDragObject files;
  files.Files = {File("a.png", 10)};
  fmx::TDragObject html;
  html.Data = u"<p>dropped</p>";
  html.DataIsHTML = true;
  for (const fmx::TDragObject* d : {&files, &html}) E->DragDrop(*d, rtl::TPointF(60, 10));
  EXPECT_TRUE(Reads.empty());
  EXPECT_EQ(Html(), before);
  EXPECT_EQ(E->Current(), caret);
}

TEST_F(DropTest, AnEditableEditorOffersCopyAndMarksThePointUntilTheNextPaint) {
  Load("<p>some text here</p>");
  TTextElement* t = Text(u"some");
  const rtl::TPointF p = PointOf(t, 6);
  fmx::TDragOperation op = fmx::doNone;
  E->DragOver(fmx::TDragObject(), p, op);
  EXPECT_EQ(op, fmx::doCopy);
  // CaretRectAt takes document coordinates, whereas DragOver was given the point in the viewport,
  // hence the conversion before comparing.
  const rtl::TPointF d = E->Doc()->ViewporttoDocument(p);
  const rtl::TRect mark = E->CaretRectAt(d.X, d.Y);
  EXPECT_GE(mark.Left, 0);
  EXPECT_EQ(E->LastDragCursorPos().Left, mark.Left);
  EXPECT_EQ(E->LastDragCursorPos().Top, mark.Top);
  Paint();
  EXPECT_EQ(E->LastDragCursorPos().Left, -1);
  // The paint took the mark away, so it is set again to give DragEnd something to clear.
  E->DragOver(fmx::TDragObject(), p, op);
  E->DragEnd();
  const rtl::TRect gone = E->LastDragCursorPos();
  EXPECT_EQ(gone, rtl::TRect(-1, -1, -1, -1));
}

TEST_F(DropTest, DroppedTextPlacesTheCaretAtThePointAndAHostTakesDropsItsOwnWay) {
  Load("<p>first words here</p>");
  TTextElement* t = Text(u"words");
  const rtl::TPointF p = PointOf(t, 8);
  fmx::TDragObject text;
  text.Data = u"<b>not markup</b>";
  int32_t taken = 0;
  E->OnDragDrop = [&](THtmlEditor*, const fmx::TDragObject& D, const rtl::TPointF&) {
    ++taken;
    EXPECT_EQ(D.Data, text.Data);
  };
  E->DragDrop(text, p);
  EXPECT_EQ(taken, 1);
  // With a handler set the editor leaves the drop to it: the caret has not moved to the drop
  // point.
  EXPECT_NE(E->Caret.CurrentChar, 8);
  E->OnDragDrop = nullptr;
  E->DragDrop(text, p);
  // The dropped text goes in as text where the point is, the caret after it.
  EXPECT_EQ(rtl::Trim(E->Doc()->BodyElement->TextContent()), u"first w<b>not markup</b>ords here");
  EXPECT_EQ(E->Doc()->BodyElement->FindNode(u"b"), nullptr);
  ASSERT_NE(E->Current(), nullptr);
  // The dropped text is 17 characters long. This takes the 17 characters before the caret: with
  // the caret at 25, it cuts the content to 24 and skips the first 7, "first w". The max keeps the
  // start from going below zero.
  EXPECT_EQ(E->Current()->Content().substr(0, size_t(E->Caret.CurrentChar - 1)).substr(size_t(std::max(0, E->Caret.CurrentChar - 1 - 17))),
            u"<b>not markup</b>");
}

TEST_F(DropTest, OfDroppedFilesOnlyPicturesAreRead) {
  Load("<p>text</p>");
  E->SetOptions(THtEditorOptions{eoEmbedDroppedImages});
  CountReads();
  fmx::TDragObject d;
  // The ending is compared without regard to case, so a.PNG counts. The missing file has a
  // picture's ending but cannot be opened, and is passed over without ending the drop.
  d.Files = {File("a.PNG", 11), File("b.tif", 12), File("c.txt", 13), File("d.jpg", 14), rtl::UTF8ToUTF16(Dir) + u"/missing.gif"};
  for (int i = 0; i < 10000; ++i) d.Files.push_back(rtl::UTF8ToUTF16("/no/such/file" + std::to_string(i) + ".txt"));
  E->DragDrop(d, rtl::TPointF(20, 10));
  EXPECT_EQ(Reads, (std::vector<size_t>{11, 14}));
  // A host that takes the first picture itself ends the drop there.
  Reads.clear();
  int32_t offered = 0;
  // Returns true for the first picture offered. The size 11 still arrives in Reads, so the other
  // hook runs for that picture too.
  E->OnPrepareClipboardImageEx = [&](THtmlEditor*, TBytes&) { return ++offered == 1; };
  E->DragDrop(d, rtl::TPointF(20, 10));
  EXPECT_EQ(Reads, (std::vector<size_t>{11}));
  EXPECT_EQ(offered, 1);
  // Not embedded, nothing is read.
  Reads.clear();
  E->SetOptions(THtEditorOptions());
  E->DragDrop(d, rtl::TPointF(20, 10));
  EXPECT_TRUE(Reads.empty());
}
