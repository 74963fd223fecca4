/*
 * Keeps an exception's UTF-16 message and its UTF-8 copy in step, and raises assertion failures.
 */
#include "rtl/exceptions.h"

namespace rtl {

// FMessage is declared first, so it already holds the text when FWhat is converted from it.
Exception::Exception(String message) : FMessage(std::move(message)), FWhat(UTF16ToUTF8(FMessage)) {}

Exception::Exception(const char* utf8Message) : Exception(UTF8ToUTF16(utf8Message)) {}

void Exception::SetMessage(String message) {
  FMessage = std::move(message);
  FWhat = UTF16ToUTF8(FMessage);
}

void Assert(bool cond, const String& message) {
  if (cond) return;
  if (message.empty()) throw EAssertionFailed(String(SAssertionFailed));
  throw EAssertionFailed(message + u" (" + SAssertionFailed + u")");
}

}  // namespace rtl
