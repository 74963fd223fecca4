// Running the sanitizer build's qvtool from a test: its exit status and its standard output and
// errors together.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../office/shell_command.h"

namespace qvtest {

struct TRun {
  int Status = -1;
  std::string Out;
};

inline TRun RunQvtool(const std::vector<std::string>& Args) {
  std::string cmd = ShellQuote(QVTOOL_PATH);
  for (const auto& a : Args) cmd += " " + ShellQuote(a);
  cmd += " 2>&1";
  TRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int status = pclose(p);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace qvtest
