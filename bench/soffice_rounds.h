// Timing against LibreOffice (soffice --headless --convert-to pdf) for the presentation
// benchmarks: best of three rounds per file, ours and soffice alternating, one thread (in a
// quick run one round of the first four files).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quick.h"

namespace qvbench {

// Seconds of one soffice conversion into OutDir, or -1 when soffice is missing or fails.
inline double SofficeSeconds(const std::filesystem::path& OutDir, const std::string& Path) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return -1;
  const std::string cmd =
      "soffice --headless --convert-to pdf --outdir '" + (OutDir / "pdf").string() + "' '" + Path + "' >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Prints one line a file (ours, soffice, their ratio) and the totals; Ours times one conversion
// and sets the length of what it wrote. TempDir is removed afterwards.
inline void CompareRounds(const std::vector<std::string>& AllFiles, const std::filesystem::path& TempDir,
                          const std::function<double(const std::string&, size_t&)>& Ours) {
  std::vector<std::string> Files = AllFiles;
  if (Quick() && Files.size() > 4) Files.resize(4);
  if (Files.empty()) {
    std::printf("corpus not found (set QV_CORPUS)\n");
    return;
  }
  const int Rounds = Quick() ? 1 : 3;
  std::printf("%-24s %12s %12s %10s\n", "file", "ours s", "soffice s", "ratio");
  double oursTotal = 0, officeTotal = 0;
  for (const std::string& f : Files) {
    double ours = 1e30, office = 1e30;
    for (int r = 0; r < Rounds; ++r) {
      size_t len = 0;
      ours = std::min(ours, Ours(f, len));
      const double s = SofficeSeconds(TempDir, f);
      if (s > 0) office = std::min(office, s);
    }
    oursTotal += ours;
    if (office < 1e30) officeTotal += office;
    std::printf("%-24s %12.4f %12.3f %10.1f\n", std::filesystem::path(f).filename().string().c_str(), ours,
                office < 1e30 ? office : -1.0, office < 1e30 ? office / ours : 0.0);
  }
  std::printf("total (best of %d, one thread): ours %.4f s, soffice %.3f s, soffice/ours %.1f\n", Rounds, oursTotal,
              officeTotal, officeTotal > 0 ? officeTotal / oursTotal : 0.0);
  // The same totals as a ratio of ours to soffice, for the ratio table.
  if (officeTotal > 0)
    std::printf("RATIO\ttotal (ours/soffice)\t%.6f\t%.6f\t%.6g\t-\n", oursTotal, officeTotal, oursTotal / officeTotal);
  std::filesystem::remove_all(TempDir);
}

}  // namespace qvbench
