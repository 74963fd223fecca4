// CSV documents against Python's csv module: corpus csv/nfl.csv and a 200 MB file of 2 million
// rows of 10 fields (quoted fields with commas and doubled quotes, UTF-8 accents) written here,
// each read from a file into the tables' HTML (TCSVDocument::GetHTML; Python: csv.reader over
// the file building the same "<tr><td>" text with html.escape). One thread, rounds alternating;
// Python's time is measured inside its process, without its start-up. Besides the Google
// Benchmark case the program prints a table with the ratio (above 1: ours is faster).
// QV_CSV_BIG_ROWS sets the size of the written file (rows, default 2,000,000; 200,000 in a quick run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/text/text_document.h"
#include "rtl/strings.h"
#include "quick.h"

namespace {

std::string CorpusFile(const std::string& Name) {
  const char* c = std::getenv("QV_CORPUS");
  return (c ? std::string(c) : std::string(QV_SOURCE_DIR) + "/../shared/corpus") + "/" + Name;
}

double OursSeconds(const std::string& Path, size_t& Length) {
  const auto t0 = std::chrono::steady_clock::now();
  qv::TCSVDocument d;
  d.LoadFromFile(rtl::UTF8ToUTF16(Path));
  Length = d.GetHTML().size();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double PythonSeconds(const std::string& Path, char Separator) {
  const std::string script = std::filesystem::temp_directory_path().string() + "/bench_csv_reader.py";
  {
    std::ofstream f(script);
    f << "import csv, html, sys, time\n"
         "t = time.perf_counter()\n"
         "out = []\n"
         "with open(sys.argv[1], newline='', encoding='utf-8', errors='replace') as f:\n"
         "    for row in csv.reader(f, delimiter=sys.argv[2]):\n"
         "        out.append('<tr>' + ''.join('<td>' + html.escape(c, quote=False) + '</td>' for c in row) + '</tr>')\n"
         "s = ''.join(out)\n"
         "print(time.perf_counter() - t)\n";
  }
  const std::string cmd = "python3 '" + script + "' '" + Path + "' '" + std::string(1, Separator) + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double s = -1;
  if (std::fscanf(p, "%lf", &s) != 1) s = -1;
  pclose(p);
  return s;
}

std::string WriteBigFile() {
  const char* env = std::getenv("QV_CSV_BIG_ROWS");
  const long rows = env ? std::atol(env) : qvbench::Quick() ? 200000 : 2000000;
  const std::string path = std::filesystem::temp_directory_path().string() + "/bench_csv_big.csv";
  std::ofstream f(path, std::ios::binary);
  std::string line;
  for (long r = 0; r < rows; ++r) {
    line.clear();
    line += std::to_string(r) + ",\"Caf\xC3\xA9, cr\xC3\xA8me\",\"said \"\"hi\"\"\",M\xC3\xBCller,12.5,";
    line += "plain,\"a,b,c\",\xC3\xA0 la carte,x" + std::to_string(r % 97) + ",end\n";
    f << line;
  }
  return path;
}

void BM_CSVDocument(benchmark::State& State) {
  const std::string path = CorpusFile("csv/nfl.csv");
  size_t len = 0;
  for (auto _ : State) benchmark::DoNotOptimize(OursSeconds(path, len));
}
BENCHMARK(BM_CSVDocument)->Unit(benchmark::kMillisecond);

void CompareRounds() {
  std::vector<std::pair<std::string, std::string>> files;
  if (std::filesystem::exists(CorpusFile("csv/nfl.csv"))) files.push_back({"nfl.csv", CorpusFile("csv/nfl.csv")});
  files.push_back({"big.csv", WriteBigFile()});
  std::printf("%-10s %6s %12s %12s %8s\n", "file", "round", "ours s", "python s", "ratio");
  for (const auto& [name, path] : files) {
    const int rounds = qvbench::Iterations(name == "big.csv" ? 3 : 5);
    double ours = 1e30, python = 1e30;
    for (int r = 0; r < rounds; ++r) {
      size_t len = 0;
      const double o = OursSeconds(path, len);
      const double p = PythonSeconds(path, ',');
      std::printf("%-10s %6d %12.4f %12.4f %8.2f\n", name.c_str(), r, o, p, p / o);
      ours = std::min(ours, o);
      python = std::min(python, p);
    }
    std::printf("%-10s %6s %12.4f %12.4f %8.2f  (best of each)\n", name.c_str(), "best", ours, python, python / ours);
    std::printf("RATIO\t%s (ours/python)\t%.6f\t%.6f\t%.6g\t-\n", name.c_str(), ours, python, ours / python);
  }
  std::filesystem::remove(std::filesystem::temp_directory_path() / "bench_csv_big.csv");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareRounds();
  return 0;
}
