// The words of the corpus' HTML pages for the editor benchmarks' pages of text.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvbench {

// The words of the corpus' HTML pages (tags and entities dropped), in reading order.
inline std::vector<std::string> CorpusWords(size_t Want) {
  const char* env = std::getenv("QV_CORPUS");
  std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / "html";
  std::vector<std::string> words;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return words;
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".html") files.push_back(f.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string t = s.str();
    std::string w;
    bool tag = false;
    for (char c : t) {
      if (c == '<') tag = true;
      if (!tag && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        w += c;
      } else if (!w.empty()) {
        if (w.size() > 1 && w.size() < 16) words.push_back(w);
        w.clear();
        if (words.size() >= Want) return words;
      }
      if (c == '>') tag = false;
    }
  }
  return words;
}

}  // namespace qvbench
