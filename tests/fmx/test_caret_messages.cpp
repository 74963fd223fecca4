// The platform caret's state and its change notices, and the message manager's subscriptions.
#include <gtest/gtest.h>

#include <vector>

#include "fmx/caret.h"
#include "fmx/messages.h"

// Counts notices from a caret that needs no window: a setter that changes nothing stays silent,
// and changes between BeginUpdate and EndUpdate are gathered into one. The message tests log what
// each listener hears, in order.
TEST(PlatformCaret, ChangesInsideAnUpdateAreAnnouncedOnce) {
  fmx::TCaret c;
  int32_t notices = 0;
  c.OnChange = [&] { ++notices; };
  c.SetPos(rtl::TPointF(3, 4));
  EXPECT_EQ(notices, 1);
  c.SetPos(rtl::TPointF(3, 4));  // unchanged: no notice
  EXPECT_EQ(notices, 1);
  c.BeginUpdate();
  c.SetSize(rtl::TSizeF(1, 20));
  c.SetColor(0xFFFFFFFFu);
  c.Show();
  EXPECT_EQ(notices, 1);
  c.EndUpdate();
  EXPECT_EQ(notices, 2);
  EXPECT_TRUE(c.Visible());
  EXPECT_EQ(c.Size().Height(), 20);
  EXPECT_EQ(c.Color(), 0xFFFFFFFFu);
  c.Hide();
  // Already hidden, so only the first Hide adds a notice: 2 becomes 3.
  c.Hide();
  EXPECT_EQ(notices, 3);
  EXPECT_FALSE(c.Visible());
}

TEST(MessageManager, ListenersHearTheirKindUntilTheyUnsubscribe) {
  fmx::TMessageManager m;
  std::vector<int32_t> heard;
  const int32_t a = m.SubscribeToMessage(fmx::mkVKStateChange, [&](const fmx::TMessage& M) {
    heard.push_back(static_cast<const fmx::TVKStateChangeMessage&>(M).KeyboardBounds.Top);
  });
  // Declared before subscribing because the listener captures it by reference and reads its own id
  // when called.
  int32_t b = 0;
  // The second listener unsubscribes itself on the first message.
  b = m.SubscribeToMessage(fmx::mkVKStateChange, [&](const fmx::TMessage&) {
    heard.push_back(-1);
    m.Unsubscribe(b);
  });
  EXPECT_NE(a, b);
  EXPECT_EQ(m.SubscriptionCount(fmx::mkVKStateChange), 2);
  m.SendMessage(fmx::TVKStateChangeMessage(true, rtl::TRect(0, 7, 10, 10)));
  m.SendMessage(fmx::TVKStateChangeMessage(false, rtl::TRect(0, 9, 10, 10)));
  // The first message logs 7 and then -1; the second reaches only the remaining listener and logs
  // 9.
  EXPECT_EQ(heard, (std::vector<int32_t>{7, -1, 9}));
  m.Unsubscribe(a);
  EXPECT_EQ(m.SubscriptionCount(fmx::mkVKStateChange), 0);
  m.SendMessage(fmx::TVKStateChangeMessage(true, rtl::TRect()));
  EXPECT_EQ(heard.size(), 3u);
}
