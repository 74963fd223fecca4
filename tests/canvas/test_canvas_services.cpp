// The process-wide parts of the canvas: the font service, the font-list lock, and writing
// pages to a file.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

#include "canvas/recording_canvas.h"
#include "rtl/files.h"

namespace qv {
namespace {

using test::RecLog;
using test::TRecCanvas;

// Checks canvas state that outlives any one canvas object: the registered font service and the
// font list behind HasFont, then saving and default text calls on a recording canvas. The fake
// service passes font data through and marks decoded data with the family name's length, so a test
// can tell that its own object answered. The registry test expects to find no service and
// unregisters its own at the end, so the order of tests matters to it.
class TFakeFontService : public IHtFontService {
 public:
  TBytes CompleteFont(const TBytes& Data, THtBaseFont*) override { return Data; }
  TBytes DecodeWebFont(const TBytes& Data, const String& FamilyName) override {
    TBytes r = Data;
    r.push_back(uint8_t(FamilyName.size()));
    return r;
  }
};

TEST(CanvasServices, FontServiceIsRegisteredProcessWide) {
  EXPECT_FALSE(THtCanvas::FontService());
  IHtFontServiceRef S = MakeRef<TFakeFontService>();
  THtCanvas::RegisterFontService(S);
  EXPECT_EQ(THtCanvas::FontService().get(), S.get());
  EXPECT_EQ(THtCanvas::FontService()->DecodeWebFont({1}, u"ab"), (TBytes{1, 2}));
  THtCanvas::RegisterFontService(nullptr);  // releases the earlier one
  EXPECT_EQ(S->RefCount(), 1);
}

// A canvas class whose font enumeration fails once.
class TFailingFontsClass : public test::TRecCanvasClass {
 public:
  THtStringList* AllFonts() const override {
    // A list of its own keeps this class's names apart from those of the recording canvas's class.
    static THtStringList L(16, false);
    return &L;
  }
  void GetFonts(TStringList& List) const override {
    // The exchange reads and clears the flag in one step, so the first call throws before adding a
    // name and later calls succeed.
    if (Fail.exchange(false)) throw rtl::Exception("no font list");
    List.Add(u"Fira Sans");
  }
  mutable std::atomic<bool> Fail{true};
};

TEST(CanvasServices, HasFontLeavesTheLockWhenTheFontListFails) {
  TFailingFontsClass C;
  EXPECT_THROW(C.HasFont(u"Fira Sans"), rtl::Exception);
  // Only "Fira Sans" is listed, so a name with a style word after it must match too.
  EXPECT_TRUE(C.HasFont(u"Fira Sans Bold"));  // a second call is not blocked and fills the list
}

TEST(CanvasServices, HasFontFromManyThreads) {
  const THtCanvasClass* C = TRecCanvas::ClassRef();
  std::atomic<int> Found{0};
  std::vector<std::thread> T;
  for (int i = 0; i < 8; ++i)
    T.emplace_back([&] {
      for (int k = 0; k < 100; ++k) Found += C->HasFont(u"Times New Roman Bold") ? 1 : 0;
    });
  for (auto& t : T) t.join();
  // Eight threads with 100 lookups each reach 800 only if every lookup succeeds.
  EXPECT_EQ(Found, 800);
  EXPECT_EQ(C->AllFonts()->Count(), 4);
}

TEST(CanvasServices, SavetoPDFCreatesTheFile) {
  TRecCanvas C;
  std::string Dir = testing::TempDir();
  String Name = rtl::UTF8ToUTF16(Dir + "canvas_services_" + std::to_string(getpid()) + ".pdf");
  C.SavetoPDF(Name);  // the base writes nothing into it
  EXPECT_TRUE(rtl::FileExists(Name));
  std::remove(rtl::UTF16ToUTF8(Name).c_str());
  EXPECT_THROW(C.SavetoPDF(u"/nonexistent-dir/x.pdf"), rtl::EFCreateError);
}

TEST(CanvasServices, DefaultTextOperations) {
  TRecCanvas C;
  C.BeginScene(test::RecScene(100, 100));
  RecLog().clear();
  THtTextStyle TS = THtTextStyle::Default();
  EXPECT_EQ(TS.Opacity, 1);
  // The last two arguments are a one-based start and a length: 2 and 3 cut "bcd" out of "abcdef".
  C.DrawStringEx(u"abcdef", TRectF(0, 0, 10, 10), nullptr, TS, {1, 2}, nullptr, nullptr, 2, 3);
  EXPECT_EQ(RecLog(), std::vector<std::string>{"DrawString bcd 0,0,10,10 00000000"});
  EXPECT_EQ(C.CreateTextObject(u"x", nullptr, TS, TRectF(), 1, 1), nullptr);
  EXPECT_EQ(C.MeasureString(u"abcd", nullptr, TS, 2, 1, 4), 64);  // the recording canvas's metrics
}

}  // namespace
}  // namespace qv
