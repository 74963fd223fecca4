// What the PDF tests that read the corpus share: the corpus's "pdf" folder ($QV_CORPUS, else
// beside the source tree; empty when absent), a file's bytes, and a command's output and status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "rtl/strings.h"

namespace qv {

inline std::string CorpusDir() {
  namespace fs = std::filesystem;
  const char* Env = std::getenv("QV_CORPUS");
  fs::path Dir = Env ? fs::path(Env) : fs::path(QV_SOURCE_DIR) / ".." / "shared" / "corpus";
  return fs::is_directory(Dir / "pdf") ? (Dir / "pdf").string() : std::string();
}

inline TBytes ReadFile(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The output of a command and its exit status (-1 when it did not exit).
inline int CommandStatus(const std::string& Command, std::string& Out) {
  Out.clear();
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return -1;
  char Buf[65536];
  size_t n;
  while ((n = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, n);
  const int Status = pclose(P);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The output of a command, and whether it succeeded.
inline bool RunCommand(const std::string& Command, std::string& Out) { return CommandStatus(Command, Out) == 0; }

}  // namespace qv
