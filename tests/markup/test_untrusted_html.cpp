// Markup from files made safe to show: what each kind keeps, empties and drops.
#include <gtest/gtest.h>

#include "markup/untrusted_html.h"
#include "rtl/strings.h"

using namespace qv;

namespace {

// The cases are written in UTF-8 while the filter works on UTF-16, so the text is converted on the
// way in and back again.
std::string Confine(const std::string& HTML, TUntrustedMarkup Kind) {
  return rtl::UTF16ToUTF8(ConfineUntrustedHTML(rtl::UTF8ToUTF16(HTML), Kind));
}

// A local page keeps scripts, frames and event handlers. What goes is the base tag and the meta
// refresh, and a file: address is emptied while its attribute stays.
TEST(UntrustedHTML, ALocalPageKeepsItsMarkupButNoWayOut) {
  // Addresses are judged after character references are decoded and a TAB inside the scheme is
  // ignored: "&#102;ile:" and "fi", TAB, "le:" both count as file:. Values that pass keep their
  // original quoting, so class=x stays unquoted. A base tag inside a comment or script is only
  // text and remains.
  struct {
    std::string In, Out;
  } cases[] = {
      {"<p class=x>a &amp; b</p><!-- <base href=x> -->", "<p class=x>a &amp; b</p><!-- <base href=x> -->"},
      {"<head><BASE href='http://x/'><title>t</title></head>", "<head><title>t</title></head>"},
      {"<meta http-equiv=\" Refresh \" content=\"0;url=file:///etc\"><meta charset=utf-8>", "<meta charset=utf-8>"},
      {"<a href=\"FILE:///etc/passwd\" id=a>x</a>", "<a href=\"\" id=a>x</a>"},
      {"<img src=' file:/x.png'/>", "<img src=\"\"/>"},
      {"<img src=\"fi\tle:/x.png\">", "<img src=\"\">"},
      {"<a href=\"&#102;ile:///x\">x</a>", "<a href=\"\">x</a>"},
      {"<a href=\"pics/a.png\">x</a><img src=\"http://web/p.png\">", "<a href=\"pics/a.png\">x</a><img src=\"http://web/p.png\">"},
      {"<a href=\"a.html?x=1&amp;y=2\">", "<a href=\"a.html?x=1&amp;y=2\">"},
      {"<script>if (a<b) document.write('<base href=x>')</script>", "<script>if (a<b) document.write('<base href=x>')</script>"},
      {"<iframe src=\"frame.html\" onload=\"x()\"></iframe>", "<iframe src=\"frame.html\" onload=\"x()\"></iframe>"},
      {"a < b <", "a < b <"},
      {"<a href=\"file:x", "<a href=\"\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(Confine(c.In, umLocalPage), c.Out);
  }
}

// In foreign markup a refused address loses its whole attribute, where a local page would keep it
// empty. A script goes together with its content, but for a form only the tags go and the input
// inside stays.
TEST(UntrustedHTML, ForeignMarkupLosesActiveContentAndForeignSchemes) {
  // The accepted schemes depend on the attribute: https and mailto pass in a link, while an image
  // may use cid: or data: with an image type, but not http. Relative addresses pass in both.
  struct {
    std::string In, Out;
  } cases[] = {
      {"<p onclick=\"x()\" ONMOUSEOVER=y class=k>t</p>", "<p class=k>t</p>"},
      {"a<script src=x>evil('</p>')</script>b<SCRIPT>x</script >c", "abc"},
      {"<iframe src=x></iframe><object data=y></object><embed src=z><form action=q><input></form>", "<input>"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" java\nscript:x\">x</a>", "<a>x</a>"},
      {"<a href=\"https://a/\">1</a><a href=mailto:a@b>2</a><a href=#top>3</a><a href=p.html>4</a>",
       "<a href=\"https://a/\">1</a><a href=mailto:a@b>2</a><a href=#top>3</a><a href=p.html>4</a>"},
      {"<a href=\"ftp://a/\">x</a>", "<a>x</a>"},
      {"<img src=\"http://web/p.png\"><img src=\"cid:part1\"><img src=\"data:image/png;base64,AA\">",
       "<img><img src=\"cid:part1\"><img src=\"data:image/png;base64,AA\">"},
      {"<img src=\"data:text/html,x\"><img src=rel.png srcset=\"http://a 2x\">", "<img><img src=rel.png>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(Confine(c.In, umForeign), c.Out);
  }
}

TEST(UntrustedHTML, WhatPassesIsReadAsTheTokenizerReadsIt) {
  // Were the filter to see a tag or comment end elsewhere than the tokenizer does, live markup
  // could pass as text. For instance "<!-->" is already a complete comment, so the iframe after it
  // is a real tag and is dropped.
  struct {
    std::string In, Out;
    // The kind is set per row because the same input can differ by it: a style with expression(x)
    // is removed from foreign markup and kept in a local page. umForeignWeb also lets http images
    // through, yet still drops ftp images, scripts and handlers.
    TUntrustedMarkup Kind;
  } cases[] = {
      // The dashes of the comment's end may overlap its start.
      {"<!--><iframe src=x></iframe>-->", "<!-->-->", umForeign},
      {"<!---><script>x()</script>", "<!--->", umForeign},
      {"<!-- <script>x()</script> -->", "<!-- <script>x()</script> -->", umForeign},
      // Dropped markup does not join the text around it into a tag.
      {"<<iframe>a href=\"javascript:x\">t", "&lt;a href=\"javascript:x\">t", umForeign},
      {"</<script>x</script>a>", "&lt;/a>", umForeign},
      {"<<base href=x>a>", "&lt;a>", umLocalPage},
      {"<p style=\"color: red\">", "<p style=\"color: red\">", umForeign},
      {"<p style=\"background: url(JavaScript:x)\" id=a>", "<p id=a>", umForeign},
      {"<p style=\"width: expr/**/ession(x)\">", "<p>", umForeign},
      {"<p style=\"width: expression(x)\">", "<p style=\"width: expression(x)\">", umLocalPage},
      {"<img src=\"http://w/p.png\"><img src=\"ftp://w/p.png\"><a href=\"javascript:x\">",
       "<img src=\"http://w/p.png\"><img><a>", umForeignWeb},
      {"<script>x</script><p onclick=y>", "<p>", umForeignWeb},
      // Only script and style hold raw text for the tokenizer; tags elsewhere are judged.
      {"<textarea><iframe src=x></iframe><a href=\"javascript:x\">t</a></textarea>", "<textarea><a>t</a></textarea>",
       umForeign},
      {"<plaintext><a href=\"javascript:x\" id=i>t", "<plaintext><a id=i>t", umForeign},
      {"<title><base href=x></title>", "<title></title>", umLocalPage},
      // Tag names end where the tokenizer ends them; tags not of the plain form are written
      // again in it, so that what was judged is what is read.
      {"<iframe!x src=y></iframe>", "", umForeign},
      {"<base(x) href=y>", "", umLocalPage},
      {"<a href=x <iframe src=y>t</a>", "<a href=\"x\" src=\"y\">t</a>", umForeign},
      {"</a <iframe src=y>t", "</a>t", umForeign},
      {"<a x\"onclick=y href=z>t", "<a href=\"z\">t", umForeign},
      {"<a href=a\"b title='c\"d'>t", "<a href=\"a&quot;b\" title=\"c&quot;d\">t", umForeign},
      {"<a href=\"x>t", "<a href=\"x>t\">", umForeign},
      {"<my-el data-x=\"1\"></my-el>", "<my-el data-x=\"1\"></my-el>", umForeign},
      {"<p>a</p><style>p{}</style></style>b", "<p>a</p><style>p{}</style></style>b", umForeign},
      {"<style>a::after{content:'<base href=x>'}</style>", "<style>a::after{content:'<base href=x>'}</style>",
       umLocalPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    const std::string once = Confine(c.In, c.Kind);
    EXPECT_EQ(once, c.Out);
    // A second pass must change nothing. If dropping the iframe from "<<iframe>a href=..." left a
    // bare "<" before the "a", the first output would hold a new link tag and this pass would
    // alter it; writing "&lt;" prevents that. Tags written again in plain form must likewise read
    // back with the same attributes.
    EXPECT_EQ(Confine(once, c.Kind), once);
  }
}

}  // namespace
