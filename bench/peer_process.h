// What the benchmarks that time a peer program share: the corpus files of one folder, whether a
// program is installed, and one quiet run of it (its output to /dev/null, waited for).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace qvbench {

struct TCorpusFile {
  std::string Name;  // the file name, for the table
  std::string Path;
};

// The files of corpus folder Folder whose extension is Ext (".msg"), sorted by name; the corpus
// is $QV_CORPUS or the shared corpus beside the source tree. Says so once when there is none.
inline std::vector<TCorpusFile> CorpusFiles(const char* Folder, const char* Ext) {
  std::vector<TCorpusFile> v;
  const char* env = std::getenv("QV_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(env ? env : QV_SOURCE_DIR "/../shared/corpus") / Folder;
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "no corpus (set QV_CORPUS): nothing to compare\n");
    return v;
  }
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == Ext) v.push_back({f.path().filename().string(), f.path().string()});
  std::sort(v.begin(), v.end(), [](const TCorpusFile& a, const TCorpusFile& b) { return a.Name < b.Name; });
  return v;
}

inline bool HaveProgram(const std::string& Program) {
  return std::system(("command -v " + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs Args[0] (found on PATH) with the other arguments, its output sent to /dev/null, and waits.
inline void RunQuiet(std::vector<std::string> Args) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&fa);
}

}  // namespace qvbench
