// Loading an e-invoice as the view does (LoadEInvoice: the check, the tree, the key values, the
// dump's lines, the grid rows and the attachments), in the process, so that small differences
// show without the noise of whole processes:
//   0 the smallest corpus invoice ($QV_CORPUS/xrechnung-ubl/01.05_minimal_test_ubl.xml);
//   1 the largest ($QV_CORPUS/xrechnung-ubl/03.07a-INVOICE_ubl.xml, two embedded attachments);
//   2 a generated UBL invoice of 100,000 lines (the shape bench/einvoice.py writes).
// The second argument is the number of work threads (1, or 0 for the default). Absent inputs are
// skipped. BM_LoadEInvoiceRows loads as the view and qvtool do (the rows, without keeping the
// dump's lines); BM_ReadEBillDocument reads the document alone, in one pass (0) or through the
// markup tree (1).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/parallel.h"
#include "viewer/ebill_xml_dom.h"
#include "viewer/einvoice_model.h"

namespace {

std::string CorpusDir() {
  if (const char* c = std::getenv("QV_CORPUS"); c && *c) return c;
  return std::string(QV_SOURCE_DIR) + "/../shared/corpus";
}

std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Generated(int Lines) {
  std::string s =
      "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
      "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
      "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\">\n"
      "<cbc:ID>G-1</cbc:ID>\n<cbc:IssueDate>2024-01-31</cbc:IssueDate>\n";
  for (int n = 0; n < Lines; n += 5)
    s += "<cac:InvoiceLine>\n<cbc:ID>" + std::to_string(n) +
         "</cbc:ID>\n<cbc:InvoicedQuantity>1</cbc:InvoicedQuantity>\n"
         "<cbc:LineExtensionAmount>9.99</cbc:LineExtensionAmount>\n</cac:InvoiceLine>\n";
  s += "<cac:LegalMonetaryTotal>\n<cbc:PayableAmount>1.00</cbc:PayableAmount>\n</cac:LegalMonetaryTotal>\n</Invoice>\n";
  return s;
}

const std::string& Input(int64_t Which) {
  static const std::string inputs[] = {ReadFile(CorpusDir() + "/xrechnung-ubl/01.05_minimal_test_ubl.xml"),
                                       ReadFile(CorpusDir() + "/xrechnung-ubl/03.07a-INVOICE_ubl.xml"),
                                       Generated(100000)};
  return inputs[Which];
}

void BM_LoadEInvoice(benchmark::State& State) {
  const std::string& text = Input(State.range(0));
  if (text.empty()) {
    State.SkipWithError("input absent (QV_CORPUS)");
    return;
  }
  const size_t before = qv::WorkThreads();
  if (State.range(1) > 0) qv::SetWorkThreads(size_t(State.range(1)));
  size_t rows = 0;
  for (auto _ : State) {
    const qv::TEInvoice inv = qv::LoadEInvoice(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    rows += inv.Rows.size();
    benchmark::DoNotOptimize(rows);
  }
  qv::SetWorkThreads(before);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LoadEInvoice)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"input", "threads"})
    ->Unit(benchmark::kMillisecond);

void BM_LoadEInvoiceRows(benchmark::State& State) {
  const std::string& text = Input(State.range(0));
  if (text.empty()) {
    State.SkipWithError("input absent (QV_CORPUS)");
    return;
  }
  size_t rows = 0;
  for (auto _ : State) {
    const qv::TEInvoice inv = qv::LoadEInvoice(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false);
    rows += inv.Rows.size();
    benchmark::DoNotOptimize(rows);
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LoadEInvoiceRows)->Arg(0)->Arg(1)->Arg(2)->ArgName("input")->Unit(benchmark::kMillisecond);

void BM_ReadEBillDocument(benchmark::State& State) {
  const std::string& text = Input(State.range(0));
  if (text.empty()) {
    State.SkipWithError("input absent (QV_CORPUS)");
    return;
  }
  // One thread: the markup reader would read a large text on several.
  const size_t before = qv::WorkThreads();
  qv::SetWorkThreads(1);
  const auto reading = State.range(1) == 0 ? qv::erOnePass : qv::erMarkupTree;
  size_t nodes = 0;
  for (auto _ : State) {
    const qv::TEBillXMLDocument doc(reinterpret_cast<const uint8_t*>(text.data()), text.size(), reading);
    nodes += doc.NodeCount();
    benchmark::DoNotOptimize(nodes);
  }
  qv::SetWorkThreads(before);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadEBillDocument)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"input", "markup"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
