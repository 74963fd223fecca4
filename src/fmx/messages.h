// The framework's message manager: components subscribe to a kind of message by its id and are
// called with each message of that kind posted afterwards, on the GUI thread, in the order they
// subscribed. A subscription is cancelled by the id Subscribe answered. The desktop posts no
// virtual-keyboard message (no on-screen keyboard is reported); tests post one themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "rtl/geometry.h"
#include "rtl/strings.h"

namespace fmx {

enum TMessageKind : uint8_t { mkVKStateChange, mkString };

class TMessage {
 public:
  virtual ~TMessage() = default;
  virtual TMessageKind Kind() const = 0;
};

// The on-screen keyboard was shown or hidden; its bounds in screen pixels.
class TVKStateChangeMessage : public TMessage {
 public:
  TVKStateChangeMessage(bool AKeyboardVisible, const rtl::TRect& ABounds)
      : KeyboardVisible(AKeyboardVisible), KeyboardBounds(ABounds) {}
  TMessageKind Kind() const override { return mkVKStateChange; }
  bool KeyboardVisible;
  rtl::TRect KeyboardBounds;
};

// A text message between components of the program ("ShowHelp=12").
class TStringMessage : public TMessage {
 public:
  explicit TStringMessage(rtl::String AValue) : Value(std::move(AValue)) {}
  TMessageKind Kind() const override { return mkString; }
  rtl::String Value;
};

using TMessageListener = std::function<void(const TMessage& M)>;

class TMessageManager {
 public:
  // The process's manager (GUI thread only).
  static TMessageManager& DefaultManager();
  // Answers the subscription id (never 0).
  int32_t SubscribeToMessage(TMessageKind Kind, TMessageListener Listener);
  void Unsubscribe(int32_t Id);
  // Calls the listeners of the message's kind. A listener may subscribe or unsubscribe others
  // meanwhile: those added are not called for this message, those removed are no longer called.
  void SendMessage(const TMessage& M);
  // The live subscriptions of a kind.
  int32_t SubscriptionCount(TMessageKind Kind) const;

 private:
  struct TEntry {
    int32_t Id;
    TMessageKind Kind;
    TMessageListener Listener;
  };
  std::vector<TEntry> FEntries;
  int32_t FNextId = 1;
};

}  // namespace fmx
