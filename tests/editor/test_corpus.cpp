// Every HTML page of the corpus in an editor set up as the viewer sets up its text tab
// (read-only): the caret goes to the start, walks by character and by line to the end, and the
// document is unchanged afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor_test_support.h"

using namespace qv;
using namespace qv::test;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

TEST_F(EditorTest, CorpusPagesWalkReadOnlyToTheEnd) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : "") / "html";
  if (!env || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus not found (set QV_CORPUS)";
  int32_t pages = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().extension() != ".html") continue;
    SCOPED_TRACE(f.path().filename().string());
    E->SetReadOnly(true);
    E->SetEnableSelection(true);
    E->SetOptions(THtEditorOptions{eoCaretVisible, eoAnimateCaret, eoAddColMarks, eoAddRowMarks});
    E->SetDefaultParaTag(u"p");
    E->HTML().LoadFromFile(rtl::UTF8ToUTF16(f.path().string()));
    E->Resize();
    ASSERT_NE(E->Doc(), nullptr);
    const String before = Html();
    E->CaretStart();
    // Each walk ends: a stop is never visited twice in a row, and the number of stops is
    // bounded by the document's characters and elements.
    int64_t bound = 16;
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      bound += 4 + (e->IsText() ? int64_t(static_cast<TTextElement*>(e)->Text.size()) : 0);
    int64_t steps = 0;
    while (E->CaretNext() && steps < bound) ++steps;
    EXPECT_LT(steps, bound);
    ASSERT_TRUE(!E->Current() || E->Current()->Document == E->Doc());
    E->CaretStart();
    steps = 0;
    while (E->CaretDown() && steps < bound) ++steps;
    EXPECT_LT(steps, bound);
    EXPECT_EQ(Html(), before);
    ++pages;
  }
  EXPECT_GT(pages, 0);
}
