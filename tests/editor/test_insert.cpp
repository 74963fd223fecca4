// New content at the caret: HTML fragments, pasting from the clipboard, pictures, rules,
// tables and footnotes, each with its undo snapshot.
#include <gtest/gtest.h>

#include <string>

#include "../office/test_image_converter.h"
#include "canvas/document_converter.h"
#include "canvas/windows/clipboard.h"
#include "editor/editor_types.h"
#include "editor/windows/editor_clipboard_fragments.h"
#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/replaced_elements.h"
#include "rtl/datetime.h"

using namespace qv;
using namespace qv::test;

// LeakSanitizer calls this hook by its fixed name, hence the C linkage. A line "leak:pattern"
// drops reports whose stack matches the pattern, so allocations kept by fontconfig do not fail the
// run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// The helpers walk the live tree from the document on each call and cache nothing, so a test can
// ask the same question before and after an edit or an undo.
class InsertTest : public ClipboardEditorTest {
 protected:
  // The author's name holds a quote followed by what looks like an attribute. Joined unescaped
  // into a quoted title it would end the value early and leave a real onclick on the element,
  // which AnyAttribute would find.
  void Track() {
    E->TrackChanges = true;
    E->Author = u"Ann\" onclick=\"x()";
    // A fixed clock makes the title's time stamp predictable. The single-digit hour, minute and
    // second show the zero padding: 3, 4, 5 must come out as 03:04:05.
    E->Clock = [] { return rtl::EncodeDate(2026, 12, 29) + rtl::EncodeTime(3, 4, 5, 0); };
  }
  // Text elements are passed over before the tag is compared. The count covers the whole document,
  // so wrappers an insertion adds are counted too.
  int CountTag(const String& Tag) {
    int n = 0;
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->Tag() == Tag) ++n;
    return n;
  }
  // Gives the first match in document order, or null when there is none, so callers check the
  // result before they use it.
  TElement* First(const String& Tag) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->Tag() == Tag) return e;
    return nullptr;
  }
  // Asks only whether the attribute exists, whatever its value, so even an empty onclick left
  // behind would be found.
  bool AnyAttribute(const String& Name) {
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (!e->IsText() && e->HasAttribute(Name)) return true;
    return false;
  }
  // Trims only the ends. Spaces between words still count, which is what the merging tests depend
  // on.
  String BodyText() { return rtl::Trim(E->Doc()->BodyElement->TextContent()); }
};

TEST_F(InsertTest, AParagraphFragmentMergesIntoTheParagraphAtTheCaret) {
  Load("<p>hello world</p>");
  // Caret positions count from 1 and name the gap before that character: 7 in "hello world" lies
  // after the six characters "hello ", so the result is "hello " + "big " + "world".
  CaretAt(u"hello", 7);
  ASSERT_NE(E->AddHTMLAtCursor(u"<p>big </p>"), nullptr);
  EXPECT_EQ(CountTag(u"p"), 1) << rtl::UTF16ToUTF8(BodyHTML());
  EXPECT_EQ(BodyText(), u"hello big world");
  // One undo step gives the paragraph back.
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>hello world</p>");
}

TEST_F(InsertTest, WhiteSpaceOpeningAMergedParagraphDoesNotBecomeASpace) {
  // Office programs write a line break after a paragraph's start tag: where white space
  // collapses it showed as nothing, and joined to the text before the caret it stays nothing.
  const struct {
    const char* Page;
    const char16_t* Fragment;
    const char16_t* Text;
  } cases[] = {
      {"<p>hello world</p>", u"<p>\r\n  big</p>", u"hello bigworld"},
      {"<p>hello world</p>", u"<p>\nbig</p><p>next</p>", u"hello bignextworld"},
      {"<p>hello world</p>", u"<p> \n </p><p>next</p>", u"hello nextworld"},
      // Where white space is kept, so is the fragment's.
      {"<p style=\"white-space: pre\">hello world</p>", u"<p>\n big</p>", u"hello \n bigworld"},
  };
  // Every page puts the caret after "hello ". In the first case the fragment's CR LF and two
  // spaces vanish, leaving "hello " + "big" + "world". In the third the first paragraph is nothing
  // but white space and adds no character at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::UTF16ToUTF8(c.Fragment));
    Load(c.Page);
    CaretAt(u"hello", 7);
    ASSERT_NE(E->AddHTMLAtCursor(c.Fragment), nullptr);
    // The raw contents of the text elements are joined with nothing between them, so paragraph
    // borders leave no trace and any space in the result is really stored in the text.
    String text;
    for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
      if (e->IsText()) text += e->Content();
    EXPECT_EQ(rtl::Trim(text), c.Text) << rtl::UTF16ToUTF8(BodyHTML());
  }
}

TEST_F(InsertTest, StrayTableRowsPastedIntoACellAreUndoneWhereverTheyWent) {
  // Rows and cells outside a table of their own: parsed at the caret they may leave content
  // beside the table; one undo gives the page back all the same.
  const char* const page = "<table><tr><td>cell one</td><td>cell two</td></tr></table><p>four</p>";
  Load(page);
  const String before = BodyHTML();
  CaretAt(u"cell one", 9);
  // The return value is not looked at, because where the pieces land is left open. What must hold
  // is that the edit can be undone and that one undo restores the body's markup exactly.
  E->AddHTMLAtCursor(u"x <tr>\n\t<td><b><s>in</s></b></td>\n\t<td><b><s>stom><b><s>y</s></b></td>\n</tr>\n");
  ASSERT_TRUE(E->CanUndo());
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(InsertTest, WithoutADocumentAFragmentRaises) {
  THtmlEditor bare;
  ASSERT_EQ(bare.Doc(), nullptr);
  EXPECT_THROW(bare.AddHTMLAtCursor(u"<p>x</p>"), EHtmlEditorException);
  // An empty fragment is answered with null even here, where a fragment with content raises: with
  // nothing to insert, the lack of a document does not matter.
  EXPECT_EQ(bare.AddHTMLAtCursor(String()), nullptr);
}

TEST_F(InsertTest, NothingGoesInForAnEmptyFragmentOrInsideATemplateVariable) {
  Load("<p>one <xtemplate>var</xtemplate></p>");
  const String before = BodyHTML();
  CaretAt(u"one", 2);
  EXPECT_EQ(E->AddHTMLAtCursor(String()), nullptr);
  // The fragment is a valid one this time, so the null comes from the caret's place inside the
  // template variable and not from the input.
  CaretAt(u"var", 2);
  EXPECT_EQ(E->AddHTMLAtCursor(u"<b>x</b>"), nullptr);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(InsertTest, AnEmptyDocumentTakesTheFragmentInOneAddedDivTitledByValue) {
  Load("");
  Track();
  // With no current element there is no caret place to insert at. The fragment then goes into the
  // body, and the body itself is what the call returns.
  E->SetCurrent(nullptr);
  TElement* r = E->AddHTMLAtCursor(u"<p>new</p>");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, E->Doc()->BodyElement);
  ASSERT_EQ(CountTag(u"div"), 1) << rtl::UTF16ToUTF8(BodyHTML());
  TElement* div = First(u"div");
  EXPECT_TRUE(div->HasClass(u"_added"));
  // The attribute's value is compared after parsing, so the author's quote must come back as a
  // plain character. The bold tags are part of the title's text and not elements.
  EXPECT_EQ(div->GetAttribute(u"title"), u"<b>Ann\" onclick=\"x()</b> 29.12.2026 03:04:05");
  EXPECT_FALSE(AnyAttribute(u"onclick"));
  EXPECT_EQ(div->TextContent(), u"new");
}

TEST_F(InsertTest, AddTableWritesHeaderRowsAndBodyRowsWithinTheTableLimits) {
  Load("<p>text</p>");
  CaretAt(u"text", 5);
  // The first argument is the columns, the second the body rows and the last the header rows: 2, 1
  // and 1 give two th, two td and two tr in all.
  ASSERT_NE(E->AddTable(2, 1, u"border=1", String(), 1), nullptr);
  TElement* thead = First(u"thead");
  ASSERT_NE(thead, nullptr) << rtl::UTF16ToUTF8(BodyHTML());
  int th = 0, tdInHead = 0;
  // NextElement walks on past the end of the header into the body rows, so InSubtree has to stop
  // the loop. Otherwise the body's two td would be counted as header cells.
  for (TElement* e = thead->NextElement(); e && InSubtree(e, thead); e = e->NextElement())
    th += e->Tag() == u"th", tdInHead += e->Tag() == u"td";
  EXPECT_EQ(th, 2);
  EXPECT_EQ(tdInHead, 0);
  EXPECT_EQ(CountTag(u"td"), 2);
  EXPECT_EQ(CountTag(u"tr"), 2);
  // Beyond the limits nothing goes in.
  const String before = BodyHTML();
  CaretAt(u"text", 5);
  EXPECT_EQ(E->AddTable(2048, 1, String(), String(), 0), nullptr);
  EXPECT_EQ(E->AddTable(1, 10001, String(), String(), 0), nullptr);
  // Header rows count towards the row limit: 5001 body rows and 5000 header rows make 10001, the
  // same total that the call before is refused for.
  EXPECT_EQ(E->AddTable(1, 5001, String(), String(), 5000), nullptr);
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(InsertTest, ATableFromTheMiddleOfAParagraphStandsOnALineOfItsOwn) {
  Load("<p>abcdef</p>");
  // Position 3 lies between "b" and "c", yet the text must stay in one piece: the table follows
  // the whole paragraph instead of dividing it.
  CaretAt(u"abc", 3);
  ASSERT_NE(E->AddTable(1, 1, String(), u"x", 0), nullptr);
  const String m = BodyHTML();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The same form is used for the data URIs below.
  EXPECT_EQ(m.rfind(u"<p>abcdef</p><table", 0), 0u) << rtl::UTF16ToUTF8(m);
  // Not wrapped in the paragraph the line break made.
  ASSERT_NE(First(u"table"), nullptr);
  EXPECT_EQ(First(u"table")->GetParent(), E->Doc()->BodyElement);
}

TEST_F(InsertTest, PictureBytesBecomeADataUriOfTheTypeTheyShow) {
  const struct {
    const char* Name;
    std::string Bytes;
    const char16_t* Format;
    const char16_t* Prefix;
  } cases[] = {
      {"png, no format", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), u"", u"data:image/png;base64,"},
      {"jpeg, no format", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), u"", u"data:image/jpeg;base64,"},
      {"gif, no format", "GIF89a\x01\0\x01\0", u"", u"data:image/gif;base64,"},
      {"format given", std::string("\x89PNG\r\n\x1a\n", 8), u"png", u"data:image/png;base64,"},
  };
  // Where the format is empty, the media type has to be found from the picture's leading bytes.
  // The last case passes the format in and carries no more than a signature.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("<p>text</p>");
    CaretAt(u"text", 3);
    TImageElement* img = E->AddImageAtCursor(TBytes(c.Bytes.begin(), c.Bytes.end()), String(), c.Format, String());
    ASSERT_NE(img, nullptr);
    const String src = img->Url();
    EXPECT_EQ(src.rfind(c.Prefix, 0), 0u) << rtl::UTF16ToUTF8(BodyHTML());
    EXPECT_EQ(CountTag(u"img"), 1);
    E->Undo();
    EXPECT_EQ(CountTag(u"img"), 0);
  }
}

TEST_F(InsertTest, APictureByAddressIsOneUndoStep) {
  Load("<p>abcdef</p>");
  const String before = BodyHTML();
  CaretAt(u"abc", 4);
  // A height of 0 means none was given: no height attribute is written, while the width of 20 is.
  TImageElement* img = E->AddImageAtCursor(u"pic.png", 20, 0, String());
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->GetAttribute(u"width"), u"20");
  EXPECT_FALSE(img->HasAttribute(u"height"));
  EXPECT_EQ(BodyHTML(), u"<p>abc<img src=\"pic.png\" width=\"20\"/>def</p>");
  E->Undo();
  EXPECT_EQ(BodyHTML(), before);
}

TEST_F(InsertTest, APastedPictureIsEmbeddedUnlessTheHostTookIt) {
  Load("<p>text</p>");
  // The length is passed because the bytes contain zeros. Without it the string would end at the
  // first one.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  THtClipboard::SetPNG(TBytes(png.begin(), png.end()));
  CaretAt(u"text", 3);
  int taken = 0;
  // Returning true tells the editor that the host has dealt with the picture, so nothing is
  // inserted. The counter also shows that one paste asks the host once.
  E->OnPrepareClipboardImageEx = [&](THtmlEditor*, TBytes&) { return ++taken > 0; };
  E->PastefromClipboard();
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(CountTag(u"img"), 0);
  E->OnPrepareClipboardImageEx = nullptr;
  // The clipboard still holds the same picture, so the only difference from the first paste is the
  // missing handler.
  E->PastefromClipboard();
  ASSERT_EQ(CountTag(u"img"), 1);
  auto* img = dynamic_cast<TImageElement*>(First(u"img"));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->Url().rfind(u"data:image/png;base64,", 0), 0u) << rtl::UTF16ToUTF8(img->Url());
}

TEST_F(InsertTest, PastedHtmlLosesWhatAnotherProgramsFragmentMayCarry) {
  Load("<p>start</p>");
  THtClipboard::SetHTML(u"<p>safe <b onclick=\"x()\">bold</b> <a href=\"javascript:x()\">link</a></p>"
                        u"<script>evil()</script><iframe src=\"http://x/\"></iframe>",
                        String(), String());
  CaretAt(u"start", 6);
  E->PastefromClipboard();
  const String text = BodyText();
  EXPECT_NE(text.find(u"bold"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
  // The script's text must go along with its element. Dropping only the tags would leave "evil()"
  // as readable words in the page.
  EXPECT_EQ(text.find(u"evil"), String::npos);
  EXPECT_EQ(CountTag(u"script"), 0);
  EXPECT_EQ(CountTag(u"iframe"), 0);
  EXPECT_FALSE(AnyAttribute(u"onclick"));
  // The markup as a whole is searched, so the address would be found in whatever attribute it had
  // been kept.
  EXPECT_EQ(BodyHTML().find(u"javascript:"), String::npos);
}

// An RTF reader for the paste tests: RTF opening "{\\rtf" becomes a paragraph with the rest of
// the text and what an unsafe reader might hand back; anything else is refused.
const rtl::TClassRef<THtDocument> kRtfDocument{u"TRtfTestDocument", nullptr, nullptr};

// Only StreamtoHTML yields content. The script and the onclick it adds let the test see that a
// converter's output is cleaned like other pasted HTML.
class TRtfReader : public IHtDocumentConverter {
 public:
  String FiletoHTML(const String&, const THtPasswordRequestEvent&) override { return String(); }
  String StreamtoHTML(rtl::TStream& In, const THtPasswordRequestEvent&) override {
    std::string bytes(size_t(In.Size()), '\0');
    In.Read(bytes.data(), int32_t(bytes.size()));
    if (bytes.rfind("{\\rtf", 0) != 0) throw rtl::Exception(u"not RTF");
    // Counted only once the input is accepted, so a refused stream leaves the number as it was.
    ++Read;
    // Skips the six characters of the opening with its space and drops the closing brace: "{\rtf
    // words}" has 12 characters, and substr(6, 5) gives "words".
    return u"<p>rtf " + rtl::UTF8ToUTF16(bytes.substr(6, bytes.size() - 7)) +
           u" <b onclick=\"x()\">bold</b></p><script>evil()</script>";
  }
  String StreamtoText(rtl::TStream&, const THtPasswordRequestEvent&, const THtTextCallback&) override { return String(); }
  // The address of this class is the key by which the test unregisters the reader again.
  THtDocumentClass DocumentClass() override { return &kRtfDocument; }
  int Read = 0;
};

// A metafile converter that answers SVG for bytes opening "EMF" and refuses anything else.
class TMetafileConverter : public qvtest::TTestImageConverter {
 public:
  String EMFtoSVG(TObject*, TBytes& Data, int32_t, int32_t, const String&, bool) override {
    // The size is tested first, since begin() + 3 on a shorter buffer would point past its end.
    // Throwing is how the converter refuses data.
    if (Data.size() < 3 || std::string(Data.begin(), Data.begin() + 3) != "EMF") throw rtl::Exception(u"not EMF");
    return u"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>";
  }
};

TBytes Bytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

TEST_F(InsertTest, RtfIsPastedThroughTheRegisteredReaderAndCleaned) {
  auto reader = MakeRef<TRtfReader>();
  // The page is loaded afresh for each paste, and HTML is offered beside the RTF, so the body's
  // text tells which was taken: "starthtml" or "startrtf words bold".
  const auto paste = [&](const std::string& Rtf) {
    Load("<p>start</p>");
    THtClipboard::SetHTML(u"<i>html</i>", u"text", String());
    THtClipboard::PutMemoryFormat("text/rtf", Bytes(Rtf));
    CaretAt(u"start", 6);
    E->PastefromClipboard();
    return BodyText();
  };
  // Without a reader the HTML is pasted.
  ASSERT_FALSE(THtDocumentConverter::GetConverter(u"rtf"));
  EXPECT_EQ(paste("{\\rtf words}"), u"starthtml");
  THtDocumentConverter::RegisterConverter(u"rtf", u"*.rtf", u"RTF", reader);
  EXPECT_EQ(paste("{\\rtf words}"), u"startrtf words bold");
  EXPECT_EQ(reader->Read, 1);
  EXPECT_EQ(CountTag(u"script"), 0);
  EXPECT_FALSE(AnyAttribute(u"onclick"));
  // The element stays while its onclick goes: cleaning removes the handler and not the formatting.
  EXPECT_EQ(CountTag(u"b"), 1);
  // RTF the reader refuses leaves the HTML to be pasted.
  EXPECT_EQ(paste("garbage"), u"starthtml");
  // Converters are registered with the class and not with an editor, so one left behind would
  // still be found by later tests that expect none.
  THtDocumentConverter::UnRegisterConverter(&kRtfDocument);
  EXPECT_FALSE(THtDocumentConverter::GetConverter(u"rtf"));
}

TEST_F(InsertTest, AMetafileIsPastedAsSvgUnlessRtfIsOfferedOrTheConverterRefusesIt) {
  ASSERT_FALSE(THtDocumentConverter::ImageConverter());
  // HTML is always offered as well, so a metafile passed over or refused shows as "starthtml",
  // while one that is taken leaves the text at "start".
  const auto paste = [&](const std::string& Emf, bool Rtf) {
    Load("<p>start</p>");
    THtClipboard::SetHTML(u"<i>html</i>", String(), String());
    THtClipboard::PutMemoryFormat("image/emf", Bytes(Emf));
    if (Rtf) THtClipboard::PutMemoryFormat("text/rtf", Bytes("{\\rtf x}"));
    CaretAt(u"start", 6);
    E->PastefromClipboard();
  };
  // Without a converter the metafile is passed over.
  paste("EMF picture", false);
  EXPECT_EQ(CountTag(u"svg"), 0);
  EXPECT_EQ(BodyText(), u"starthtml");
  THtDocumentConverter::RegisterImageConverter(MakeRef<TMetafileConverter>());
  THtClipboard::PutMemoryFormat("image/emf", Bytes("EMF picture"));
  // Asks the clipboard function directly, apart from pasting, so a failure here points at the
  // conversion and not at the insertion.
  EXPECT_EQ(ClipboardMetafileSVG(*E).rfind(u"<svg", 0), 0u);
  paste("EMF picture", false);
  EXPECT_EQ(CountTag(u"svg"), 1) << rtl::UTF16ToUTF8(BodyHTML());
  EXPECT_EQ(BodyText(), u"start");
  // With RTF beside it, the metafile is not taken (no RTF reader: the HTML goes in).
  paste("EMF picture", true);
  // RTF on the clipboard is enough to pass the metafile over, even though nothing is registered to
  // read that RTF.
  EXPECT_EQ(CountTag(u"svg"), 0);
  EXPECT_EQ(BodyText(), u"starthtml");
  // A metafile the converter refuses leaves the HTML to be pasted.
  paste("WMF bytes", false);
  EXPECT_EQ(CountTag(u"svg"), 0);
  EXPECT_EQ(BodyText(), u"starthtml");
  THtDocumentConverter::UnRegisterImageConverter();
}

TEST_F(InsertTest, PastedTextIsEscapedAndReadOnlyEditorsTakeNothing) {
  Load("<p>start</p>");
  // Only the plain text is filled in. Its tags must appear as typed characters, so no b element
  // may result.
  THtClipboard::SetHTML(String(), u"<b>one</b>", String());
  CaretAt(u"start", 6);
  E->PastefromClipboard();
  EXPECT_EQ(CountTag(u"b"), 0);
  EXPECT_NE(BodyText().find(u"<b>one</b>"), String::npos) << rtl::UTF16ToUTF8(BodyHTML());
  Load("<p>start</p>", true);
  THtClipboard::SetHTML(String(), u"more", String());
  CaretAt(u"start", 6);
  E->PastefromClipboard();
  EXPECT_EQ(BodyText(), u"start");
}

TEST_F(InsertTest, ARuleSplitsTheTextAtTheCaretAndUndoesInOneStep) {
  Load("<p>abcdef</p>");
  CaretAt(u"abc", 4);
  TElement* hr = E->AddHR();
  ASSERT_NE(hr, nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>abc<hr/>def</p>");
  // The caret's element is now the text behind the rule, so typing goes on after it.
  ASSERT_TRUE(E->Current() && E->Current()->IsText());
  EXPECT_EQ(E->Current()->Content(), u"def");
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>abcdef</p>");
}

TEST_F(InsertTest, ARuleAtTheStartOfAParagraphGoesBeforeIt) {
  Load("<p>one</p><p>two</p>");
  // Position 1 is before the first character, so there is no text to split off. The rule becomes a
  // sibling between the paragraphs, where the middle of a text puts it inside the paragraph.
  CaretAt(u"two", 1);
  ASSERT_NE(E->AddHR(), nullptr);
  EXPECT_EQ(BodyHTML(), u"<p>one</p><hr/><p>two</p>");
}

TEST_F(InsertTest, AFootnoteHoldsItsTextEscaped) {
  Load("<p>abcdef</p>");
  CaretAt(u"abc", 4);
  TElement* note = E->InsertFootnote(u"<b>see</b> & co");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetAttribute(u"style"), u"float:footnote");
  // The note's text is plain text and not markup: it reads back character for character, and the
  // count of b elements stays at zero.
  EXPECT_EQ(note->TextContent(), u"<b>see</b> & co");
  EXPECT_EQ(CountTag(u"b"), 0);
  E->Undo();
  EXPECT_EQ(BodyHTML(), u"<p>abcdef</p>");
}

}  // namespace
