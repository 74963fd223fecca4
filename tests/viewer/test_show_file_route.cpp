/*
 * Drives the choice of view for a file and what each view then receives. Names go through
 * ViewerRouteFor with a stub registry, raw XML bytes through XMLFileViewFor, which decides between
 * invoice and text, and converted HTML through ConvertedViewsFor, which styles it for the page,
 * the editor and the stored document. ViewerFileProblem is tried on real paths and answers with a
 * message, empty for a readable regular file. Each test builds its own input, so their order does
 * not matter.
 */
#include "viewer/show_file_route.h"

#include "formats/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using qv::TViewerRoute;

// A registry with converters for "docx" and "pdf" only.
bool TestRegistry(rtl::StringView ext) { return ext == u"docx" || ext == u"pdf"; }

// A dot in a folder name is no extension: "d.x/noext" gives vrNothing just as "noext" does.
// "a.xlsx" gives vrNothing because the stub registry does not know it.
TEST(ViewerRoute, ByExtension) {
  struct Case {
    const char16_t* Name;
    TViewerRoute Want;
  } cases[] = {
      {u"bill.xml", TViewerRoute::vrEInvoice},    {u"BILL.XML", TViewerRoute::vrEInvoice},
      {u"noext", TViewerRoute::vrNothing},        {u"d.x/noext", TViewerRoute::vrNothing},
      {u"a.WMF", TViewerRoute::vrMetafile},       {u"a.emf", TViewerRoute::vrMetafile},
      {u"a.txt", TViewerRoute::vrText},           {u"a.CSV", TViewerRoute::vrText},
      {u"a.c", TViewerRoute::vrText},             {u"a.cs", TViewerRoute::vrText},
      {u"a.DOCX", TViewerRoute::vrConverter},     {u"a.pdf", TViewerRoute::vrConverter},
      {u"a.xlsx", TViewerRoute::vrNothing},       {u"a.cpp", TViewerRoute::vrNothing},
      {u"a.svg", TViewerRoute::vrEngine},         {u"a.XHTML", TViewerRoute::vrEngine},
      {u"a.htm", TViewerRoute::vrEngine},         {u"a.html", TViewerRoute::vrEngine},
  };
  // TestRegistry compares exactly, so "a.DOCX" can reach vrConverter only if the extension is
  // passed to the registry in lower case and without its dot.
  for (const Case& c : cases) EXPECT_EQ(qv::ViewerRouteFor(c.Name, TestRegistry), c.Want) << rtl::UTF16ToUTF8(c.Name);
  // A converter registered for html takes it over from the engine.
  EXPECT_EQ(qv::ViewerRouteFor(u"a.html", [](rtl::StringView e) { return e == u"html"; }), TViewerRoute::vrConverter);
}

TEST(ViewerRoute, XMLFilesAreInvoicesOrText) {
  const std::string ubl =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
      "<cbc:ID>R-1</cbc:ID></Invoice>";
  // The namespace is bound to a prefix here and is the default one in the UBL text; both have to
  // be recognised, and an empty root element is enough.
  const std::string cii =
      "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\">"
      "</rsm:CrossIndustryInvoice>";
  const struct {
    std::string Bytes;
    qv::TXMLFileView Want;
  } cases[] = {
      {ubl, qv::TXMLFileView::xvInvoice},
      {cii, qv::TXMLFileView::xvInvoice},
      {"<Invoice><ID>1</ID></Invoice>", qv::TXMLFileView::xvText},  // no invoice namespace
      {"<a/>", qv::TXMLFileView::xvText},
      {"", qv::TXMLFileView::xvText},
      {"kein <XML", qv::TXMLFileView::xvText},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::XMLFileViewFor(reinterpret_cast<const uint8_t*>(c.Bytes.data()), c.Bytes.size()), c.Want)
        << c.Bytes;
  // An invoice cut short is reported with the reader's message, not shown as text.
  const std::string cut = ubl.substr(0, ubl.size() - 4);
  // The cut takes "ice>" off the closing tag and leaves "</Invo". The namespace at the start still
  // marks the text as an invoice, so the reader fails and its error has to come through.
  try {
    qv::XMLFileViewFor(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
    ADD_FAILURE() << "no error";
  } catch (const qv::EOpenDocumentError& e) {
    // rfind from position 0 can match only at the start, so the fixed prefix is checked and the
    // reader's own wording after it stays free.
    EXPECT_EQ(rtl::UTF16ToUTF8(e.Message()).rfind("Fehler beim Verarbeiten der E-Rechnung: ", 0), 0u);
  }
  // The corpus file of text that is no XML stays text.
  const char* corpus = std::getenv("QV_CORPUS");
  const std::string invalid =
      (corpus ? std::string(corpus) : std::string(QV_SOURCE_DIR) + "/../shared/corpus") + "/zugferd-cii/xml_invalid_1.xml";
  std::ifstream in(invalid, std::ios::binary);
  // GTEST_SKIP returns from the test, so checks that need no corpus must stay above this line.
  if (!in) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(qv::XMLFileViewFor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), qv::TXMLFileView::xvText);
}

TEST(ViewerRoute, ConvertedViewsByExtension) {
  const rtl::String html = u"<p>x</p>";
  auto paged = [](const rtl::String& h) { return u"[paged]" + h; };
  const rtl::String grey(qv::GreyPageStyle), white(qv::WhitePageStyle), body(qv::GreyBodyStyle);

  // A PDF skips the paged step, and all three results are the same text.
  qv::TConvertedViews pdf = qv::ConvertedViewsFor(u".pdf", html, paged);
  EXPECT_EQ(pdf.PageHtml, body + html);
  EXPECT_EQ(pdf.EditorHtml, body + html);
  EXPECT_EQ(pdf.LastDoc, body + html);

  qv::TConvertedViews docx = qv::ConvertedViewsFor(u".DocX", html, paged);
  EXPECT_EQ(docx.EditorHtml, white + html);
  EXPECT_EQ(docx.LastDoc, white + html);
  EXPECT_EQ(docx.PageHtml, grey + u"[paged]" + html);

  // The editor shares the paged text here, while for docx it keeps the unpaged HTML under the
  // white style.
  qv::TConvertedViews rtf = qv::ConvertedViewsFor(u".rtf", html, paged);
  EXPECT_EQ(rtf.PageHtml, grey + u"[paged]" + html);
  EXPECT_EQ(rtf.EditorHtml, rtf.PageHtml);

  // No image converter: the paged step is skipped.
  EXPECT_EQ(qv::ConvertedViewsFor(u".docx", html, nullptr).PageHtml, grey + html);
}

TEST(ViewerRoute, FileProblems) {
  // mkdtemp replaces the six X characters in place, so the string has to be writable and holds the
  // real folder name afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "qv-route-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  std::ofstream(dir + "/ok.txt") << "x";
  // Opening a pipe for reading blocks until a writer comes. The file type therefore has to be
  // checked before any such open, or the test would hang.
  ASSERT_EQ(::mkfifo((dir + "/pipe.txt").c_str(), 0600), 0);
  auto problem = [&](const std::string& p) { return rtl::UTF16ToUTF8(qv::ViewerFileProblem(rtl::UTF8ToUTF16(p))); };
  EXPECT_EQ(problem(dir + "/ok.txt"), "");
  EXPECT_EQ(problem(dir + "/none.txt"), "Datei nicht gefunden: " + dir + "/none.txt");
  // A path that goes on below a regular file counts as not found, not as unreadable.
  EXPECT_EQ(problem(dir + "/ok.txt/below"), "Datei nicht gefunden: " + dir + "/ok.txt/below");
  EXPECT_EQ(problem(dir), "Kein lesbares Dokument: " + dir);
  EXPECT_EQ(problem(dir + "/pipe.txt"), "Kein lesbares Dokument: " + dir + "/pipe.txt");  // no hang
  EXPECT_EQ(problem("/dev/zero"), "Kein lesbares Dokument: /dev/zero");
  // The control character must appear in the message as the four visible characters \x01, not as
  // the raw byte.
  EXPECT_EQ(problem(dir + "/bad\x01.txt"), "Datei nicht gefunden: " + dir + "/bad\\x01.txt");
  std::filesystem::remove_all(dir);
}

}  // namespace
