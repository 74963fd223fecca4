// A document converted on another thread before the main form is made: the form's file is
// converted once, there, and its HTML or error handed over once; a file the form would not
// convert, or a process of one work thread, reads nothing ahead.
#include "viewer/read_ahead.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "formats/engine.h"
#include "rtl/exceptions.h"

namespace fs = std::filesystem;
using qv::String;

namespace {

// Answers with the name of the file it converted, or fails; counts its calls and keeps the
// thread of the last one.
class TNamingConverter : public qv::IHtDocumentConverter {
 public:
  explicit TNamingConverter(bool Fail) : FFail(Fail) {}
  String FiletoHTML(const String& FileName, const qv::THtPasswordRequestEvent&) override {
    ++Calls;
    Thread = std::this_thread::get_id();
    if (FFail) throw qv::EOpenDocumentError(u"damaged document");
    return u"<p>" + FileName + u"</p>";
  }
  String StreamtoHTML(rtl::TStream&, const qv::THtPasswordRequestEvent&) override { return String(); }
  String StreamtoText(rtl::TStream&, const qv::THtPasswordRequestEvent&, const qv::THtTextCallback&) override {
    return String();
  }
  qv::THtDocumentClass DocumentClass() override { return nullptr; }
  std::atomic<int> Calls{0};
  std::thread::id Thread;

 private:
  bool FFail;
};

class DocumentReadAhead : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    qv::StartEngine();
    Good = qv::MakeRef<TNamingConverter>(false);
    Bad = qv::MakeRef<TNamingConverter>(true);
    qv::THtDocumentConverter::RegisterConverter(u"QVRA", u"*.qvra", u"Ahead", Good);
    qv::THtDocumentConverter::RegisterConverter(u"QVRB", u"*.qvrb", u"Ahead, failing", Bad);
  }
  static void TearDownTestSuite() { Good = Bad = nullptr; }
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("qv_ahead_" + std::to_string(getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Good->Calls = Bad->Calls = 0;
    qv::SetWorkThreads(4);
  }
  void TearDown() override {
    qv::SetWorkThreads(0);
    fs::remove_all(Dir);
  }
  String File(const std::string& Name) {
    std::ofstream(Dir / Name, std::ios::binary) << "PK";
    return rtl::UTF8ToUTF16((Dir / Name).string());
  }
  static inline qv::TRef<TNamingConverter> Good, Bad;
  fs::path Dir;
};

TEST_F(DocumentReadAhead, TheHtmlIsConvertedOnAnotherThreadAndTakenOnce) {
  const String fn = File("brief.qvra");
  qv::TDocumentReadAhead ahead;
  ASSERT_TRUE(ahead.Start(fn));
  EXPECT_FALSE(ahead.Start(File("other.qvra")));  // one file only
  String html;
  EXPECT_FALSE(ahead.Take(File("other.qvra"), html));
  // The conversion goes on without this thread (which would run it itself in Take had its
  // thread not begun it yet).
  for (int i = 0; i < 20000 && Good->Calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ahead.Take(fn, html));
  EXPECT_EQ(html, u"<p>" + fn + u"</p>");
  EXPECT_EQ(Good->Calls, 1);
  EXPECT_NE(Good->Thread, std::this_thread::get_id());
  // Taken once: the form converts a reloaded file itself.
  html.clear();
  EXPECT_FALSE(ahead.Take(fn, html));
  EXPECT_TRUE(html.empty());
  EXPECT_EQ(Good->Calls, 1);
}

TEST_F(DocumentReadAhead, TheConversionsErrorIsRaisedWhereTheHtmlIsTaken) {
  const String fn = File("kaputt.qvrb");
  qv::TDocumentReadAhead ahead;
  ASSERT_TRUE(ahead.Start(fn));
  String html;
  try {
    ahead.Take(fn, html);
    ADD_FAILURE() << "no error";
  } catch (const qv::EOpenDocumentError& e) {
    EXPECT_STREQ(e.what(), "damaged document");
  }
  EXPECT_FALSE(ahead.Take(fn, html));
  EXPECT_EQ(Bad->Calls, 1);
}

TEST_F(DocumentReadAhead, NothingIsReadAheadThatTheFormWouldNotConvert) {
  fs::create_directories(Dir / "folder.qvra");
  const struct {
    String Name;
    size_t Threads;
  } cases[] = {
      {rtl::UTF8ToUTF16((Dir / "missing.qvra").string()), 4},  // nothing there
      {rtl::UTF8ToUTF16((Dir / "folder.qvra").string()), 4},   // not a regular file
      {File("notes.txt"), 4},                                  // shown as text
      {File("data.qvrz"), 4},                                  // no converter
      {File("brief.qvra"), 1},                                 // one work thread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Name));
    qv::SetWorkThreads(c.Threads);
    qv::TDocumentReadAhead ahead;
    EXPECT_FALSE(ahead.Start(c.Name));
    String html;
    EXPECT_FALSE(ahead.Take(c.Name, html));
  }
  EXPECT_EQ(Good->Calls, 0);
}

TEST_F(DocumentReadAhead, AConversionNotTakenEndsWithItsOwner) {
  {
    qv::TDocumentReadAhead ahead;
    ASSERT_TRUE(ahead.Start(File("brief.qvra")));
  }
  EXPECT_EQ(Good->Calls, 1);
}

}  // namespace
