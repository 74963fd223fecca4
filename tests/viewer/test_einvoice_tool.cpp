// qvtool einvoice, the e-invoice view without a window: its output contract on small invoices,
// every corpus invoice, and malformed mutants of one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// QV_CORPUS, when set, replaces the default folder, which is found relative to the source tree.
std::string Corpus() {
  const char* c = std::getenv("QV_CORPUS");
  return c ? c : std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

// Status stays -1 when the pipe can't be opened or the command didn't end by a normal exit, so no
// expected exit code matches it by accident.
struct TRun {
  int Status = -1;
  std::string Out;
};

// Args goes into a shell command line as it is, so a path with spaces must arrive already quoted.
// Standard error is merged into Out, which lets the tests check error messages as well as normal
// output.
TRun RunTool(const std::string& Args) {
  TRun r;
  FILE* p = popen((std::string(QVTOOL_PATH) + " einvoice " + Args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // The pipe is read to its end first; pclose waits for the child, which could otherwise block on
  // a full pipe.
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

class EInvoiceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    Dir = std::filesystem::temp_directory_path() / ("einvoice-tool-" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Write(const std::string& Name, const std::string& Text) {
    const std::filesystem::path p = Dir / Name;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(p, std::ios::binary) << Text;
    return p.string();
  }
  std::filesystem::path Dir;
};

TEST_F(EInvoiceTool, PrintsTheContract) {
  const std::string f = Write(
      "a.xml",
      R"(<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cbc="urn:c" xmlns:cac="urn:a">)"
      R"(<cbc:CustomizationID>urn:x</cbc:CustomizationID><cbc:ID>R-7</cbc:ID><cbc:IssueDate>2024-01-31</cbc:IssueDate>)"
      R"(<cac:AdditionalDocumentReference><cbc:ID>Beleg</cbc:ID><cac:Attachment>)"
      R"(<cbc:EmbeddedDocumentBinaryObject mimeCode="application/pdf">JVBERi0x</cbc:EmbeddedDocumentBinaryObject>)"
      R"(</cac:Attachment></cac:AdditionalDocumentReference></Invoice>)");
  const TRun r = RunTool(f);
  EXPECT_EQ(r.Status, 0);
  // The header reformats the date to 31.01.2024 while row 2 keeps 2024-01-31. The eight base64
  // characters JVBERi0x decode to 6 bytes. Row numbers jump from 2 to 4 and from 4 to 6, so they
  // are not a running count of the printed lines.
  EXPECT_EQ(r.Out,
            "format=UBL\nnumber=R-7\ndate=31.01.2024\namount=-\nseller=-\nbuyer=-\nattachment Beleg bytes=6\n"
            "row 0\tE-Rechnung Details (UBL-Format)\tInvoice\t\n"
            "row 1\t\tID\tR-7\n"
            "row 2\t\tIssueDate\t2024-01-31\n"
            "row 4\tAdditionalDocumentReference\tID\tBeleg\n"
            "row 6\tAttachment\t\t\n");
  // Labels translate the first two columns only: ID becomes Identifikation, but the value R-7
  // stays.
  const TRun l = RunTool(f + " --labels");
  EXPECT_EQ(l.Status, 0);
  EXPECT_NE(l.Out.find("row 0\tE-Rechnung Details (UBL-Format)\tRechnung\t\n"), std::string::npos) << l.Out;
  EXPECT_NE(l.Out.find("row 1\t\tIdentifikation\tR-7\n"), std::string::npos) << l.Out;
  EXPECT_NE(l.Out.find("row 4\tZusätzlicher Dokumentverweis\tIdentifikation\tBeleg\n"), std::string::npos) << l.Out;
}

TEST_F(EInvoiceTool, NeitherKind) {
  // Well-formed XML of an unknown kind still exits with 0, unlike the malformed mutants below,
  // which give 2.
  const TRun r = RunTool(Write("n.xml", "<?xml version=\"1.0\"?>\n<dummy></dummy>"));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out,
            "format=unknown\nnumber=-\ndate=-\namount=-\nseller=-\nbuyer=-\n"
            "row 0\tUnbekanntes Rechnungsformat. Die Datei entspricht weder XRechnung noch ZUGFeRD.\t\t\n");
}

TEST_F(EInvoiceTool, CorpusInvoicesAndMutants) {
  const std::string dir = Corpus();
  if (!std::filesystem::is_directory(dir + "/zugferd-cii")) GTEST_SKIP() << "no corpus (QV_CORPUS)";
  int files = 0;
  for (const char* folder : {"xrechnung-ubl", "zugferd-cii"})
    for (const auto& e : std::filesystem::directory_iterator(dir + "/" + folder)) {
      const TRun r = RunTool("'" + e.path().string() + "'");
      ++files;
      EXPECT_EQ(r.Status, 0) << e.path() << "\n" << r.Out;
      // This file is expected to be recognised as neither kind, yet still exit with 0.
      const bool invalid = e.path().filename() == "xml_invalid_1.xml";
      const std::string want = invalid ? "format=unknown\n" : std::string(folder) == "xrechnung-ubl" ? "format=UBL\n" : "format=CII\n";
      EXPECT_EQ(r.Out.substr(0, want.size()), want) << e.path();
    }
  // The fixed count catches a partly filled corpus and must change when an invoice is added or
  // removed.
  EXPECT_EQ(files, 24);

  std::ifstream in(dir + "/zugferd-cii/xml_basic_1.xml", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const size_t close = text.rfind("</rsm:CrossIndustryInvoice>");
  // Without a match, substr(close) below would throw instead of failing with a clear message.
  ASSERT_NE(close, std::string::npos);
  const size_t firstEnd = text.find("</ram:ID>");
  ASSERT_NE(firstEnd, std::string::npos);
  std::string mismatched = text;
  // Both tags are 9 characters long, so only the end tag's name changes.
  mismatched.replace(firstEnd, 9, "</ram:IX>");
  // Each mutant breaks well-formedness in its own way: a cut in the middle, a wrong end tag, a
  // second root, and a reference to an entity that the mutant doesn't declare.
  const struct {
    const char* Name;
    std::string Text;
  } mutants[] = {
      {"truncated", text.substr(0, text.size() / 2)},
      {"mismatched", mismatched},
      {"two-roots", text + "<rsm:CrossIndustryInvoice/>"},
      {"entity", text.substr(0, close) + "<ram:Note>&xxe;</ram:Note>" + text.substr(close)},
  };
  for (const auto& m : mutants) {
    const TRun r = RunTool(Write(std::string(m.Name) + ".xml", m.Text));
    EXPECT_EQ(r.Status, 2) << m.Name << "\n" << r.Out.substr(0, 300);
    // Searching backwards from position 0 can match only at the start, so nothing may be printed
    // before the message.
    EXPECT_EQ(r.Out.rfind("Fehler beim Verarbeiten der E-Rechnung: ", 0), 0u) << m.Name << "\n" << r.Out.substr(0, 300);
  }
}

}  // namespace
