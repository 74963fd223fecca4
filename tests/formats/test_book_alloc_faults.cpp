// The e-book readers when an allocation fails: each raises and frees what it had, or gives the
// result of the run without faults.
#include <gtest/gtest.h>

#include <string>

#include "../markup/alloc_faults.h"
#include "book_test_support.h"
#include "formats/ebook/epub_document.h"
#include "formats/ebook/fb2_document.h"

namespace qv {
namespace {

using qvtest::EveryAllocationFails;

// The package takes the reader down several paths at once: a chapter listed twice in the spine, a
// style sheet with two font faces, one of them pointing to bytes that are no font, a picture and a
// script.
TEST(BookAllocFaults, EPUB) {
  const std::string zip = qvtest::MakeZip(
      {{"META-INF/container.xml", qvtest::Container("OEBPS/content.opf")},
       {"OEBPS/content.opf",
        qvtest::PackageDocument(qvtest::Item("c", "text/c.xhtml") + qvtest::Item("s", "s.css", "text/css"),
                                qvtest::ItemRef("c") + qvtest::ItemRef("c"))},
       {"OEBPS/s.css", "p {color: red} @font-face {font-family: F; src: url(f.woff)} @font-face {font-family: G; "
                       "src: url(bad.ttf)}"},
       {"OEBPS/bad.ttf", "not a font"},
       {"OEBPS/f.woff", "wOFFdata"},
       {"OEBPS/text/c.xhtml", qvtest::Chapter("<p>x<img src=\"../p.png\"/></p><script>y</script>"), true},
       {"OEBPS/p.png", "PNG"}});
  for (bool textOnly : {false, true}) {
    SCOPED_TRACE(textOnly);
    EveryAllocationFails([&](const std::function<void()>& Done) {
      // Declared outside the inner block so that the result outlives the document. The document is
      // destroyed at the block's end, before Done is called, so its memory has been given back by
      // then.
      std::string out;
      {
        TEPUBDocument d;
        // Set before loading, so that the text run is text only from the start of the read.
        if (textOnly) d.SetTextOnly(true);
        d.LoadFromBytes(TBytes(zip.begin(), zip.end()));
        out = rtl::UTF16ToUTF8(textOnly ? d.AsText(nullptr) : d.GetHTML());
      }
      Done();
      return out;
    });
  }
}

TEST(BookAllocFaults, FB2) {
  // The link to #n leads to a section of the notes body and the image to the binary with id p, so
  // both references have a target within the book.
  const std::string book =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\">"
      "<stylesheet>p {color: red}</stylesheet><body><section id=\"s\"><p>a <emphasis>b</emphasis><a "
      "l:href=\"#n\">1</a></p><image l:href=\"#p\"/><script>x</script></section></body>"
      "<body name=\"notes\"><section id=\"n\"><p>note</p></section></body>"
      "<binary id=\"p\" content-type=\"image/png\">UE5H</binary></FictionBook>";
  for (bool textOnly : {false, true}) {
    SCOPED_TRACE(textOnly);
    // The book is captured by reference and built once; each call makes a fresh document from it,
    // so no state passes from one run to the next.
    EveryAllocationFails([&](const std::function<void()>& Done) {
      std::string out;
      {
        TFB2Document d;
        if (textOnly) d.SetTextOnly(true);
        d.LoadFromBytes(TBytes(book.begin(), book.end()));
        out = rtl::UTF16ToUTF8(textOnly ? d.AsText(nullptr) : d.GetHTML());
      }
      Done();
      return out;
    });
  }
}

}  // namespace
}  // namespace qv
