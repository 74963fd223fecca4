// The e-invoice model without a window: the XML document it reads through, detection, key values,
// the dump and its grid rows, attachments, and the element labels.
#include "viewer/einvoice_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "markup/xml_node.h"
#include "rtl/base64.h"
#include "rtl/files.h"
#include "viewer/ebill_words.h"
#include "viewer/ebill_xml_dom.h"
#include "viewer/tools.h"
#include "fake_opener.h"
#include "../markup/alloc_faults.h"

namespace {

using namespace qv;
using rtl::String;

// The environment variable QV_CORPUS wins over the folder beside the source tree. The check is for
// null, so a variable set to an empty string is taken as it stands. The folder need not exist: the
// tests that use it look for "zugferd-cii" in it and skip themselves when that is missing.
std::string Corpus() {
  const char* c = std::getenv("QV_CORPUS");
  return c ? c : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

// Takes the text by pointer and length, so a zero byte inside a test document would not cut it
// short. The third argument of LoadEInvoice is left at its default, which keeps the dump lines;
// the tests that want the rows alone pass false themselves.
TEInvoice Load(const std::string& Text) { return LoadEInvoice(reinterpret_cast<const uint8_t*>(Text.data()), Text.size()); }

// Passes no reading, so the document is read the default way, in one pass where its form allows
// it. Tests hold the pointer in a variable for as long as they use nodes, because
// DocumentElement() hands out a plain pointer. A refused text throws EEBillXML out of here.
std::unique_ptr<TEBillXMLDocument> Doc(const std::string& Text) {
  return std::make_unique<TEBillXMLDocument>(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
}

// The corpus invoices of both folders; none without the corpus.
std::vector<std::string> CorpusInvoicePaths() {
  std::vector<std::string> paths;
  const std::string dir = Corpus();
  // One folder stands for the whole corpus: if "zugferd-cii" is there, "xrechnung-ubl" is expected
  // too, and the iterator throws if it is not. The order of a directory iterator is unspecified,
  // so callers must not rely on the order of the paths. The list still holds xml_invalid_1.xml,
  // which callers sort out.
  if (!std::filesystem::is_directory(dir + "/zugferd-cii")) return paths;
  for (const char* folder : {"xrechnung-ubl", "zugferd-cii"})
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + folder)) paths.push_back(e.path().string());
  return paths;
}

rtl::TBytes ReadBytes(const std::string& Path) {
  rtl::TBytes bytes;
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
  // function that returns one. After a failed read the test is marked failed and goes on with
  // whatever the buffer holds.
  EXPECT_EQ(rtl::TryReadFile(Path, bytes), rtl::frOk) << Path;
  return bytes;
}

// The message a document is refused with, empty when it is read.
String RefusalOf(const uint8_t* Data, size_t Size, TEBillXMLReading Reading) {
  try {
    // Builds a temporary for its constructor's sake and drops it at once; reading happens in the
    // constructor, so a refusal shows as a throw here. Other exception types are not caught and
    // end the test.
    TEBillXMLDocument(Data, Size, Reading);
  } catch (const EEBillXML& e) {
    return e.Message();
  }
  return String();
}

TEInvoice LoadFile(const std::string& Path) {
  rtl::TBytes bytes;
  // The bytes live until the return, so the invoice handed back must not be expected to lead back
  // to them. A file that cannot be read fails the test here but is still passed on to
  // LoadEInvoice.
  EXPECT_EQ(rtl::TryReadFile(Path, bytes), rtl::frOk) << Path;
  return LoadEInvoice(bytes.data(), bytes.size());
}

// An open start tag with its three namespaces: a test appends its content and has to close it with
// "</Invoice>". It ends without blanks, so the first element a test appends is also the first
// child node of the root.
const std::string UBLHead =
    R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" )"
    R"(xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2" )"
    R"(xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2">)";

// ---- The document model ----

TEST(EInvoiceXML, RefusesWhatIsNotWellFormed) {
  const std::string deep = std::string(1025 * 3, ' ');
  // The two byte cases are broken in different ways. C3 announces a two-byte character but 28 is
  // no continuation byte; ED A0 80 has the right shape but encodes the surrogate D800, which UTF-8
  // forbids. The entity case with a DOCTYPE shows that even a declared entity is refused rather
  // than expanded.
  struct Case {
    std::string Text;
    const char16_t* Reason;  // a part of the message
  } cases[] = {
      {"<a><b></a>", u"passt nicht"},
      {"<a><b>", u"nicht geschlossen"},
      {"<a/><b/>", u"Zweites Wurzelelement"},
      {"<a/>tail", u"Text nach dem Wurzelelement"},
      {"<a>&nbsp;</a>", u"Entität"},
      {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", u"Entität"},
      {"<a>\xC3\x28</a>", u"UTF-8"},
      {"<a>\xED\xA0\x80</a>", u"UTF-8"},
      {"", u"Wurzelelement"},
      {"<?xml version=\"1.0\"?>  ", u"Wurzelelement"},
      {"<a x=1/>", u"Anführungszeichen"},
      {"<a>&#0;</a>", u"Zeichenverweis"},
      // Faults behind a run of plain text (Base64 and letters on both sides of '&', '<' and ']').
      {"<a>QUJD+/09azAZ]]>x</a>", u"]]>"},
      {"<a>QUJD+/09azAZ]x&nbsp;</a>", u"Entität"},
      {"<a>QUJD+/09\xC3\xA4zAZ</b>", u"passt nicht"},
      {"<a>QUJD+/09azAZ", u"nicht geschlossen"},
  };
  // A tag of many attributes, one of them twice (found past the first few).
  std::string many = "<a";
  // Gives k0 to k39, all different. The loop below repeats the first, the last and one from the
  // middle, so a search that looks at just the first few names, or just the neighbour, would let
  // one of them through.
  for (int i = 0; i < 40; ++i) many += " k" + std::to_string(i) + "=\"\"";
  for (const char* again : {" k0=\"\"", " k39=\"\"", " k17=\"\""}) {
    const std::string text = many + again + "/>";
    for (TEBillXMLReading reading : {erOnePass, erMarkupTree}) {
      try {
        // The failure line after the constructor is reached just when nothing was thrown. Both
        // readings are tried because they find duplicates in their own code but must refuse with
        // the same word.
        TEBillXMLDocument(reinterpret_cast<const uint8_t*>(text.data()), text.size(), reading);
        ADD_FAILURE() << "accepted" << again;
      } catch (const EEBillXML& e) {
        EXPECT_NE(e.Message().find(u"doppelt"), String::npos) << again;
      }
    }
  }
  // The counter-check: the same forty attributes without a repeat are read. Without it, a reader
  // that refused long tags for another reason could pass the loop above.
  EXPECT_EQ(Doc(many + "/>")->DocumentElement()->Attributes.size(), 40u);
  for (const Case& c : cases) {
    try {
      Doc(c.Text);
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const EEBillXML& e) {
      // Compares a part of the message, so wording around it, such as a position, may change
      // without breaking the table. A new case needs a fragment that tells its reason from the
      // others.
      EXPECT_NE(e.Message().find(c.Reason), String::npos) << c.Text << " -> " << rtl::UTF16ToUTF8(e.Message());
    }
  }
  // Nesting: the bound itself is read, one level more is refused.
  std::string ok, tooDeep;
  // Opens and closes exactly as many elements as the bound allows: with a bound of 3 this would be
  // "<a><a><a></a></a></a>". Wrapping that in <r> below makes the innermost element the fourth
  // level, which must throw.
  for (int i = 0; i < MaxXMLNestingLevel; ++i) ok += "<a>";
  for (int i = 0; i < MaxXMLNestingLevel; ++i) ok += "</a>";
  EXPECT_NO_THROW(Doc(ok));
  tooDeep = "<r>" + ok + "</r>";
  EXPECT_THROW(Doc(tooDeep), EEBillXML);
}

TEST(EInvoiceXML, ChildrenInDocumentOrderWithTextAndComments) {
  auto doc = Doc("<?xml version=\"1.0\"?><!DOCTYPE p:a><p:a xmlns:p=\"urn:x\" k=\"v&amp;w\">lead<!--c--><p:b>x &lt; y</p:b>"
                 "tail<c/><d><![CDATA[z<]]></d></p:a>");
  const TEBillXMLNode* a = doc->DocumentElement();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NodeName, u"a");
  EXPECT_EQ(a->NamespaceURI, u"urn:x");
  EXPECT_EQ(a->Attribute(u"k"), u"v&w");
  std::vector<String> names;
  for (const TEBillXMLNode* c : a->ChildNodes) names.emplace_back(c->NodeName);
  // The comment splits the text before and after it into nodes of their own, and NodeName is the
  // local name, so "p:b" shows as "b". The document type and the XML declaration leave no node.
  // The indexes used below are positions in this list.
  EXPECT_EQ(names, (std::vector<String>{u"#text", u"#comment", u"b", u"#text", u"c", u"d"}));
  EXPECT_EQ(a->ChildNodes[0]->Value, u"lead");
  EXPECT_EQ(a->ChildNodes[1]->Value, u"c");
  EXPECT_TRUE(a->ChildNodes[2]->IsTextElement());
  EXPECT_EQ(a->ChildNodes[2]->Text(), u"x < y");
  EXPECT_FALSE(a->ChildNodes[4]->IsTextElement());  // an empty element
  // The section ends at the first "]]>", so its content is "z<", and the '<' in it opens no tag.
  // Text() gives it like ordinary text.
  EXPECT_EQ(a->ChildNodes[5]->Text(), u"z<");
}

TEST(EInvoiceXML, NamespacesFollowTheirScopes) {
  // The same tag in and out of a redeclaring element; attributes that declare nothing change no
  // scope; a prefix declared on the element itself applies to it.
  auto doc = Doc("<r xmlns=\"urn:a\"><x k=\"1\"><y/></x><s xmlns=\"urn:b\"><x/></s><x/>"
                 "<q:z xmlns:q=\"urn:q\" xmlnsfoo=\"no\"/></r>");
  const TEBillXMLNode* r = doc->DocumentElement();
  ASSERT_TRUE(r);
  // The indexes below follow the source: 0 is the first x, 1 is s, 2 is the x after s, 3 is q:z.
  // The size is asserted first because reading past the end would crash the test instead of
  // failing it.
  ASSERT_EQ(r->ChildNodes.size(), 4u);
  EXPECT_EQ(r->ChildNodes[0]->NamespaceURI, u"urn:a");
  EXPECT_EQ(r->ChildNodes[0]->ChildNodes[0]->NamespaceURI, u"urn:a");
  EXPECT_EQ(r->ChildNodes[1]->NamespaceURI, u"urn:b");
  EXPECT_EQ(r->ChildNodes[1]->ChildNodes[0]->NamespaceURI, u"urn:b");
  // The same tag "x" as in s, but after the end of s: the default namespace must be back at
  // "urn:a". A reader that remembers the namespace by tag name and does not drop it when the scope
  // ends would answer "urn:b" here.
  EXPECT_EQ(r->ChildNodes[2]->NamespaceURI, u"urn:a");
  EXPECT_EQ(r->ChildNodes[3]->NamespaceURI, u"urn:q");
}

// Read in one pass, a document has the nodes the markup tree gives: its leading and blank texts,
// "xml:space", texts joined across sections and instructions, references, attribute order and
// namespaces; the forms the markup reader treats its own way are read through it.
TEST(EInvoiceXML, OnePassGivesTheNodesOfTheMarkupTree) {
  // OnePass tells which reader is expected to have done the work; false means the document was
  // passed on to the markup tree although one pass was asked for. The limit for character
  // references shows in two cases: "&#00000065;" with eight digits stays in one pass,
  // "&#000000065;" with nine does not, and both mean 'A'.
  struct Case {
    std::string Text;
    bool OnePass;
  } cases[] = {
      {"<a> <!--c--> x</a>", true},
      {"<a>x<b/> </a>", true},
      {"<a><![CDATA[y]]> </a>", true},
      {"<a>\n<![CDATA[y]]></a>", true},
      {"<a>abc<![CDATA[x]]>def<?pi?>ghi<!--c-->j<b/>k</a>", true},
      {"<a xml:space=\"preserve\">  <b> <c/> </b>  </a>", true},
      {"<a xml:space=\"default\"> <b/> </a>", true},
      {"<a>&#65;&#x42;&lt;&amp;&quot;&apos;&gt;&#x1F600;&#00000065;</a>", true},
      {"<a>&#32;<b/>&#x20;</a>", true},
      {"<a>\x01\t<b/></a>", true},
      {"<a z=\"1\" b='&amp;2' xmlns:p=\"u\" p:b=\"3\"><p:c xmlns:p=\"v\"><p:d/></p:c><p:e/><:f/></a>", true},
      {"<r xmlns=\"urn:a\"><x/><s xmlns=\"\"><x/></s><y xmlns:q=\"urn:q\"><q:z/></y><x/></r>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<a>\r\n <b>\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80</b>\r\n</a>\r\n<!--t-->", true},
      {"<a><b></b ><c/ ></a  >", false},  // "<c/ >" is no tag: refused either way
      {"<!-->x--><a/>", true},
      {"<?pi a>b?><a/>", true},
      {"<a>&#000000065;</a>", false},
      {"<\xC3\xA4/>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<a><?xml version='1.0' encoding='utf-8'?>\xC3\xA4</a>", false},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.Text.data());
    // The refusals are compared first, since a document that is refused has no tree to compare.
    // Equal messages are enough for such a case, and its OnePass flag is not looked at.
    const String refused = RefusalOf(bytes, c.Text.size(), erOnePass);
    EXPECT_EQ(refused, RefusalOf(bytes, c.Text.size(), erMarkupTree)) << c.Text;
    if (!refused.empty()) continue;
    const TEBillXMLDocument one(bytes, c.Text.size()), markup(bytes, c.Text.size(), erMarkupTree);
    EXPECT_EQ(one.ReadInOnePass(), c.OnePass) << c.Text;
    EXPECT_FALSE(markup.ReadInOnePass());
    // The helper returns a description of the first difference it reports and an empty string for
    // equal trees. Comparing with "" and not with a flag puts that description into the failure
    // message.
    EXPECT_EQ(EBillXMLTreeDifference(one.DocumentElement(), markup.DocumentElement()), "") << c.Text;
  }
  // Every corpus invoice is read in one pass, to the same nodes; cut short, it is refused with
  // the same message.
  const std::vector<std::string> paths = CorpusInvoicePaths();
  // The table above has already been checked at this point; without the corpus the test is
  // reported as skipped, but failures from the table still count.
  if (paths.empty()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  size_t read = 0;
  for (const std::string& path : paths) {
    if (path.find("invalid") != std::string::npos) continue;
    const rtl::TBytes bytes = ReadBytes(path);
    const TEBillXMLDocument one(bytes.data(), bytes.size()), markup(bytes.data(), bytes.size(), erMarkupTree);
    EXPECT_TRUE(one.ReadInOnePass()) << path;
    EXPECT_EQ(EBillXMLTreeDifference(one.DocumentElement(), markup.DocumentElement()), "") << path;
    ++read;
    // Half of an invoice cannot hold the end tag of its root, so it must be refused. Where the cut
    // falls depends on the file, possibly within a tag, a value or a character, and both readings
    // have to name the same reason there.
    const size_t cut = bytes.size() / 2;
    const String refused = RefusalOf(bytes.data(), cut, erOnePass);
    EXPECT_FALSE(refused.empty()) << path;
    EXPECT_EQ(refused, RefusalOf(bytes.data(), cut, erMarkupTree)) << path;
  }
  // Guards against a loop that passes because it found nothing. The number agrees with the 12 UBL
  // and 11 CII invoices counted in CorpusInvoices; more files may be added without touching it.
  EXPECT_GE(read, 23u);
}

// An instruction holding '>' runs to its "?>" and a comment beginning with ">" or "->" to its
// "-->", before the root and inside it (the markup reader ends them early: the rest would be text,
// a tag in it an element, the end tag after it the wrong one, and a well-formed invoice refused).
TEST(EInvoiceXML, InstructionsAndCommentsRunToTheirEnd) {
  auto doc = Doc("<?pi <x> ?><!--><y/>--><a><?p y>z</q>?>t<b/><?p  >?><!---></b>--></a>");
  const TEBillXMLNode* a = doc->DocumentElement();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->NodeName, u"a");
  // Three children remain: text, b and the comment. Both instructions vanish without a node, and
  // neither the "</q>" in the first nor the "</b>" in the comment may count as an end tag. In
  // "<!---></b>-->" the opening takes "<!--", which leaves "-></b>" as the value.
  ASSERT_EQ(a->ChildNodes.size(), 3u);
  EXPECT_EQ(a->ChildNodes[0]->Kind, enText);
  EXPECT_EQ(a->ChildNodes[0]->Value, u"t");
  EXPECT_EQ(a->ChildNodes[1]->NodeName, u"b");
  EXPECT_EQ(a->ChildNodes[2]->Kind, enComment);
  EXPECT_EQ(a->ChildNodes[2]->Value, u"-></b>");
  // The same matter seen from the loaded invoice: if the instruction ended at the '>' between 1
  // and 2, the rest would join the text and the number would no longer read "7".
  const std::string invoice = UBLHead + "<cbc:ID>7<?note a=\"1>2\"?></cbc:ID></Invoice>";
  const TEInvoice inv = Load(invoice);
  EXPECT_TRUE(inv.Error.empty()) << rtl::UTF16ToUTF8(inv.Error);
  EXPECT_EQ(inv.Values.Number, u"7");
}

// An allocation that fails while a document is read, either way, raises and leaves nothing (the
// sanitizers see what a failed reading leaks); every other reading gives the whole tree.
TEST(EInvoiceXML, AFailedAllocationLeavesNothing) {
  // Twenty attributes with a reference in each value, so that the attribute list has to grow and
  // values cannot be taken over unchanged. Together with the section, the instruction, the
  // redeclared prefix and the kept blanks below, this puts allocations into many different steps
  // of a reading.
  std::string attrs;
  for (int i = 0; i < 20; ++i) attrs += " k" + std::to_string(i) + "=\"v&amp;" + std::to_string(i) + "\"";
  const std::string text = UBLHead + "<cbc:ID" + attrs + ">1</cbc:ID> <!--c--><cbc:Note>a<![CDATA[b]]>c<?p?>d</cbc:Note>"
                           "<cac:X xmlns:cac=\"urn:x\" xml:space=\"preserve\"> <cbc:Y>\xC3\xA4</cbc:Y> </cac:X></Invoice>";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (TEBillXMLReading reading : {erOnePass, erMarkupTree}) {
    SCOPED_TRACE(int(reading));
    // The body is run again and again with another allocation failing. Done() stands after the
    // constructor and before the dump, which separates the reading under test from the work of
    // describing it. The returned string covers the tree and the attribute count of cbc:ID, the
    // first child, so that a reading that lost something is noticed.
    qvtest::EveryAllocationFails([&](const std::function<void()>& Done) {
      const TEBillXMLDocument doc(bytes, text.size(), reading);
      Done();
      return rtl::UTF16ToUTF8(InvoiceDumpText(*doc.DocumentElement(), efUBL)) + "|" +
             std::to_string(doc.DocumentElement()->ChildNodes[0]->Attributes.size());
    });
  }
}

// ---- Detection ----

TEST(EInvoiceDetection, ByDocumentElementElseMarkers) {
  const std::string cbc = R"(xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2")";
  // The first cases are settled by the root's local name and namespace together; the prefix plays
  // no part. The last CII case has a foreign namespace but contains "rsm:CrossIndustryInvoice" and
  // "</ram", so the markers decide, while the plain Invoice in "urn:other" has no marker and stays
  // unknown.
  struct Case {
    std::string Text;
    TEInvoiceFormat Want;
  } cases[] = {
      {R"(<ubl:Invoice xmlns:ubl="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" )" + cbc +
           R"(><cbc:ID>1</cbc:ID></ubl:Invoice>)",
       efUBL},
      {R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"><ID>1</ID></Invoice>)", efUBL},
      {R"(<CreditNote xmlns="urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"><ID>1</ID></CreditNote>)",
       efUBL},
      {R"(<x:CrossIndustryInvoice xmlns:x="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"/>)", efCII},
      // The right name in a foreign namespace is no invoice, unless the markers say so.
      {R"(<Invoice xmlns="urn:other"><ID>1</ID></Invoice>)", efUnknown},
      {R"(<rsm:CrossIndustryInvoice xmlns:rsm="urn:other" xmlns:ram="urn:r"><ram:ID>1</ram:ID></rsm:CrossIndustryInvoice>)",
       efCII},
      {"<dummy></dummy>", efUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.Text).Format, c.Want) << c.Text;
  // UBL needs both of its markers, which the second line shows by leaving one out. The third text
  // carries the markers of both formats, and CII is the answer, so the order of the two checks
  // matters.
  EXPECT_EQ(DetectInvoiceByMarkers(u"ubl:Invoice </cac:"), efUBL);
  EXPECT_EQ(DetectInvoiceByMarkers(u"ubl:Invoice only"), efUnknown);
  EXPECT_EQ(DetectInvoiceByMarkers(u"</ram rsm:CrossIndustryInvoice ubl:Invoice </cac:"), efCII);
}

TEST(EInvoiceDetection, MalformedInvoiceNamesItsReasonElseUnknown) {
  const TEInvoice bad = Load("<rsm:CrossIndustryInvoice><ram:ID>1</ram:ID>");
  // rfind with start 0 can match only at the beginning, so this checks that the message starts
  // with SEInvoiceFailed. The reason from the reader follows it, and a failed invoice has no rows
  // at all.
  EXPECT_EQ(bad.Error.rfind(SEInvoiceFailed, 0), 0u) << rtl::UTF16ToUTF8(bad.Error);
  EXPECT_NE(bad.Error.find(u"nicht geschlossen"), String::npos);
  EXPECT_TRUE(bad.Rows.empty());
  // Cut short before any marker: the namespace names it.
  const TEInvoice cut = Load(R"(<!-- c --><Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"><ID>)");
  EXPECT_EQ(cut.Format, efUBL);
  EXPECT_NE(cut.Error.find(u"nicht geschlossen"), String::npos);
  // Not XML and no markers: simply no invoice.
  const TEInvoice none = Load("<a><b></a>");
  // This text is as malformed as the one above, yet no error is set because nothing marks it as an
  // invoice. The result is a single row with the "unknown" text and "-" for the number, so callers
  // can tell "broken invoice" from "no invoice" by Error.
  EXPECT_TRUE(none.Error.empty());
  EXPECT_EQ(none.Format, efUnknown);
  ASSERT_EQ(none.Rows.size(), 1u);
  EXPECT_EQ(none.Rows[0][0], SEInvoiceUnknown);
  EXPECT_EQ(none.Values.Number, u"-");
}

TEST(EInvoiceDetection, CorpusInvoices) {
  const std::string dir = Corpus();
  if (!std::filesystem::is_directory(dir + "/zugferd-cii")) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  int ubl = 0, cii = 0;
  for (const char* folder : {"xrechnung-ubl", "zugferd-cii"})
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + folder)) {
      const TEInvoice inv = LoadFile(e.path().string());
      const bool invalid = e.path().filename() == "xml_invalid_1.xml";
      EXPECT_TRUE(inv.Error.empty()) << e.path();
      // The folder gives the expected format, except for the one file that is no invoice. That
      // file must come out as unknown with an empty Error, just like any other foreign text.
      EXPECT_EQ(inv.Format, invalid ? efUnknown : std::string(folder) == "xrechnung-ubl" ? efUBL : efCII) << e.path();
      if (!invalid) {
        EXPECT_NE(inv.Values.Number, u"-") << e.path();
      }
      ubl += inv.Format == efUBL;
      cii += inv.Format == efCII;
    }
  // Exact counts, so adding invoices to either folder means changing these numbers. They also
  // catch an empty folder, for which the loop would pass without a check.
  EXPECT_EQ(ubl, 12);
  EXPECT_EQ(cii, 11);
}

// ---- Key values ----

// The five values as xmllint's path queries give them on corpus invoices ("-" where absent).
TEST(EInvoiceKeyValues, CorpusValues) {
  const std::string dir = Corpus();
  if (!std::filesystem::is_directory(dir + "/zugferd-cii")) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  // The date is rewritten as day.month.year, but the amount is the text of the file: "336.9" gets
  // no second decimal and "1344" gets none at all. A party that is missing gives "-" and does not
  // affect the other values.
  struct Case {
    const char* File;
    const char16_t *Number, *Date, *Amount, *Seller, *Buyer;
  } cases[] = {
      {"zugferd-cii/xml_basic_1.xml", u"471102", u"05.03.2020", u"235.62", u"Lieferant GmbH", u"Kunden AG Mitte"},
      {"zugferd-cii/04.05a-INVOICE_uncefact.xml", u"2020-1", u"03.01.2020", u"119.00", u"Rechnungssteller",
       u"Rechnungsempfänger"},
      {"xrechnung-ubl/01.01a-INVOICE_ubl.xml", u"123456XX", u"04.04.2016", u"336.9", u"[Seller trading name]", u"-"},
      {"xrechnung-ubl/03.07a-INVOICE_ubl.xml", u"1234567", u"13.04.2018", u"12829687.50", u"[Seller trading name]",
       u"[Buyer trading name]"},
      {"xrechnung-ubl/ubl-cn-peppol-en16931-r040-r120-HUF-slack.xml", u"1234567", u"13.04.2018", u"1344",
       u"[Seller name]", u"[Buyer name]"},
  };
  for (const Case& c : cases) {
    const TEInvoice inv = LoadFile(dir + "/" + c.File);
    EXPECT_EQ(inv.Values.Number, c.Number) << c.File;
    EXPECT_EQ(inv.Values.Date, c.Date) << c.File;
    EXPECT_EQ(inv.Values.Amount, c.Amount) << c.File;
    EXPECT_EQ(inv.Values.Seller, c.Seller) << c.File;
    EXPECT_EQ(inv.Values.Buyer, c.Buyer) << c.File;
  }
}

TEST(EInvoiceKeyValues, UBLOwnIdAndEachValueOnItsOwn) {
  const std::string text = UBLHead +
                           R"(<ext:UBLExtensions xmlns:ext="urn:e"><ext:X><cbc:ID>SIG</cbc:ID></ext:X></ext:UBLExtensions>)"
                           R"(<cbc:ID>R-1</cbc:ID><cbc:IssueDate>2024-02-30</cbc:IssueDate>)"
                           R"(<cac:AccountingSupplierParty><cac:Party><cac:PartyName><cbc:Name>S GmbH</cbc:Name>)"
                           R"(</cac:PartyName></cac:Party></cac:AccountingSupplierParty>)"
                           R"(<cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="EUR">12.50</cbc:PayableAmount>)"
                           R"(</cac:LegalMonetaryTotal></Invoice>)";
  const TEInvoice inv = Load(text);
  // The first cbc:ID in document order is "SIG" inside the extensions. The number has to come from
  // the ID directly below the root, so a search through all descendants would fail here.
  EXPECT_EQ(inv.Values.Number, u"R-1");
  EXPECT_EQ(inv.Values.Date, u"-");  // 30 February does not parse; the rest is still set
  EXPECT_EQ(inv.Values.Amount, u"12.50");
  EXPECT_EQ(inv.Values.Seller, u"S GmbH");
  EXPECT_EQ(inv.Values.Buyer, u"-");
}

TEST(EInvoiceKeyValues, CIIPathsIgnorePrefixes) {
  const std::string text =
      R"(<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100" xmlns:r="urn:r">)"
      R"(<r:ExchangedDocument><r:ID>471102</r:ID><r:IssueDateTime><u:DateTimeString xmlns:u="urn:u" format="102">20200305)"
      R"(</u:DateTimeString></r:IssueDateTime></r:ExchangedDocument><r:SupplyChainTradeTransaction>)"
      R"(<r:ApplicableHeaderTradeAgreement><r:SellerTradeParty><r:Name>Lieferant</r:Name></r:SellerTradeParty>)"
      R"(<r:BuyerTradeParty><r:Name>Kunde</r:Name></r:BuyerTradeParty></r:ApplicableHeaderTradeAgreement>)"
      R"(<r:ApplicableHeaderTradeSettlement><r:SpecifiedTradeSettlementHeaderMonetarySummation>)"
      R"(<r:DuePayableAmount>235.62</r:DuePayableAmount></r:SpecifiedTradeSettlementHeaderMonetarySummation>)"
      R"(</r:ApplicableHeaderTradeSettlement></r:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>)";
  const TEInvoice inv = Load(text);
  // Just the root has its proper namespace; the rest use "urn:r" and "urn:u" with unusual
  // prefixes. The paths must therefore go by local names. The date arrives as 20200305 and is
  // shown as 05.03.2020.
  EXPECT_EQ(inv.Format, efCII);
  EXPECT_EQ(inv.Values.Number, u"471102");
  EXPECT_EQ(inv.Values.Date, u"05.03.2020");
  EXPECT_EQ(inv.Values.Amount, u"235.62");
  EXPECT_EQ(inv.Values.Seller, u"Lieferant");
  EXPECT_EQ(inv.Values.Buyer, u"Kunde");
}

TEST(EInvoiceKeyValues, DateParsing) {
  // Parsing and formatting are checked together: both formats meet in the same day.month.year
  // text. 29 February 2024 is accepted as a leap day, whereas the same day in 2023 is in the list
  // of refused dates.
  EXPECT_EQ(FormatInvoiceDate(ParseCIIDate(u"20200305")), u"05.03.2020");
  EXPECT_EQ(FormatInvoiceDate(ParseUBLDate(u"2016-04-04")), u"04.04.2016");
  EXPECT_EQ(FormatInvoiceDate(ParseUBLDate(u"2024-02-29")), u"29.02.2024");
  // The CII form is exactly eight digits: seven, nine, hyphens, a letter and an empty text are
  // refused, and so is 20201305 for its month 13. The next loop does the same for the UBL form,
  // where "2020-3-05" fails for its short month and "2020-03-05T10" for what follows the day.
  for (const char16_t* bad : {u"2020035", u"202003051", u"2020-03-05", u"20201305", u"2020030x", u""})
    EXPECT_THROW(ParseCIIDate(bad), rtl::EConvertError) << rtl::UTF16ToUTF8(bad);
  for (const char16_t* bad : {u"20200305", u"2020-3-05", u"2020-03-05T10", u"2023-02-29", u"2020/03/05"})
    EXPECT_THROW(ParseUBLDate(bad), rtl::EConvertError) << rtl::UTF16ToUTF8(bad);
  try {
    ParseUBLDate(u"gestern");
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Ungültiges Datumsformat: gestern");
  }
}

// ---- Dump and grid ----

TEST(EInvoiceDump, OneLinePerNodeAndPairsJoined) {
  auto doc = Doc("<r><a>1</a><b><c>2</c></b><e/><!--n--></r>");
  // An element with text gives "name: value" and any other node its bare name, so b and the empty
  // e stand alone and the comment's own text is left out. The title line comes first and depends
  // on the format passed, not on the tree.
  EXPECT_EQ(InvoiceDumpText(*doc->DocumentElement(), efUBL),
            u"E-Rechnung Details (UBL-Format)\nr\na: 1\nb\nc: 2\ne\n#comment\n");
  // A binary object's Base64 stays one line, its blanks and line breaks left out.
  auto bin = Doc("<r><EmbeddedDocumentBinaryObject> QU\n JD \r\nRQ==\t</EmbeddedDocumentBinaryObject></r>");
  EXPECT_EQ(InvoiceDumpText(*bin->DocumentElement(), efUBL),
            u"E-Rechnung Details (UBL-Format)\nr\nEmbeddedDocumentBinaryObject: QUJDRQ==");
  // CR LF, a lone CR and a lone LF each end one line. The double break before d gives an empty
  // line, but the break at the very end does not add one.
  EXPECT_EQ(SplitDumpLines(u"a\r\nb\rc\n\nd\n"), (std::vector<String>{u"a", u"b", u"c", u"", u"d"}));
}

// The lines written straight from the tree are the lines of the dump's text, however a value's
// line breaks meet the breaks between nodes; the loaded invoice's lines and rows are those too.
TEST(EInvoiceDump, LinesWrittenFromTheTreeAreTheLinesOfTheText) {
  // Line breaks are written as "&#10;" and "&#13;" because a plain CR in XML text is normalised to
  // LF while a reference is not. Breaks at the start, at the end and several in a row are the
  // cases where a value's breaks touch those between nodes. Inside the CDATA section "&#10;" is no
  // reference and stays as written.
  const char* bodies[] = {
      "<cbc:ID>1</cbc:ID><cac:P><cbc:Name>a</cbc:Name></cac:P><e/><!--n-->",
      "<cbc:Note>one&#10;two</cbc:Note><cbc:Note>&#10;lead</cbc:Note><cbc:Note>trail&#10;</cbc:Note>",
      "<cbc:Note>a&#10;&#10;&#10;b</cbc:Note><cbc:Note>&#10;&#10;</cbc:Note><cbc:Note>&#10;&#10;&#10;&#10;&#10;</cbc:Note>",
      "<cbc:Note>a&#13;b</cbc:Note><cbc:Note>a&#13;&#10;b</cbc:Note><cbc:Note>a&#13;&#10;&#10;b</cbc:Note>",
      "<cbc:Note>end&#13;</cbc:Note><cac:X><cbc:Y>&#13;</cbc:Y></cac:X><cbc:Z>&#13;&#13;&#10;</cbc:Z>",
      "<cac:A><cac:B><cac:C/></cac:B></cac:A><cbc:K>k: v</cbc:K><cbc:ProfileID>p</cbc:ProfileID>",
      "<cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\"> QU&#10; JD&#13;&#10;RQ==\t"
      "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>",
      "<cbc:Note>x<!--c-->y</cbc:Note><cbc:Note><![CDATA[c&#10;d]]></cbc:Note>\n<cbc:T>\n</cbc:T>",
      "",
  };
  for (const char* body : bodies) {
    const std::string text = std::string("<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                                         "xmlns:cbc=\"c\" xmlns:cac=\"a\">") +
                             body + "</Invoice>";
    auto doc = Doc(text);
    // The slow way, whole text first and then the split, is the measure for the direct way.
    // Whoever changes InvoiceDumpText has to change InvoiceDumpLines with it, or the two part
    // here. The second comparison repeats this under the CII title.
    const std::vector<String> want = SplitDumpLines(InvoiceDumpText(*doc->DocumentElement(), efUBL));
    EXPECT_EQ(InvoiceDumpLines(*doc->DocumentElement(), efUBL), want) << body;
    EXPECT_EQ(SplitDumpLines(InvoiceDumpText(*doc->DocumentElement(), efCII)),
              InvoiceDumpLines(*doc->DocumentElement(), efCII))
        << body;
    const TEInvoice inv = Load(text);
    ASSERT_EQ(inv.Format, efUBL) << body;
    EXPECT_EQ(inv.DumpLines, want) << body;
    EXPECT_EQ(inv.Rows, FillGridRows(want)) << body;
    // The rows alone, the lines not kept: the same rows.
    const TEInvoice rows = LoadEInvoice(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
    EXPECT_TRUE(rows.DumpLines.empty()) << body;
    EXPECT_EQ(rows.Rows, inv.Rows) << body;
  }
}

// The loaded invoice is read in one walk over the tree: it holds what each function gives on its
// own, on every corpus invoice.
TEST(EInvoiceDump, OneWalkGivesWhatEachFunctionGives) {
  const std::vector<std::string> paths = CorpusInvoicePaths();
  if (paths.empty()) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  size_t checked = 0;
  for (const std::string& path : paths) {
    const rtl::TBytes bytes = ReadBytes(path);
    const TEInvoice inv = LoadEInvoice(bytes.data(), bytes.size());
    // Files without a detected format or with an error have no values to compare. They are left
    // out of the count, which must still reach 20 at the end so that a loader that fails
    // everywhere cannot pass.
    if (inv.Format == efUnknown || !inv.Error.empty()) continue;
    // The loaded invoice does not offer its tree here, so the same bytes are read a second time
    // and the separate functions work on that tree.
    const TEBillXMLDocument doc(bytes.data(), bytes.size());
    const TEBillXMLNode& root = *doc.DocumentElement();
    const TEInvoiceKeyValues v = InvoiceKeyValues(root, inv.Format);
    EXPECT_EQ(inv.Values.Number, v.Number) << path;
    EXPECT_EQ(inv.Values.Date, v.Date) << path;
    EXPECT_EQ(inv.Values.Amount, v.Amount) << path;
    EXPECT_EQ(inv.Values.Seller, v.Seller) << path;
    EXPECT_EQ(inv.Values.Buyer, v.Buyer) << path;
    const std::vector<TEInvoiceAttachment> atts = InvoiceAttachments(root);
    // Asserted, not expected, because the loop below uses one index for both lists.
    ASSERT_EQ(inv.Attachments.size(), atts.size()) << path;
    for (size_t i = 0; i < atts.size(); ++i) {
      EXPECT_EQ(inv.Attachments[i].Name, atts[i].Name) << path;
      EXPECT_EQ(inv.Attachments[i].Base64, atts[i].Base64) << path;
      EXPECT_EQ(inv.Attachments[i].MimeCode, atts[i].MimeCode) << path;
      EXPECT_EQ(inv.Attachments[i].FileName, atts[i].FileName) << path;
    }
    const std::vector<String> lines = SplitDumpLines(InvoiceDumpText(root, inv.Format));
    EXPECT_EQ(inv.DumpLines, lines) << path;
    EXPECT_EQ(inv.Rows, FillGridRows(lines)) << path;
    // Without the lines kept (as the view and qvtool load): the same rows, values and
    // attachments.
    const TEInvoice rows = LoadEInvoice(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(rows.DumpLines.empty()) << path;
    EXPECT_EQ(rows.Rows, inv.Rows) << path;
    EXPECT_EQ(rows.Values.Number, inv.Values.Number) << path;
    ASSERT_EQ(rows.Attachments.size(), atts.size()) << path;
    for (size_t i = 0; i < atts.size(); ++i) EXPECT_EQ(rows.Attachments[i].Base64, atts[i].Base64) << path;
    ++checked;
  }
  EXPECT_GE(checked, 20u);
}

TEST(EInvoiceGrid, RowsFromDumpLines) {
  using Rows = std::vector<TEInvoiceGridRow>;
  // A row has three cells. Headings fill them from the left; a pair takes the second and third.
  // With "A", "k: v" the pair fits beside the heading, but with "A", "B", "k: v" the second cell
  // is taken, so the pair moves to the next row. A heading after a pair leaves an empty row,
  // written as {}, before it starts its own.
  struct Case {
    const char* What;
    std::vector<String> Lines;
    Rows Want;
  } cases[] = {
      {"three headings share a row, a fourth starts the next", {u"A", u"B", u"C", u"D"}, {{u"A", u"B", u"C"}, {u"D", u"", u""}}},
      {"heading then pair: one row", {u"A", u"k: v"}, {{u"A", u"k", u"v"}}},
      {"two headings then pair: two rows", {u"A", u"B", u"k: v"}, {{u"A", u"B", u""}, {u"", u"k", u"v"}}},
      {"pair then heading leaves an empty row", {u"A", u"k: v", u"B"}, {{u"A", u"k", u"v"}, {}, {u"B", u"", u""}}},
      {"ProfileID never shown, ID shown",
       {u"ProfileID", u"ProfileID: x", u" profileid : y", u"ID: 7"},
       {{u"", u"ID", u"7"}}},
      {"#text and empty lines passed over", {u"A", u"", u"#text", u"k:  v  "}, {{u"A", u"k", u"v"}}},
      {"further lines of a value", {u"k: first", u"second", u"x: y"}, {{u"", u"k", u"first"}, {}, {u"second", u"x", u"y"}}},
      {"binary objects write no row", {u"A", u"EmbeddedDocumentBinaryObject: QUJD", u"AttachmentBinaryObject: QQ=="}, {{u"A", u"", u""}}},
      {"the value keeps what follows its first colon", {u"URI: http://x"}, {{u"", u"URI", u"http://x"}}},
  };
  // A further line of a value has no colon and is treated as a heading: "k: first", "second", "x:
  // y" gives the pair, an empty row, and then "second" with x and y beside it. Names are trimmed
  // and compared without regard to case, so " profileid : y" is skipped as well.
  for (const Case& c : cases) EXPECT_EQ(FillGridRows(c.Lines), c.Want) << c.What;
  // The skip test is the whole-word search on the four names, ASCII or not.
  for (const char16_t* t : {u"ProfileID", u"profileid", u"CustomizationID", u"GuidelineSpecifiedDocumentContextParameter",
                            u"ID", u"Profile", u"CustomizationID;ProfileID", u"x", u"ProfïleID", u"ProfileID ",
                            u"BusinessProcess", u"ProfileI", u"ProfileID: x", u"Profile1D", u"ProfileID;",
                            u";ProfileID", u"ProfileID;\u00e9", u"Profile-ID", u"PROFILEID"})
    EXPECT_EQ(IsSkippedGridName(t), PosWholeWord(t, u"CustomizationID;ProfileID;BusinessProcessSpecifiedDocumentContextParameter;"
                                                  u"GuidelineSpecifiedDocumentContextParameter") != 0)
        << rtl::UTF16ToUTF8(t);
  // The loop above just holds two functions against each other and would pass if both were wrong
  // in the same way. These two lines pin the answer itself.
  EXPECT_TRUE(IsSkippedGridName(u"ProfileID"));
  EXPECT_FALSE(IsSkippedGridName(u"ID"));
  // The grid grows with the dump: no fixed row limit.
  std::vector<String> many(5000, u"k: v");
  // Pairs that follow each other take one row apiece with no empty row between them, hence 5000
  // rows for 5000 lines.
  EXPECT_EQ(FillGridRows(many).size(), 5000u);
}

// ---- Attachments ----

TEST(EInvoiceAttachments, FromReferencesHoldingAnObject) {
  // The first reference has an ID but no object and must give no attachment. The party's ID lies
  // between the two references and must not become the name; that comes from the ID of the
  // reference that holds the object, "doc.pdf".
  const std::string text = UBLHead +
                           R"(<cbc:ID>1</cbc:ID><cac:AdditionalDocumentReference><cbc:ID>no-object</cbc:ID>)"
                           R"(</cac:AdditionalDocumentReference><cac:AccountingSupplierParty><cac:Party>)"
                           R"(<cac:PartyIdentification><cbc:ID>PARTY</cbc:ID></cac:PartyIdentification></cac:Party>)"
                           R"(</cac:AccountingSupplierParty><cac:AdditionalDocumentReference><cbc:ID>doc.pdf</cbc:ID>)"
                           R"(<cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf" filename="r.pdf">)"
                           "JVBE\n  Ri0x\r\n</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference></Invoice>";
  const TEInvoice inv = Load(text);
  ASSERT_EQ(inv.Attachments.size(), 1u);
  EXPECT_EQ(inv.Attachments[0].Name, u"doc.pdf");
  EXPECT_EQ(inv.Attachments[0].MimeCode, u"application/pdf");
  EXPECT_EQ(inv.Attachments[0].FileName, u"r.pdf");
  const rtl::TBytes data = rtl::DecodeBase64(inv.Attachments[0].Base64);
  // The object's text is broken after "JVBE" and indented; without blanks it is "JVBERi0x", which
  // decodes to the six bytes "%PDF-1".
  EXPECT_EQ(std::string(data.begin(), data.end()), "%PDF-1");
  for (const TEInvoiceGridRow& r : inv.Rows) EXPECT_NE(r[1], u"EmbeddedDocumentBinaryObject");

  // CII names the same things differently: the name is in IssuerAssignedID and the data in
  // AttachmentBinaryObject. The reference stands directly below the root here and is found all the
  // same.
  const TEInvoice cii = Load(
      R"(<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100" xmlns:ram="urn:r">)"
      R"(<ram:AdditionalReferencedDocument><ram:IssuerAssignedID>A1</ram:IssuerAssignedID>)"
      R"(<ram:AttachmentBinaryObject mimeCode="text/csv" filename="a.csv">YSxi</ram:AttachmentBinaryObject>)"
      R"(</ram:AdditionalReferencedDocument></rsm:CrossIndustryInvoice>)");
  ASSERT_EQ(cii.Attachments.size(), 1u);
  EXPECT_EQ(cii.Attachments[0].Name, u"A1");
  EXPECT_EQ(cii.Attachments[0].Base64, u"YSxi");
}

TEST(EInvoiceAttachments, CorpusAttachmentsArePDFs) {
  const std::string dir = Corpus();
  if (!std::filesystem::is_directory(dir + "/zugferd-cii")) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  struct Case {
    const char* File;
    size_t Count;
  } cases[] = {{"xrechnung-ubl/02.01a-INVOICE_ubl.xml", 1},
               {"xrechnung-ubl/03.07a-INVOICE_ubl.xml", 2},
               {"zugferd-cii/03.04a-INVOICE_uncefact.xml", 1},
               {"zugferd-cii/xml_xrechnung_2.xml", 1}};
  for (const Case& c : cases) {
    const TEInvoice inv = LoadFile(dir + "/" + c.File);
    ASSERT_EQ(inv.Attachments.size(), c.Count) << c.File;
    for (const TEInvoiceAttachment& a : inv.Attachments) {
      const rtl::TBytes data = rtl::DecodeBase64(a.Base64);
      // Must come before the next line, which copies five bytes from the start; with shorter data
      // that would read past the end.
      ASSERT_GT(data.size(), 5u) << c.File;
      EXPECT_EQ(std::string(data.begin(), data.begin() + 5), "%PDF-") << c.File;
      EXPECT_EQ(AttachmentTempName(a).substr(AttachmentTempName(a).size() - 4), u".pdf");
    }
  }
}

TEST(EInvoiceAttachments, CleanedFileNames) {
  // FileName is preferred to Id where it is given. Leading dots go, and characters outside a small
  // set become '_': "../x" turns into "_x". The MIME type picks the ending, and a type that is
  // empty or unlisted gives ".bin", so "a.sh" becomes "a.sh.bin". An ending that already fits is
  // not doubled: "Rechnung.PDF" becomes "Rechnung.pdf".
  struct Case {
    const char16_t* Id;
    const char16_t* FileName;
    const char16_t* Mime;
    String Want;
  } cases[] = {
      {u"../x", u"", u"application/pdf", u"_x.pdf"},
      {u"a", u".desktop", u"", u"desktop.bin"},
      {u"a.sh", u"", u"", u"a.sh.bin"},
      {u"R", u"Rechnung.PDF", u"application/pdf", u"Rechnung.pdf"},
      {u"b", u"", u"image/jpeg", u"b.jpg"},
      {u"t", u"", u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", u"t.xlsx"},
      {u"t", u"", u"application/vnd.oasis.opendocument.spreadsheet", u"t.ods"},
      {u"Grüße 1/2;rm -rf", u"", u"text/csv", u"Gr__e_1_2_rm_-rf.csv"},
      {u"...", u"", u"image/png", u"attachment.png"},
      {u"x", u"", u"text/html", u"x.bin"},
  };
  for (const Case& c : cases) {
    // The fields are filled by position: name, Base64, MIME type, file name. Reordering them in
    // the struct would compile and quietly mix up the table's columns, as they are given as texts
    // alike.
    TEInvoiceAttachment a{c.Id, u"", c.Mime, c.FileName};
    EXPECT_EQ(AttachmentTempName(a), c.Want) << rtl::UTF16ToUTF8(c.Id);
  }
  TEInvoiceAttachment longName{String(300, u'a'), u"", u"application/pdf", u""};
  const String n = AttachmentTempName(longName);
  // The limit of 100 includes the ending: 96 letters remain and ".pdf" takes the last four.
  // Cutting the finished name instead would lose the ending that tells the desktop what the file
  // is.
  EXPECT_EQ(n.size(), 100u);
  EXPECT_EQ(n.substr(96), u".pdf");
}

// Opening writes a private file and hands it to the opener only when asked; the opener is a
// stand-in on PATH that records its arguments.
TEST(EInvoiceAttachments, OpenWritesPrivateFileAndSpawnsOpener) {
  // The process id keeps test processes running at the same time out of each other's folders. The
  // opener puts its script into a "bin" folder of its own below this one, so the single remove_all
  // at the end takes both.
  const std::filesystem::path bin = std::filesystem::temp_directory_path() / ("einvoice-opener-" + std::to_string(getpid()));
  std::filesystem::create_directories(bin);
  // Has to be built before anything is opened, as it puts itself first on PATH, and has to live to
  // the end of the test, as its destructor puts the old PATH back.
  TFakeOpener opener(bin);

  const std::string text = UBLHead +
                           R"(<cbc:ID>1</cbc:ID><cac:AdditionalDocumentReference><cbc:ID>../evil name.pdf</cbc:ID>)"
                           R"(<cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf">JVBERi0x)"
                           R"(</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference></Invoice>)";
  const TEInvoice inv = Load(text);
  ASSERT_EQ(inv.Attachments.size(), 1u);
  EXPECT_FALSE(opener.Ran());  // loading opens nothing
  const std::string path = rtl::UTF16ToUTF8(OpenEInvoiceAttachment(inv.Attachments[0]));
  EXPECT_EQ(std::filesystem::path(path).filename(), "_evil_name.pdf");
  struct stat st {};
  // lstat does not follow a link, so a symbolic link in place of the file would fail the S_ISREG
  // check below.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The folder is checked as well as the file: 0600 keeps others from the content, 0700 on the
  // folder keeps them from the names in it. The struct is used again, so the file's mode has to be
  // checked before this call.
  ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "%PDF-1");
  }
  // The count "1" shows that the path arrives as a single argument. The call waits for the
  // detached opener to write its record, so it also serves as the check that the opener was run.
  EXPECT_EQ(opener.Arguments(), (std::pair<std::string, std::string>{"1", path}));

  // Saving writes the chosen path.
  const std::filesystem::path saved = bin / "saved.pdf";
  SaveEInvoiceAttachment(inv.Attachments[0], rtl::UTF8ToUTF16(saved.string()));
  // Six bytes is the length of "%PDF-1": the decoded data is saved, not the eight Base64
  // characters.
  EXPECT_EQ(std::filesystem::file_size(saved), 6u);
  std::filesystem::remove_all(bin);
}

// ---- Labels ----

TEST(EBillWords, LookupRules) {
  // An empty Label means the list has no entry. Upper and lower case do not matter, as ID, id and
  // Id show. The sentence ending in a colon must not be found as a term, nor may the dump's title
  // or the name of the binary object.
  struct Case {
    const char16_t* Name;
    const char16_t* Label;
  } cases[] = {
      {u"Invoice", u"Rechnung"},
      {u"CrossIndustryInvoice", u"Branchenübergreifende Rechnung"},
      {u"ID", u"Identifikation"},
      {u"id", u"Identifikation"},
      {u"Id", u"Identifikation"},
      {u"Name", u"Name"},
      {u"AdditionalDocumentReference", u"Zusätzlicher Dokumentverweis"},
      {u"AccountingSupplierParty", u"Buchhaltungslieferant"},
      {u"SellerTradeParty", u"Verkäuferpartei"},
      {u"PayableAmount", u"Zahlbarer Betrag"},
      {u"DuePayableAmount", u"Fälliger Zahlbetrag"},
      {u"DateTimeString", u"Datum und evtl. Uhrzeit"},
      {u"IBANID", u"IBAN (Internationale Bankkontonummer)"},
      {u"BICID", u"BIC (Bank Identifier Code)"},
      {u"EndpointID", u"Endpunkt-ID (Identifikation)"},
      {u"URI", u"Internetadresse (URL)"},
      {u"Value", u"Betrag"},
      {u"ChargeTotalAmount", u"Gesamtbetrag"},
      {u"SpecifiedLineTradeAgreement", u"Angegebenes Handelsabkommen der Position"},
      {u"EmbeddedDocumentBinaryObject", u""},
      {u"E-Rechnung Details (UBL-Format)", u""},
      {u"Hier sind die Begriffe mit ihren Übersetzungen:", u""},
      {u"Project reference", u""},
      {u"", u""},
  };
  // Taken before the first lookup of this test: 0 if nothing in the process has used the list yet,
  // 1 if an earlier test has. After the loop the count must be exactly 1 in both cases, however
  // many labels were looked up.
  const int32_t loadsBefore = EBillWordListLoadCount();
  for (const Case& c : cases) EXPECT_EQ(EBillWordList().Label(c.Name), c.Label) << rtl::UTF16ToUTF8(c.Name);
  // Where Label gives an empty text for an unknown name, the display text falls back to the name
  // itself.
  EXPECT_EQ(EBillDisplayText(u"Unbekannt"), u"Unbekannt");
  EXPECT_EQ(EBillDisplayText(u"invoice"), u"Rechnung");
  // Loaded once for the whole process.
  EXPECT_EQ(EBillWordListLoadCount(), 1);
  EXPECT_LE(loadsBefore, 1);
  // Every line of the resource is there: 171 lines in two blocks.
  EXPECT_EQ(EBillWordList().Lines().Count(), 171);
}

}  // namespace
