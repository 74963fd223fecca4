#include "foundation/url_routines.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(URLRoutinesTest, CombineURL) {
  struct Case {
    String base, url, expected;
  };
  const Case cases[] = {
      {u"http://host.example/a/b.html", u"img/x.png", u"http://host.example/a/img/x.png"},
      {u"http://host.example/a/b.html", u"/x.png", u"http://host.example/x.png"},
      {u"http://host.example/a/b.html", u"//other.example/x.png", u"http://other.example/x.png"},
      {u"https://host.example/a/b.html", u"/x.png", u"https://host.example/x.png"},
      {u"http://host.example", u"/x.png", u"http://host.example/x.png"},
      {u"x", u"//http.example/y", u"http.example/y"},  // the rest already starts with "http"
      {u"C:\\docs\\", u"x.png", u"C:\\docs\\x.png"},
      {u"", u"x.png", u"x.png"},
      {u"/home/u/doc.html", u"/etc/x", u"/etc/x"},
      {u"/home/u/doc.html", u"pics/a.png", u"/home/u/pics/a.png"},
      {u"folder/", u"../a.png", u"folder/../a.png"},  // no segment resolution
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombineURL(c.base, c.url), c.expected) << rtl::UTF16ToUTF8(c.base) << " + " << rtl::UTF16ToUTF8(c.url);
}

TEST(URLRoutinesTest, URLEncode) {
  struct Case {
    String s, expected;
  };
  const Case cases[] = {
      {u"a b", u"a+b"},         {u"\u00E9", u"%c3%a9"},   {u"/", u"%2f"},       {u"\u20AC", u"%e2%82%ac"},
      {u"A-z_0.!*~()", u"A-z_0.!*~()"}, {u"\U0001F600", u"%f0%9f%98%80"}, {u"&=", u"%26%3d"}, {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(URLEncode(c.s), c.expected) << rtl::UTF16ToUTF8(c.s);
}

TEST(URLRoutinesTest, URLDecode) {
  struct Case {
    String s, expected;
  };
  const Case cases[] = {
      {u"a+b%20c%%d", u"a b c%d"},
      {u"%c3%a9", u"\u00E9"},
      {u"%C3%A9", u"\u00E9"},
      {u"abc%", u"abc"},   // a '%' at the very end stops the decoding
      {u"abc%4", u"abc"},  // so does '%' with one digit at the end
      // A '%' that starts no escape stays, and so do the characters after it.
      {u"100%-sure", u"100%-sure"},
      {u"%zz", u"%zz"},
      {u"%4g", u"%4g"},
      {u"%%%41", u"%A"},
      {u"x%+y", u"x% y"},
      {String(u"ab\0cd", 5), u"ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(URLDecode(c.s), c.expected) << rtl::UTF16ToUTF8(c.s);
  // Round trip through the encoder.
  const String text = u"K\u00F6ln & M\u00FCnchen / 50% \u20AC \U0001F600";
  EXPECT_EQ(URLDecode(URLEncode(text)), text);
}

}  // namespace
}  // namespace qv
