// Excel 97-2003 workbooks to HTML against LibreOffice (soffice --headless --convert-to csv) and
// xlrd (open_workbook and every cell value). The workbook is the one of the XLSX benchmark at
// 65,000 rows of 10 columns (shared strings, numbers, dates, five cell styles): openpyxl writes
// it and LibreOffice saves it as .xls, once per run. One thread, rounds alternating; soffice is
// timed around its process, xlrd inside its process without the interpreter's start-up.
// QV_XLS_ROWS sets the number of rows (default 65,000; the format holds 65,536).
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

#include "formats/spreadsheet/xls_document.h"
#include "rtl/strings.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

// The path is worked out once, and everything the run writes goes under this one folder, which
// lets a single remove_all at the end of Rounds clear it.
const fs::path& Dir() {
  static const fs::path d = fs::temp_directory_path() / "bench_xls";
  return d;
}

// Debian's interpreter, where the peers' modules are installed, when there is one.
std::string Python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// system returns the raw wait status, so only a command that ran and exited with 0 counts; a
// missing program makes the shell exit with 127 and gives false.
bool Shell(const std::string& Cmd) { return std::system(Cmd.c_str()) == 0; }

// Path of the .xls file, or an empty string on failure. The path is kept after a success, so the
// benchmark and Rounds share one workbook; a failure is not kept, and the next call starts again
// from the script.
std::string MakeWorkbook() {
  static std::string made;
  if (!made.empty()) return made;
  fs::create_directories(Dir());
  const char* env = std::getenv("QV_XLS_ROWS");
  // atol gives 0 for text that is not a number, which makes a workbook with no rows.
  const long rows = env ? std::atol(env) : 65000;
  {
    // The inner block closes the stream, which flushes the script to disk before the interpreter
    // is started on it.
    std::ofstream py(Dir() / "write.py");
    // Row r = 1003 becomes 'name 3', 1003, 1253.75, day + 1003, 'city 3', 2, 'status 3', 334.33,
    // day + 203, 'note'. The text columns draw on few distinct strings, so they repeat heavily.
    // Only the first 5,000 rows are styled, by column modulo 5: columns 0 and 5 are bold, 1 and 6
    // filled.
    py << "import sys, datetime\n"
          "from openpyxl import Workbook\n"
          "from openpyxl.styles import Font, PatternFill, Border, Side, Alignment\n"
          "wb = Workbook(); ws = wb.active\n"
          "looks = [dict(font=Font(bold=True)), dict(fill=PatternFill('solid', fgColor='FFEEAA')),\n"
          "         dict(border=Border(left=Side('thin'), bottom=Side('dashed'))),\n"
          "         dict(alignment=Alignment(horizontal='center', wrap_text=True)), dict(number_format='#,##0.00')]\n"
          "day = datetime.date(2020, 1, 1)\n"
          "for r in range(int(sys.argv[2])):\n"
          "    ws.append(['name %d' % (r % 1000), r, r * 1.25, day + datetime.timedelta(days=r % 3000),\n"
          "               'city %d' % (r % 50), r % 7, 'status %d' % (r % 5), r / 3.0,\n"
          "               day + datetime.timedelta(days=r % 400), 'note'])\n"
          "    if r < 5000:\n"
          "        for c, cell in enumerate(ws[r + 1]):\n"
          "            for k, v in looks[c % 5].items(): setattr(cell, k, v)\n"
          "wb.save(sys.argv[1])\n";
  }
  const std::string xlsx = (Dir() / "big.xlsx").string();
  if (!Shell(Python() + " '" + (Dir() / "write.py").string() + "' '" + xlsx + "' " + std::to_string(rows))) return "";
  if (!Shell("soffice --headless --convert-to xls --outdir '" + Dir().string() + "' '" + xlsx + "' >/dev/null 2>&1"))
    return "";
  // soffice names its output after the input's stem, so big.xlsx becomes big.xls in the same
  // folder. The file is looked for as well as the exit status, and only an existing one is
  // remembered.
  const std::string xls = (Dir() / "big.xls").string();
  if (fs::exists(xls)) made = xls;
  return made;
}

double Seconds(std::chrono::steady_clock::time_point T0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// Times construction, loading and HTML generation together. The result is computed before doc is
// destroyed, so freeing the document is not counted. Empty HTML counts as a failure and gives -1.
double Ours(const std::string& File, size_t* Chars = nullptr) {
  const auto t0 = std::chrono::steady_clock::now();
  qv::TExcelDocument doc;
  doc.LoadFromFile(rtl::UTF8ToUTF16(File));
  const size_t n = doc.GetHTML().size();
  if (Chars) *Chars = n;
  return n ? Seconds(t0) : -1;
}

double Soffice(const std::string& File) {
  const auto t0 = std::chrono::steady_clock::now();
  // The CSV goes to its own subfolder, and its content is never read; only the exit status decides
  // between a time and -1.
  if (!Shell("soffice --headless --convert-to csv --outdir '" + (Dir() / "csv").string() + "' '" + File +
             "' >/dev/null 2>&1"))
    return -1;
  return Seconds(t0);
}

double Xlrd(const std::string& File) {
  {
    std::ofstream py(Dir() / "read.py");
    // The clock starts after the imports, so loading the xlrd module is left out as well. Each
    // cell is visited and compared, which makes the loop touch every value and not just open the
    // book.
    py << "import sys, time, xlrd\n"
          "t = time.perf_counter()\n"
          "book = xlrd.open_workbook(sys.argv[1])\n"
          "n = 0\n"
          "for sh in book.sheets():\n"
          "    for r in range(sh.nrows):\n"
          "        for v in sh.row_values(r):\n"
          "            if v != '': n += 1\n"
          "print(time.perf_counter() - t)\n";
  }
  FILE* p = popen((Python() + " '" + (Dir() / "read.py").string() + "' '" + File + "' 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  double s = -1;
  // When xlrd is missing or rejects the file, the script prints nothing on stdout, the scan
  // matches no number and the result is -1.
  if (std::fscanf(p, "%lf", &s) != 1) s = -1;
  pclose(p);
  return s;
}

void BM_XLSDocument(benchmark::State& State) {
  const std::string file = MakeWorkbook();
  if (file.empty()) {
    State.SkipWithError("python3-openpyxl and LibreOffice are needed to make the workbook");
    return;
  }
  size_t chars = 0;
  // The workbook already exists here, so the loop measures conversion only. chars is overwritten
  // on each pass and the last length is reported.
  for (auto _ : State) benchmark::DoNotOptimize(Ours(file, &chars));
  State.counters["html_chars"] = double(chars);
}
BENCHMARK(BM_XLSDocument)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

void Rounds() {
  const std::string file = MakeWorkbook();
  if (file.empty()) {
    std::printf("no workbook: python3-openpyxl and LibreOffice are needed to make it\n");
    return;
  }
  std::printf("%-6s %10s %12s %10s   %s\n", "round", "ours s", "soffice s", "xlrd s", "ratios (one thread)");
  // 1e30 stands for "no successful round yet" and is tested again when the summary is printed.
  double best[3] = {1e30, 1e30, 1e30};
  for (int r = 0; r < qvbench::Iterations(5); ++r) {
    // Braced initialisers are evaluated left to right, so each round runs ours, then soffice, then
    // xlrd, one at a time.
    const double t[3] = {Ours(file), Soffice(file), Xlrd(file)};
    std::printf("%-6d %10.3f %12.3f %10.3f   soffice/ours %.1f xlrd/ours %.1f\n", r, t[0], t[1], t[2],
                t[1] > 0 ? t[1] / t[0] : 0.0, t[2] > 0 ? t[2] / t[0] : 0.0);
    // Failed runs are -1 and would win any minimum, so they are left out.
    for (int k = 0; k < 3; ++k)
      if (t[k] > 0) best[k] = std::min(best[k], t[k]);
  }
  std::printf("best: ours %.3f s, soffice %.3f s, xlrd %.3f s; soffice/ours %.1f, xlrd/ours %.1f (one thread)\n",
              best[0], best[1] < 1e30 ? best[1] : -1.0, best[2] < 1e30 ? best[2] : -1.0,
              best[1] < 1e30 ? best[1] / best[0] : 0.0, best[2] < 1e30 ? best[2] / best[0] : 0.0);
  // This ratio is the inverse of the one in the table: 0.5 s against 4.0 s prints 8.0 above and
  // 0.125 here. A peer with no successful round gets no line.
  if (best[1] < 1e30)
    std::printf("RATIO\tworkbook (ours/soffice)\t%.6f\t%.6f\t%.6g\t-\n", best[0], best[1], best[0] / best[1]);
  if (best[2] < 1e30)
    std::printf("RATIO\tworkbook (ours/xlrd)\t%.6f\t%.6f\t%.6g\t-\n", best[0], best[2], best[0] / best[2]);
  // MakeWorkbook still remembers the path after this, so nothing may ask it for the workbook
  // later.
  fs::remove_all(Dir());
}

}  // namespace

// Rounds comes last because it deletes the workbook that the registered benchmark also uses.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Rounds();
  return 0;
}
