// Files and runs for the qvtool tests: bytes written to a file, a file read whole, and qvtool run
// with its arguments and its stderr sent to a file.
#pragma once

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The exit code of qvtool with the arguments; its stderr goes to ErrFile.
inline int RunTool(const std::string& args, const std::string& ErrFile) {
  const int st = std::system((std::string(QVTOOL_PATH) + " " + args + " 2>" + ErrFile).c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace qvtest
