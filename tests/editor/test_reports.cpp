// The editor's services beside editing: the report of tracked changes and their acceptance, the
// table of contents and search results, the editing schema, the word check and its hooks, and
// the spelling operations that find misspelled words.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor_test_support.h"
#include "layout/document.h"
#include "layout/run_chain.h"
#include "markup/html_tree_builder.h"
#include "rtl/numbers.h"

using namespace qv;
using namespace qv::test;

// Loads small documents into an editor, calls one service and compares the returned HTML, the
// element tree, or the state of caret, selection and toolbar. Reports are read as plain strings
// through the fixture's helpers, and positions and escaped texts are compared with what the
// elements and the escaping function themselves answer. Spelling passes through two shared places:
// handlers set on one editor, and a static service pointer that a guard object sets and clears.
// Some cases use very large or very deep trees, so the walks over changes must cope with size. The
// function here is the hook LeakSanitizer asks for suppressions; it silences leaks whose stack
// passes through libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class ReportsTest : public EditorTest {
 protected:
  // The number of times Part occurs in S.
  static size_t Count(const String& S, const String& Part) {
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    size_t n = 0;
    for (size_t at = S.find(Part); at != String::npos; at = S.find(Part, at + 1)) ++n;
    return n;
  }
  // The text between the first From after Start and the next To.
  static String Between(const String& S, const String& From, const String& To, size_t Start = 0) {
    const size_t a = S.find(From, Start);
    // A missing From gives a marker, which keeps an absent part of the report distinct from one
    // that is present but empty.
    if (a == String::npos) return u"<none>";
    // The search for To begins behind From, because From may itself end in To: with pos=" and a
    // closing quote, the opening quote must not match.
    const size_t b = S.find(To, a + From.size());
    return S.substr(a + From.size(), b - a - From.size());
  }
  // A detached element of Tag with a class and a title, added as Parent's last child.
  TElement* AddMarked(TElement* Parent, const String& Class, const String& Title = u"t") {
    // The parent supplies the class for the tag, and the element is built by hand without the
    // parser. Class and title therefore hold exactly the characters given. The tree changes behind
    // the editor's back, so callers run Refresh(false) before they use the editor.
    auto* e = static_cast<TElement*>(Parent->GetElementClass(u"span", nullptr)->Create());
    e->SetTag(u"span");
    Parent->Add(e);
    e->SetAttribute(u"class", Class);
    e->SetAttribute(u"title", Title);
    return e;
  }
  String BodyText() { return E->Doc()->BodyElement->InnerText(); }
};

// A spelling service that rejects words from a list and suggests their upper case.
class TListSpellService : public THtmlEditor::TSpellService {
 public:
  // The single rejected word, compared whole and with case. While it is empty the service accepts
  // every word that has a letter.
  String Wrong;
  bool CheckWord(const String& Word) override { return Word != Wrong; }
  bool CorrectWord(const String& Word, String& Replacement) override {
    // The brackets make an answer from this service recognisable: teh becomes [teh].
    Replacement = u"[" + Word + u"]";
    return true;
  }
  // The second entry holds markup characters, so a caller that shows suggestions as HTML has to
  // escape it.
  std::vector<String> Suggestions(const String& Word) override { return {rtl::UpperCase(Word), u"<x>"}; }
};

// Installs a service for one scope. The pointer is static and shared by all editors, so it must be
// cleared before the service dies: declare the slot after the service, since locals are destroyed
// in reverse order. The destructor sets null and does not restore an earlier service, so slots
// must not be nested.
struct TServiceSlot {
  explicit TServiceSlot(THtmlEditor::TSpellService* S) { THtmlEditor::SpellService = S; }
  ~TServiceSlot() { THtmlEditor::SpellService = nullptr; }
};

}  // namespace

TEST_F(ReportsTest, ReportOfADocumentWithoutChangesIsAnEmptyBody) {
  Load("<p>plain <b>text</b></p>");
  // The body tags stay even when there is nothing to list. The acceptance tests compare with this
  // same string to show that no change is left.
  EXPECT_EQ(E->ChangesReport(), u"<body></body>");
}

TEST_F(ReportsTest, ReportListsEachChangeWithItsPositionTitleAndText) {
  // The title is escaped once for the attribute, so its parsed value begins with a real bold tag
  // around Ann. The innermost insertion has no title at all.
  Load("<p>ab <span id=a class=\"x _added\" title=\"&lt;b&gt;Ann&lt;/b&gt; 29.12.2026 03:04:05\">new</span> cd "
       "<span id=d class=_deleted title=\"plain\">old <span id=n class=_added>in</span></span></p>");
  const String r = E->ChangesReport();
  // With a start of 0, rfind can match only at the very beginning, which makes this a prefix test.
  ASSERT_EQ(r.rfind(u"<body>", 0), 0u);
  ASSERT_EQ(r.substr(r.size() - 7), u"</body>");
  EXPECT_EQ(Count(r, u"class=\"added\""), 2u);
  EXPECT_EQ(Count(r, u"class=\"deleted\""), 1u);
  // In document order: the insertion, the deletion, the insertion nested in it.
  const size_t a = r.find(u"class=\"added\""), d = r.find(u"class=\"deleted\""), n = r.rfind(u"class=\"added\"");
  // With exactly two insertions counted, find gives the entry of a and rfind that of n.
  EXPECT_LT(a, d);
  EXPECT_LT(d, n);
  // Each search starts at the class attribute of its entry, so the position has to follow the
  // class; otherwise the value of the next entry would be picked up.
  EXPECT_EQ(Between(r, u"pos=\"", u"\"", a), rtl::IntToStr(ById(u"a")->AbsoluteLinePosition()));
  EXPECT_EQ(Between(r, u"pos=\"", u"\"", d), rtl::IntToStr(ById(u"d")->AbsoluteLinePosition()));
  EXPECT_EQ(Between(r, u"pos=\"", u"\"", n), rtl::IntToStr(ById(u"n")->AbsoluteLinePosition()));
  // Different positions rule out a report that writes one and the same number for every entry.
  EXPECT_NE(ById(u"a")->AbsoluteLinePosition(), ById(u"n")->AbsoluteLinePosition());
  // The editor's title form keeps the author bold; another title stands as text.
  EXPECT_EQ(Between(r, u"<span class=\"author\">", u"</span>", a), u"<b>Ann</b> 29.12.2026 03:04:05");
  EXPECT_EQ(Between(r, u"<span class=\"author\">", u"</span>", d), u"plain");
  // An element without a title still gets an author span, only an empty one; a missing span would
  // give the marker text instead.
  EXPECT_EQ(Between(r, u"<span class=\"author\">", u"</span>", n), u"");
  EXPECT_EQ(Between(r, u"<span class=\"content\">", u"</span>", a), u"new");
  // The content of a deletion includes the text of changes nested in it, "old " plus "in",
  // although the nested insertion also has its own entry.
  EXPECT_EQ(Between(r, u"<span class=\"content\">", u"</span>", d), u"old in");
  EXPECT_NE(r.find(u"</span><br><i class=\"fa fa-scissors\"></i> <span class=\"content\">"), String::npos);
  EXPECT_NE(r.find(u"</span><br><i class=\"fa fa-pencil-square-o\"></i> <span class=\"content\">"), String::npos);
}

TEST_F(ReportsTest, ReportEscapesMarkupOfTextAndTitle) {
  Load("<p id=p>x</p>");
  // The text ends in a literal entity. If the report left that ampersand alone, reading it back
  // would give a bare & in place of the five characters.
  const String attack = u"<img src=x onerror=alert(1)>&amp;";
  // Here the title has the bold author form, with markup both inside and behind the bold part. The
  // next element's title has no bold part, so it goes through the plain text branch.
  AddMarked(ById(u"p"), u"_added", u"<b>" + attack + u"</b> " + attack)->AddChild(&TTextElement::ClassRef)->SetContent(attack);
  AddMarked(ById(u"p"), u"_deleted", attack);
  E->Refresh(false);
  const String r = E->ChangesReport();
  // Read back as HTML, the report holds only its own elements, and the texts as they were.
  THtDocument check;
  // Parsing the report with the document's own parser shows what a reader would get; the string
  // search below then covers the raw text as well.
  check.Parse(r);
  int images = 0;
  for (TElement* e = check.NextElement(); e; e = e->NextElement())
    if (e->Tag() == u"img") ++images;
  EXPECT_EQ(images, 0);
  EXPECT_EQ(Count(r, u"<img"), 0u);
  EXPECT_EQ(Between(r, u"<span class=\"content\">", u"</span>"), EscapeHTMLText(attack));
  EXPECT_EQ(Between(r, u"<span class=\"author\">", u"</span>"),
            u"<b>" + EscapeHTMLText(attack) + u"</b> " + EscapeHTMLText(attack));
  // Starting at the deleted entry skips the author span of the insertion before it.
  EXPECT_EQ(Between(r, u"<span class=\"author\">", u"</span>", r.find(u"class=\"deleted\"")), EscapeHTMLText(attack));
}

TEST_F(ReportsTest, ReportTakesTheFirst200CharactersAndNeverHalfAPair) {
  // This character takes two UTF-16 units, and the limit of 200 counts units. After 199 letters it
  // fills units 200 and 201, so the cut would split it and 199 remain. After 198 letters it ends
  // exactly at 200 and stays.
  const String face = u"\U0001F600";
  const struct {
    String Text, Expected;
  } cases[] = {
      {String(250, u'a'), String(200, u'a')},
      {String(200, u'b'), String(200, u'b')},
      // The pair would straddle the cut: it is left out whole.
      {String(199, u'c') + face + u"d", String(199, u'c')},
      {String(198, u'e') + face + u"f", String(198, u'e') + face},
  };
  for (const auto& c : cases) {
    Load("<p id=p>x</p>");
    AddMarked(ById(u"p"), u"_added")->AddChild(&TTextElement::ClassRef)->SetContent(c.Text);
    E->Refresh(false);
    // The whole content of the span is compared, so this also shows that nothing is appended where
    // a text was cut.
    EXPECT_EQ(Between(E->ChangesReport(), u"<span class=\"content\">", u"</span>"), EscapeHTMLText(c.Expected))
        << c.Text.size();
  }
}

TEST_F(ReportsTest, ReportOfAHundredThousandChangesIsComplete) {
  std::string html = "<p>";
  // Even numbers give deletions and odd ones insertions, 50000 of each. Number 99999 is an
  // insertion, so the last _added element found below is also the last change of all.
  for (int i = 0; i < 100000; i++) html += i % 2 ? "<span class=_added>ab</span> " : "<span class=_deleted>c</span> ";
  Load(html + "</p>");
  const String r = E->ChangesReport();
  EXPECT_EQ(Count(r, u"class=\"added\""), 50000u);
  EXPECT_EQ(Count(r, u"class=\"deleted\""), 50000u);
  // The last change's position is the one the element itself answers.
  TElement* last = nullptr;
  for (TElement* e = E->Doc()->NextElement(); e; e = e->NextElement())
    if (e->HasClass(u"_added")) last = e;
  ASSERT_NE(last, nullptr);
  // The last "<a " opens the link of the final entry, and its pos is the first one behind that
  // point.
  EXPECT_EQ(Between(r, u"pos=\"", u"\"", r.rfind(u"<a ")), rtl::IntToStr(last->AbsoluteLinePosition()));
}

TEST_F(ReportsTest, AcceptingKeepsInsertionsWithoutMarkAndDropsDeletions) {
  // The outer deletion holds both a deletion and an insertion. Accepting drops it whole, so the
  // inserted "five" goes too and "one ", "two", " " and "six" remain.
  Load("<p id=p>one <span id=a class=\"x _added\" title=\"&lt;b&gt;Ann&lt;/b&gt; now\">two</span> "
       "<span class=_deleted>three <span class=_deleted>four</span> <span class=_added>five</span></span>six</p>");
  const String before = Html();
  E->ApplyAllChanges();
  TElement* a = ById(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->HasClass(u"_added"));
  EXPECT_TRUE(a->HasClass(u"x"));
  // No author and time stay behind as the accepted text's tooltip.
  EXPECT_EQ(a->GetAttribute(u"title"), u"");
  EXPECT_EQ(ById(u"p")->InnerText(), u"one two six");
  EXPECT_EQ(E->ChangesReport(), u"<body></body>");
  // The caret may end up nowhere, but it must not stay on an element that was removed from the
  // document.
  EXPECT_TRUE(E->Current() == nullptr || E->Current()->Document == E->Doc());
  // One undo brings the tracked document back.
  ASSERT_TRUE(E->CanUndo());
  E->Undo();
  EXPECT_EQ(Html(), before);
}

TEST_F(ReportsTest, AcceptingWithoutChangesRecordsNothing) {
  Load("<p>plain</p>");
  E->ApplyAllChanges();
  // With nothing to accept there must be neither an undo step nor a modified mark, or the user
  // could undo a change that never happened.
  EXPECT_FALSE(E->CanUndo());
  EXPECT_FALSE(E->Modified());
}

TEST_F(ReportsTest, AcceptingTenThousandNestedDeletions) {
  Load("<p id=p>keep</p>");
  TElement* at = ById(u"p");
  // Each new element becomes the parent of the next, giving a chain 10000 deep with the text at
  // its bottom. Removing the outermost one takes all the others with it.
  for (int i = 0; i < 10000; i++) at = AddMarked(at, u"_deleted");
  at->AddChild(&TTextElement::ClassRef)->SetContent(u"gone");
  E->Refresh(false);
  // The caret is put into text that is about to go, so accepting has to move it to an element that
  // survives.
  E->SetCurrent(Text(u"gone"));
  // The walk and the removal are under test here; the undo snapshot writes the body's markup
  // recursively, which a tree this deep would overflow.
  E->DisableHistory = true;
  E->ApplyAllChanges();
  EXPECT_EQ(ById(u"p")->InnerText(), u"keep");
  EXPECT_EQ(ById(u"p")->ChildCount(), 1);
  ASSERT_NE(E->Current(), nullptr);
  EXPECT_EQ(E->Current()->Document, E->Doc());
}

TEST_F(ReportsTest, ContentsAndSearchAreTheDocumentsAndEmptyWithoutOne) {
  Load("<h1>Alpha &amp; beta</h1><p>gamma delta</p><h2>Epsilon</h2><p>delta gamma</p>");
  EXPECT_EQ(E->CreateTableofContents(), E->Doc()->CreateTableofContents());
  EXPECT_NE(E->CreateTableofContents().find(u"Alpha &amp; beta"), String::npos);
  // The editor's search with one argument must equal the document's search with true as its second
  // argument.
  EXPECT_EQ(E->CreateSearchResult(u"gamma"), E->Doc()->CreateSearchResult(u"gamma", true));
  // Both paragraphs contain the word once, and each hit brings one span.
  EXPECT_EQ(Count(E->CreateSearchResult(u"gamma"), u"<span>"), 2u);
  THtmlEditor bare;
  EXPECT_EQ(bare.CreateTableofContents(), u"");
  EXPECT_EQ(bare.CreateSearchResult(u"gamma"), u"");
}

TEST_F(ReportsTest, AnInstalledSchemaReplacesThePreviousOne) {
  Load("<p id=p>x</p>");
  // Builds a schema in which p may hold one named child tag, any number of times.
  const auto schema = [](const char* Child) {
    return rtl::UTF8ToUTF16(std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                        "<xs:element name=\"p\"><xs:complexType><xs:choice maxOccurs=\"unbounded\">"
                                        "<xs:element ref=\"") +
                            Child + "\"/></xs:choice></xs:complexType></xs:element></xs:schema>");
  };
  // Before a schema is installed the tag is allowed, so the refusal after the next call comes from
  // the schema alone.
  EXPECT_TRUE(E->SchemaAllows(ById(u"p"), u"a"));
  E->SetEditSchema(schema("b"));
  EXPECT_FALSE(E->SchemaAllows(ById(u"p"), u"a"));
  EXPECT_TRUE(E->SchemaAllows(ById(u"p"), u"b"));
  E->SetEditSchema(schema("a"));
  EXPECT_TRUE(E->SchemaAllows(ById(u"p"), u"a"));
  // Had the second schema been added to the first, b would still be allowed here.
  EXPECT_FALSE(E->SchemaAllows(ById(u"p"), u"b"));
}

TEST_F(ReportsTest, TheWordCheckAsksTheHandlerThenTheServiceAndTakesShortWords) {
  Load("<p>x</p>");
  // With neither handler nor service, a word counts as right and a correction reports failure.
  EXPECT_TRUE(E->CheckWord(u"anything"));
  String replacement;
  EXPECT_FALSE(E->CorrectWord(nullptr, u"teh", replacement));
  TListSpellService service;
  service.Wrong = u"teh";
  TServiceSlot slot(&service);
  EXPECT_FALSE(E->CheckWord(u"teh"));
  EXPECT_TRUE(E->CheckWord(u"the"));
  EXPECT_TRUE(E->CorrectWord(nullptr, u"teh", replacement));
  EXPECT_EQ(replacement, u"[teh]");
  // The host's handlers come first.
  E->OnSpellCheck = [](THtmlEditor*, const String& W) { return W == u"teh"; };
  // A false from the handler is final: the service would have returned true for the same word.
  E->OnWordCorrection = [](THtmlEditor*, TElement*, const String&, String&) { return false; };
  EXPECT_TRUE(E->CheckWord(u"teh"));
  EXPECT_FALSE(E->CheckWord(u"the"));
  EXPECT_FALSE(E->CorrectWord(nullptr, u"teh", replacement));
  // A word of one letter is always right.
  E->OnSpellCheck = [](THtmlEditor*, const String&) { return false; };
  EXPECT_TRUE(E->CheckWord(u"a"));
  EXPECT_FALSE(E->CheckWord(u"ab"));
}

TEST_F(ReportsTest, SpellCheckingMarksTheRunsOfRejectedWords) {
  Load("<p id=p>good badd <b>fine</b> 123</p>");
  E->SetSpellChecking(true);
  std::vector<String> asked;
  E->OnSpellCheck = [&](THtmlEditor*, const String& W) {
    asked.push_back(W);
    return W != u"badd";
  };
  TElement* p = ById(u"p");
  p->ProcessSpellcheck();
  EXPECT_TRUE(p->Flags.Contains(efSpellChecked));
  // Words are asked in document order, into the bold child as well. The number 123 is never passed
  // to the handler.
  EXPECT_EQ(asked, (std::vector<String>{u"good", u"badd", u"fine"}));
  int marked = 0;
  for (THtLineBlock* b = p->FirstRun(); b; b = NextVisible(b))
    if (b->Flags.Contains(trfSpellIncorrect)) {
      ++marked;
      // The flagged run holds the rejected word alone, without "good" or the spaces beside it, so
      // the mark covers just that word.
      EXPECT_EQ(RunContentText(b), u"badd");
    }
  EXPECT_EQ(marked, 1);
  // Without spell checking nothing is asked.
  asked.clear();
  E->SetSpellChecking(false);
  p->ProcessSpellcheck();
  EXPECT_TRUE(asked.empty());
}

TEST_F(ReportsTest, SuggestionsNeedASpellingService) {
  Load("<p>good wrongg</p>");
  E->SetSpellChecking(true);
  E->OnSpellCheck = [](THtmlEditor*, const String& W) { return W != u"wrongg"; };
  E->ShowNextMisspelledWord();
  // The handler alone can find the word, but suggestions come from the service; without one no
  // toolbar is even created.
  EXPECT_EQ(E->SpellToolbar(), nullptr);
  E->ShowSpellcheckerSuggestions();
  EXPECT_EQ(E->SpellToolbar(), nullptr);
  // With a service the toolbar lists its suggestions, escaped, and the word last.
  TListSpellService service;
  TServiceSlot slot(&service);
  // The service's rejected word is left empty, so it would accept wrongg itself. The handler
  // decides that the word is wrong and the service only supplies the suggestions.
  E->ShowSpellcheckerSuggestions();
  ASSERT_NE(E->SpellToolbar(), nullptr);
  const auto& items = E->SpellToolbar()->Items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Content, u"WRONGG");
  EXPECT_EQ(items[1].Content, u"&lt;x&gt;");
  EXPECT_EQ(items[2].Content, u"wrongg");
  // Off a misspelled word the toolbars are hidden.
  E->CaretStart();
  E->ShowSpellcheckerSuggestions();
  // The toolbar object is kept and hidden, so its pointer is not null any more.
  EXPECT_FALSE(E->SpellToolbar()->Visible());
}

TEST_F(ReportsTest, NextMisspelledWordTakesTheCaretSelectsAndScrolls) {
  std::string html = "<p id=first>start here</p>";
  // Eighty paragraphs before the word and eighty behind it make the document long enough that
  // reaching the word has to scroll.
  for (int i = 0; i < 80; i++) html += "<p>fine words only</p>";
  html += "<p>then wrongg word</p>";
  for (int i = 0; i < 80; i++) html += "<p>fine words only</p>";
  Load(html);
  E->SetSpellChecking(true);
  E->OnSpellCheck = [](THtmlEditor*, const String& W) { return W != u"wrongg"; };
  E->CaretStart();
  const float offset = E->OffsetY;
  E->ShowNextMisspelledWord();
  ASSERT_NE(E->Current(), nullptr);
  ASSERT_TRUE(E->Current()->IsText());
  // The caret counts characters from 1. In "then wrongg word" the word begins at index 5, so the
  // caret stands at 6.
  EXPECT_EQ(static_cast<TTextElement*>(E->Current())->Text.substr(size_t(E->Caret.CurrentChar - 1), 6), u"wrongg");
  EXPECT_EQ(E->Selection()->Text(), u"wrongg");
  EXPECT_GT(E->OffsetY, offset);
  // While the scroll runs, only this flag is set; the suggestions wait for its end.
  EXPECT_TRUE(E->ShowSpellCheckerAfterScroll());
  EXPECT_EQ(E->SpellToolbar(), nullptr);
  // The end of the scroll shows the suggestions once.
  E->EndSmoothScroll();
  EXPECT_FALSE(E->ShowSpellCheckerAfterScroll());

  // Alt+F7 goes to the same word from the start, in a read-only editor too.
  E->SetReadOnly(true);
  // The search runs forward from the caret, so the caret has to return to the start to find the
  // same word again.
  E->CaretStart();
  uint16_t key = 118;
  char16_t ch = 0;
  E->KeyDown(key, ch, fmx::TShiftState{fmx::ssAlt});
  EXPECT_EQ(E->Selection()->Text(), u"wrongg");
}

TEST_F(ReportsTest, NoMisspelledWordAfterTheCaretLeavesItWhereItWas) {
  Load("<p>wrongg first</p><p>then fine words</p>");
  E->SetSpellChecking(true);
  E->OnSpellCheck = [](THtmlEditor*, const String& W) { return W != u"wrongg"; };
  E->SetCurrent(Text(u"then"));
  E->Caret.CurrentChar = 3;
  TElement* before = E->Current();
  // The only wrong word lies before the caret and the search does not wrap round, so caret and
  // selection stay untouched.
  E->ShowNextMisspelledWord();
  EXPECT_EQ(E->Current(), before);
  EXPECT_EQ(E->Caret.CurrentChar, 3);
  EXPECT_FALSE(E->Selected());
}

TEST_F(ReportsTest, AcceptingAHundredThousandChangesSideBySide) {
  std::string html = "<p id=p>";
  for (int i = 0; i < 100000; i++) html += i % 2 ? "<span class=_added>a</span>" : "<span class=_deleted>d</span>";
  Load(html + "</p>");
  E->ApplyAllChanges();
  // The 50000 accepted spans remain separate children, each with its one letter; they are not
  // joined into one.
  EXPECT_EQ(ById(u"p")->ChildCount(), 50000);
  EXPECT_EQ(ById(u"p")->InnerText(), String(50000, u'a'));
  EXPECT_EQ(E->ChangesReport(), u"<body></body>");
}
