// Conditional formats: the 100,000-row workbook of the XLSX benchmark (10 columns), written by
// openpyxl once per run with and without five cellIs rules over whole columns, converted by
// TXLSXDocument beside LibreOffice (soffice --headless --convert-to csv) of the workbook with the
// rules. One thread, rounds alternating. Printed: our seconds without and with the rules (and the
// share the rules add), LibreOffice's seconds and its ratio to ours.
// QV_XLSX_ROWS sets the number of rows (default 100,000).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/strings.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

// The script, both workbooks, the CSV output and the LibreOffice profile all live here, and
// CompareRounds removes the folder as a whole.
fs::path TempDir() { return fs::temp_directory_path() / "bench_cf"; }

long Rows() {
  const char* env = std::getenv("QV_XLSX_ROWS");
  return env ? std::atol(env) : 100000;
}

bool Run(const std::string& Cmd) { return std::system(Cmd.c_str()) == 0; }

// The workbook with (Rules) or without the five rules; empty when openpyxl is missing.
std::string Workbook(bool Rules) {
  // Slot 0 holds the plain workbook's path, slot 1 the one with rules. A slot is filled only after
  // the script succeeds, so a failed attempt is repeated on the next call.
  static std::string paths[2];
  std::string& path = paths[Rules ? 1 : 0];
  if (!path.empty()) return path;
  fs::create_directories(TempDir());
  const std::string script = (TempDir() / "write.py").string();
  {
    // The inner scope closes the stream, which flushes the script to disk before python3 reads it.
    std::ofstream f(script);
    // Arguments are the output path, the row count and 1 or 0 for the rules, so both workbooks
    // hold the same cells. With 100,000 rows the rules differ widely in matches: B (above 50000)
    // hits 49,999 rows, C (r * 1.25 from 100 to 1000) the 721 rows with r from 80 to 800, F one
    // row in seven, G one in five and H only the first 30.
    f << "import sys, datetime\n"
         "from openpyxl import Workbook\n"
         "from openpyxl.styles import Font, PatternFill\n"
         "from openpyxl.styles.differential import DifferentialStyle\n"
         "from openpyxl.formatting.rule import CellIsRule\n"
         "wb = Workbook(); ws = wb.active\n"
         "base = datetime.date(2020, 1, 1)\n"
         "for r in range(int(sys.argv[2])):\n"
         "    ws.append(['name %d' % (r % 1000), r, r * 1.25, base + datetime.timedelta(days=r % 3000),\n"
         "               'city %d' % (r % 50), r % 7, 'status %d' % (r % 5), r / 3.0,\n"
         "               base + datetime.timedelta(days=r % 400), 'note'])\n"
         "if sys.argv[3] == '1':\n"
         "    red = PatternFill(bgColor='FFC7CE', fill_type='solid')\n"
         "    ws.conditional_formatting.add('B1:B1048576', CellIsRule(operator='greaterThan', formula=['50000'], fill=red))\n"
         "    ws.conditional_formatting.add('C1:C1048576', CellIsRule(operator='between', formula=['100', '1000'], font=Font(bold=True)))\n"
         "    ws.conditional_formatting.add('F1:F1048576', CellIsRule(operator='equal', formula=['3'], fill=red))\n"
         "    ws.conditional_formatting.add('G1:G1048576', CellIsRule(operator='equal', formula=['\"status 2\"'], font=Font(color='9C0006')))\n"
         "    ws.conditional_formatting.add('H1:H1048576', CellIsRule(operator='lessThan', formula=['10'], fill=red))\n"
         "wb.save(sys.argv[1])\n";
  }
  const std::string out = (TempDir() / (Rules ? "rules.xlsx" : "plain.xlsx")).string();
  // Any non-zero exit, such as a failed import of openpyxl, ends in an empty path, which callers
  // take as no workbook.
  if (!Run("python3 '" + script + "' '" + out + "' " + std::to_string(Rows()) + (Rules ? " 1" : " 0"))) return {};
  path = out;
  return path;
}

// Times loading and HTML generation together. The return value is computed before d is destroyed,
// so freeing the document is not in this figure.
double OursSeconds(const std::string& Path, size_t& Length) {
  const auto t0 = std::chrono::steady_clock::now();
  qv::TXLSXDocument d;
  d.LoadFromFile(rtl::UTF8ToUTF16(Path));
  Length = d.GetHTML().size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Answers -1 when soffice is absent or fails; callers must test for a positive value before using
// it. The check for the program runs before the clock starts.
double SofficeSeconds(const std::string& Path) {
  if (!Run("command -v soffice >/dev/null 2>&1")) return -1;
  const std::string outDir = (TempDir() / "csv").string();
  const auto t0 = std::chrono::steady_clock::now();
  // A profile of its own, so that a LibreOffice already running elsewhere does not take the job.
  const std::string profile = "file://" + (TempDir() / "profile").string();
  // The time covers a whole process, start of LibreOffice included, whereas ours is measured
  // inside this program.
  if (!Run("soffice -env:UserInstallation=" + profile + " --headless --convert-to csv --outdir '" + outDir + "' '" +
           Path + "' >/dev/null 2>&1"))
    return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ConditionalFormats(benchmark::State& State) {
  // Argument 0 picks the plain workbook and 1 the one with rules. It is written before the timed
  // loop, so openpyxl's work is not measured.
  const std::string path = Workbook(State.range(0) != 0);
  if (path.empty()) {
    State.SkipWithError("python3-openpyxl is needed to write the workbook");
    return;
  }
  size_t len = 0;
  for (auto _ : State) benchmark::DoNotOptimize(OursSeconds(path, len));
  State.counters["html_chars"] = double(len);
}
BENCHMARK(BM_ConditionalFormats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

void CompareRounds() {
  const std::string plain = Workbook(false), rules = Workbook(true);
  if (plain.empty() || rules.empty()) {
    std::printf("no workbook: python3-openpyxl is needed to write it\n");
    return;
  }
  std::printf("%-6s %12s %12s %10s %12s %14s\n", "round", "plain s", "rules s", "added", "soffice s", "soffice/ours");
  double bestPlain = 1e30, bestRules = 1e30, bestOffice = 1e30;
  size_t len = 0;
  // The three measurements take turns within each round, so a slow spell of the machine does not
  // fall on one of them alone.
  for (int r = 0; r < qvbench::Iterations(3); ++r) {
    const double p = OursSeconds(plain, len);
    const double c = OursSeconds(rules, len);
    const double s = SofficeSeconds(rules);
    // The added share is relative to the plain time: 1.2 s against 1.0 s prints 20.0%. A failed
    // soffice run shows -1 and a ratio of 0.
    std::printf("%-6d %12.3f %12.3f %9.1f%% %12.3f %14.1f\n", r, p, c, (c / p - 1) * 100, s, s > 0 ? s / c : 0.0);
    bestPlain = std::min(bestPlain, p);
    bestRules = std::min(bestRules, c);
    if (s > 0) bestOffice = std::min(bestOffice, s);
  }
  // A bestOffice still at 1e30 means no round of soffice succeeded, and its figures are replaced.
  std::printf("best (one thread): ours %.3f s without rules, %.3f s with (+%.1f %%); soffice %s; soffice/ours %.1f\n",
              bestPlain, bestRules, (bestRules / bestPlain - 1) * 100,
              bestOffice < 1e30 ? std::to_string(bestOffice).c_str() : "not installed",
              bestOffice < 1e30 ? bestOffice / bestRules : 0.0);
  // This ratio is ours over soffice, the inverse of the soffice/ours column above: 2 s against 10
  // s is 0.2 here and 5.0 there.
  if (bestOffice < 1e30)
    std::printf("RATIO\tworkbook with rules (ours/soffice)\t%.6f\t%.6f\t%.6g\t-\n", bestRules, bestOffice,
                bestRules / bestOffice);
  // The paths cached in Workbook point to deleted files from here on, so nothing may ask for a
  // workbook afterwards.
  fs::remove_all(TempDir());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Has to follow the benchmarks: they use the same cached workbooks, which this call deletes at
  // its end.
  CompareRounds();
  return 0;
}
