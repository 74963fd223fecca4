// Running a peer tool from a fidelity test: its standard output, and whether it exited with 0.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace qvtest {

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The command's standard output (its errors are dropped); Ok is false when it did not exit with 0.
inline std::string RunCommand(const std::string& Cmd, bool& Ok) {
  std::string out;
  FILE* p = popen((Cmd + " 2>/dev/null").c_str(), "r");
  if (!p) {
    Ok = false;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

// True when the command runs and exits with 0.
inline bool CommandSucceeds(const std::string& Cmd) {
  bool ok = false;
  RunCommand(Cmd, ok);
  return ok;
}

}  // namespace qvtest
