// Exception classes of the runtime layer. Every failure the system raises derives from
// rtl::Exception, which carries its message as UTF-16 text and gives it as UTF-8 through what().
#pragma once

#include <exception>
#include <string>

#include "rtl/strings.h"

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(String message);
  explicit Exception(const char* utf8Message);
  const String& Message() const { return FMessage; }
  void SetMessage(String message);
  const char* what() const noexcept override { return FWhat.c_str(); }

 private:
  String FMessage;
  std::string FWhat;
};

// Declares an exception class that adds nothing but its type. Base may be qualified
// (rtl::Exception); the alias lets the constructors be inherited either way.
#define RTL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
    using BaseType_ = Base;               \
                                          \
   public:                                \
    using BaseType_::BaseType_;           \
  };

RTL_DECLARE_EXCEPTION(EConvertError, Exception)
RTL_DECLARE_EXCEPTION(EListError, Exception)
RTL_DECLARE_EXCEPTION(EStringListError, Exception)
RTL_DECLARE_EXCEPTION(EInvalidPointer, Exception)
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception)
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
RTL_DECLARE_EXCEPTION(EDivByZero, Exception)
RTL_DECLARE_EXCEPTION(EIntOverflow, Exception)
RTL_DECLARE_EXCEPTION(ERangeError, Exception)
RTL_DECLARE_EXCEPTION(EArgumentException, Exception)
RTL_DECLARE_EXCEPTION(EEncodingError, Exception)
RTL_DECLARE_EXCEPTION(EZLibError, Exception)
RTL_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
RTL_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)
RTL_DECLARE_EXCEPTION(EStreamError, Exception)
RTL_DECLARE_EXCEPTION(EReadError, EStreamError)
RTL_DECLARE_EXCEPTION(EWriteError, EStreamError)
RTL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
RTL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
RTL_DECLARE_EXCEPTION(EInOutError, Exception)
RTL_DECLARE_EXCEPTION(EDateTimeError, EConvertError)
RTL_DECLARE_EXCEPTION(EAssertionFailed, Exception)
RTL_DECLARE_EXCEPTION(ENotSupportedException, Exception)
RTL_DECLARE_EXCEPTION(EResNotFound, Exception)

// The runtime's standard texts for list errors, shared by every list class.
inline constexpr const char16_t* SListIndexError = u"List index out of bounds (%d)";
inline constexpr const char16_t* SListCapacityError = u"List capacity out of bounds (%d)";
inline constexpr const char16_t* SListCountError = u"List count out of bounds (%d)";
inline constexpr const char16_t* SSortedListError = u"Operation not allowed on sorted list";
inline constexpr const char16_t* SDuplicateString = u"String list does not allow duplicates";
inline constexpr const char16_t* SAssertionFailed = u"Assertion fehlgeschlagen";

// Raises EAssertionFailed with the runtime's text when cond is false.
void Assert(bool cond, const String& message = String());

}  // namespace rtl
