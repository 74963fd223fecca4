/*
 * Checks that exceptions hold their message as UTF-16 and show the same text as UTF-8 through
 * what(), that specific classes can be caught as their broader bases, and that Assert throws on a
 * false condition. The classes are thrown by hand, so no real stream or file has to fail.
 */
#include "rtl/exceptions.h"

#include <gtest/gtest.h>

#include <string>

using namespace rtl;

TEST(Exceptions, WhatIsTheUtf8OfTheMessage) {
  Exception e(String(u"Gr\u00FC\u00DFe \U0001F600 \u20AC"));
  EXPECT_EQ(e.Message(), u"Gr\u00FC\u00DFe \U0001F600 \u20AC");
  // The text needs two, three and four UTF-8 bytes per character. The literal is split before "e"
  // because a hex escape swallows every hex digit that follows, and \x9Fe would be a single
  // escape.
  EXPECT_STREQ(e.what(), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80 \xE2\x82\xAC");

  Exception fromUtf8("Invalid LZX Data \xC3\xA4");
  EXPECT_EQ(fromUtf8.Message(), u"Invalid LZX Data \u00E4");
  EXPECT_STREQ(fromUtf8.what(), "Invalid LZX Data \xC3\xA4");

  e.SetMessage(u"neu: \u00F6");
  EXPECT_EQ(e.Message(), u"neu: \u00F6");
  EXPECT_STREQ(e.what(), "neu: \xC3\xB6") << "what() follows SetMessage";

  Exception lone(String(u"x\xD800y"));
  EXPECT_STREQ(lone.what(), "x\xEF\xBF\xBDy") << "a lone surrogate becomes U+FFFD";
}

TEST(Exceptions, ClassesCatchThroughTheirBases) {
  EXPECT_THROW(throw EReadError("r"), EStreamError);
  EXPECT_THROW(throw EFCreateError("c"), EStreamError);
  EXPECT_THROW(throw EZDecompressionError("z"), EZLibError);
  EXPECT_THROW(throw EDateTimeError("d"), EConvertError);
  EXPECT_THROW(throw EListError("l"), Exception);
  try {
    throw EFOpenError(String(u"Cannot open \u00E4"));
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot open \xC3\xA4") << "std::exception handlers see the UTF-8 text";
  }
}

TEST(Exceptions, AssertRaisesWithTheRuntimeText) {
  EXPECT_NO_THROW(Assert(true));
  EXPECT_NO_THROW(Assert(true, u"never shown"));
  try {
    Assert(false);
    FAIL() << "Assert(false) returned";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), u"Assertion fehlgeschlagen");
    EXPECT_STREQ(e.what(), "Assertion fehlgeschlagen");
  }
  try {
    Assert(false, u"Index < Count");
    FAIL() << "Assert(false, message) returned";
  } catch (const EAssertionFailed& e) {
    // Only the presence of both texts is checked, so their order and the words between them are
    // left open.
    EXPECT_NE(e.Message().find(u"Index < Count"), String::npos);
    EXPECT_NE(e.Message().find(u"Assertion fehlgeschlagen"), String::npos);
  }
}
