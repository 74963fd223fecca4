// XLSX workbooks to HTML against LibreOffice (soffice --headless --convert-to csv) and openpyxl
// (load_workbook(read_only=True) iterating every value). The workbook, 100,000 rows of 10
// columns (shared strings, numbers, dates, five cell styles), is written by openpyxl once per
// run. One thread, rounds alternating; each peer's time is measured around its process (soffice)
// or inside it without its start-up (openpyxl). Peak memory is printed beside: ours as the peak
// of a child process that converts once (forked from this one, so it counts what this process
// held then), the peers' as their processes' peaks.
// QV_XLSX_ROWS sets the number of rows (default 100,000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "formats/spreadsheet/xlsx_document.h"
#include "rtl/strings.h"
#include "quick.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() { return fs::temp_directory_path() / "bench_xlsx"; }

long Rows() {
  const char* env = std::getenv("QV_XLSX_ROWS");
  return env ? std::atol(env) : 100000;
}

bool Run(const std::string& Cmd) { return std::system(Cmd.c_str()) == 0; }

// Returns the workbook's path, or an empty string when the script fails. path is set only after a
// success, so a later call tries again, while a finished workbook is reused by the benchmark and
// the comparison.
std::string Workbook() {
  static std::string path;
  if (!path.empty()) return path;
  fs::create_directories(TempDir());
  const std::string script = (TempDir() / "write.py").string();
  {
    // The stream must be closed, and so flushed, before Python reads the script; the block's end
    // does that.
    std::ofstream f(script);
    // sys.argv[1] is the output file and sys.argv[2] the row count. append adds rows from 1
    // upwards, so the row just written for r is ws[r + 1]. Styling stops after 5,000 rows, and
    // column c takes styles[c % 5]: columns 2 and 7 get borders, 4 and 9 the number format.
    f << "import sys, datetime\n"
         "from openpyxl import Workbook\n"
         "from openpyxl.styles import Font, PatternFill, Border, Side, Alignment\n"
         "wb = Workbook(); ws = wb.active\n"
         "styles = [dict(font=Font(bold=True)), dict(fill=PatternFill('solid', fgColor='FFEEAA')),\n"
         "          dict(border=Border(left=Side('thin'), bottom=Side('dashed'))),\n"
         "          dict(alignment=Alignment(horizontal='center', wrap_text=True)), dict(number_format='#,##0.00')]\n"
         "base = datetime.date(2020, 1, 1)\n"
         "for r in range(int(sys.argv[2])):\n"
         "    row = ['name %d' % (r % 1000), r, r * 1.25, base + datetime.timedelta(days=r % 3000), 'city %d' % (r % 50),\n"
         "           r % 7, 'status %d' % (r % 5), r / 3.0, base + datetime.timedelta(days=r % 400), 'note']\n"
         "    ws.append(row)\n"
         "    if r < 5000:\n"
         "        for c, cell in enumerate(ws[r + 1]):\n"
         "            for k, v in styles[c % 5].items(): setattr(cell, k, v)\n"
         "wb.save(sys.argv[1])\n";
  }
  const std::string out = (TempDir() / "big.xlsx").string();
  if (!Run("python3 '" + script + "' '" + out + "' " + std::to_string(Rows()))) return std::string();
  path = out;
  return path;
}

// One conversion in a child process: its seconds and its peak resident kilobytes.
std::pair<double, long> OursInChild(const std::string& Path) {
  // A process's peak resident size never goes down, so each conversion gets a fresh child;
  // otherwise one round's peak would hide the next one's. The pipe carries the child's time back,
  // and the peak comes from wait4.
  int fd[2];
  if (pipe(fd) != 0) return {-1, 0};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const auto t0 = std::chrono::steady_clock::now();
    qv::TXLSXDocument d;
    d.LoadFromFile(rtl::UTF8ToUTF16(Path));
    const size_t n = d.GetHTML().size();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Empty HTML is reported as -1, the same value the parent uses when nothing arrives.
    if (n == 0) s = -1;
    if (write(fd[1], &s, sizeof s) != sizeof s) _exit(1);
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent, so
    // output pending there is not printed twice.
    _exit(0);
  }
  // The parent has to drop its own write end: while one stays open, a child that dies before
  // writing would leave the read below waiting forever. With it closed, the read returns 0 bytes
  // and s becomes -1.
  close(fd[1]);
  double s = -1;
  if (read(fd[0], &s, sizeof s) != sizeof s) s = -1;
  close(fd[0]);
  int status = 0;
  rusage u{};
  // wait4 reaps this child and fills in the usage of this child alone, where getrusage would
  // combine all children waited for so far. Linux gives ru_maxrss in kilobytes.
  wait4(pid, &status, 0, &u);
  return {s, u.ru_maxrss};
}

// The in-process variant for the registered benchmark: no fork and no memory figure. The HTML
// length goes out through Length, and the document is freed after the time is taken.
double OursSeconds(const std::string& Path, size_t& Length) {
  const auto t0 = std::chrono::steady_clock::now();
  qv::TXLSXDocument d;
  d.LoadFromFile(rtl::UTF8ToUTF16(Path));
  Length = d.GetHTML().size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds and peak kilobytes of one peer run; seconds < 0 when the peer is missing or fails.
struct TPeer {
  // The defaults describe a failed run, so the peer functions can return a fresh TPeer at any
  // early exit.
  double Seconds = -1;
  long PeakKB = 0;
};

TPeer OpenpyxlRun(const std::string& Path) {
  const std::string script = (TempDir() / "read.py").string();
  {
    std::ofstream f(script);
    // The timer starts after the imports, but ru_maxrss covers the interpreter's whole life, with
    // the imported modules in it.
    f << "import sys, time, resource\n"
         "from openpyxl import load_workbook\n"
         "t = time.perf_counter()\n"
         "wb = load_workbook(sys.argv[1], read_only=True)\n"
         "n = 0\n"
         "for ws in wb.worksheets:\n"
         "    for row in ws.iter_rows(values_only=True):\n"
         "        for v in row:\n"
         "            if v is not None: n += 1\n"
         "print(time.perf_counter() - t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\n";
  }
  TPeer r;
  FILE* p = popen(("python3 '" + script + "' '" + Path + "'").c_str(), "r");
  if (!p) return r;
  // Both numbers must be read. If openpyxl is missing, the script stops before its print, nothing
  // matches and Seconds is -1.
  if (std::fscanf(p, "%lf %ld", &r.Seconds, &r.PeakKB) != 2) r.Seconds = -1;
  pclose(p);
  return r;
}

TPeer SofficeRun(const std::string& Path) {
  TPeer r;
  // Looks for the program before the clock starts, so a machine without LibreOffice yields the
  // failed result at once.
  if (!Run("command -v soffice >/dev/null 2>&1")) return r;
  const std::string outDir = (TempDir() / "csv").string();
  const std::string cmd = "soffice --headless --convert-to csv --outdir '" + outDir + "' '" + Path + "' >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  // Forked by hand and not through Run, because system returns only a status and wait4 gives the
  // memory peak too.
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl itself fails; 127 is nonzero, so the parent treats the run as
    // failed.
    _exit(127);
  }
  int status = 0;
  rusage u{};
  // The shell's usage counts the processes it waited for, soffice's included.
  if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // For a tree of processes this is the peak of the largest single one, not the sum of them.
  r.PeakKB = u.ru_maxrss;
  return r;
}

void BM_XLSXDocument(benchmark::State& State) {
  const std::string path = Workbook();
  if (path.empty()) {
    State.SkipWithError("python3-openpyxl is needed to write the workbook");
    return;
  }
  size_t len = 0;
  // Workbook ran before the loop, so writing the file is not timed. len is set anew on each pass,
  // and the last value becomes the counter.
  for (auto _ : State) benchmark::DoNotOptimize(OursSeconds(path, len));
  State.counters["html_chars"] = double(len);
}
BENCHMARK(BM_XLSXDocument)->Unit(benchmark::kMillisecond)->Iterations(qvbench::Iterations(3));

// Each round runs the three converters one after another, so a slow spell of the machine tends to
// touch all of them, and the summary keeps the fastest time of each.
void CompareRounds() {
  const std::string path = Workbook();
  if (path.empty()) {
    std::printf("no workbook: python3-openpyxl is needed to write it\n");
    return;
  }
  std::printf("%-6s %10s %10s %12s %10s %10s %12s %12s\n", "round", "ours s", "ours MB", "soffice s", "soffice MB",
              "openpyxl s", "openpyxl MB", "ratios");
  // 1e30 marks a peer that has not succeeded yet; the summary reads it as "not installed", also
  // when the peer is there but failed every round.
  double ours = 1e30, office = 1e30, py = 1e30;
  for (int r = 0; r < qvbench::Iterations(3); ++r) {
    const auto [o, peak] = OursInChild(path);
    const TPeer s = SofficeRun(path);
    const TPeer p = OpenpyxlRun(path);
    // Kilobytes become megabytes here: 204800 prints as 200.0. A failed peer shows -1.000 s, 0.0
    // MB and a ratio of 0.00.
    std::printf("%-6d %10.3f %10.1f %12.3f %10.1f %10.3f %12.1f   soffice/ours %.2f openpyxl/ours %.2f\n", r, o,
                peak / 1024.0, s.Seconds, s.PeakKB / 1024.0, p.Seconds, p.PeakKB / 1024.0,
                s.Seconds > 0 ? s.Seconds / o : 0.0, p.Seconds > 0 ? p.Seconds / o : 0.0);
    ours = std::min(ours, o);
    // The test keeps a failed run's -1 from becoming the peer's best time.
    if (s.Seconds > 0) office = std::min(office, s.Seconds);
    if (p.Seconds > 0) py = std::min(py, p.Seconds);
  }
  // The strings made by to_string live until the end of the full expression, so their c_str
  // pointers stay valid during the printf call.
  std::printf("best: ours %.3f s, soffice %s, openpyxl %s; soffice/ours %.2f, openpyxl/ours %.2f (one thread)\n", ours,
              office < 1e30 ? std::to_string(office).c_str() : "not installed",
              py < 1e30 ? std::to_string(py).c_str() : "not installed", office < 1e30 ? office / ours : 0.0,
              py < 1e30 ? py / ours : 0.0);
  // Tab-separated, with ours divided by the peer, so below 1 means ours is faster: 2 s against 10
  // s gives 0.2, where the summary shows 5.00.
  if (office < 1e30) std::printf("RATIO\tworkbook (ours/soffice)\t%.6f\t%.6f\t%.6g\t-\n", ours, office, ours / office);
  if (py < 1e30) std::printf("RATIO\tworkbook (ours/openpyxl)\t%.6f\t%.6f\t%.6g\t-\n", ours, py, ours / py);
  // Removes the scripts, the workbook and the CSV output together. The path kept in Workbook
  // points to nothing from here on.
  fs::remove_all(TempDir());
}

}  // namespace

// The comparison runs after the registered benchmarks because it ends by deleting their input.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareRounds();
  return 0;
}
