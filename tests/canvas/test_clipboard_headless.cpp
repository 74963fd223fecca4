// The clipboard where no display can be opened: SetHTML raises "GTK is not available" and every
// read answers empty.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "canvas/windows/clipboard.h"
#include "rtl/exceptions.h"

namespace qv {
namespace {

TEST(ClipboardHeadless, WithoutADisplayNothingIsAvailable) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(THtClipboard::GTKAvailable());
  try {
    THtClipboard::SetHTML(u"<b>x</b>", u"x", u"");
    ADD_FAILURE() << "SetHTML did not raise";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"GTK is not available");
  }
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"");
  EXPECT_FALSE(THtClipboard::HasRTF());
  EXPECT_EQ(THtClipboard::GetRTF(), u"");
  EXPECT_FALSE(THtClipboard::HasEMF());
  EXPECT_TRUE(THtClipboard::GetEMF().empty());
  EXPECT_FALSE(THtClipboard::HasMathML());
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::GetBitmap().empty());
  EXPECT_TRUE(THtClipboard::GetImage().empty());
}

}  // namespace
}  // namespace qv
