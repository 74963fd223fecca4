#include <cstdio>
#include <exception>
#include <map>

#include "qvtool.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace qvtool {

namespace {
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: qvtool COMMAND [ARGS...]\n\ncommands:\n");
  for (auto& [name, c] : Commands()) std::fprintf(out, "  %-14s %s\n", name.c_str(), c.Usage);
}
}  // namespace

CommandRegistrar::CommandRegistrar(Command c) { Commands().emplace(c.Name, std::move(c)); }

rtl::TBytes ReadFileArg(const std::string& path) {
  try {
    return rtl::ReadAllBytes(rtl::UTF8ToUTF16(path));
  } catch (const std::exception&) {
    throw UsageError("cannot read file: " + path);
  }
}

void Print(rtl::StringView s) {
  std::string u = rtl::UTF16ToUTF8(s);
  std::fwrite(u.data(), 1, u.size(), stdout);
}

void PrintLine(rtl::StringView s) {
  Print(s);
  std::fputc('\n', stdout);
}

std::string QuoteText(rtl::StringView s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = rtl::NextCodePoint(s, i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
          out += buf;
        } else {
          rtl::AppendCodePointUTF8(out, c);
        }
    }
  }
  return out;
}

}  // namespace qvtool

int main(int argc, char** argv) {
  using namespace qvtool;
  if (argc < 2) {
    PrintHelp(stderr);
    return 2;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return 0;
  }
  auto it = Commands().find(name);
  if (it == Commands().end()) {
    std::fprintf(stderr, "qvtool: unknown command '%s' (try qvtool --help)\n", name.c_str());
    return 2;
  }
  Args args(argv + 2, argv + argc);
  try {
    int rc = it->second.Run(args);
    std::fflush(stdout);
    return rc;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qvtool %s: %s (usage: qvtool %s %s)\n", name.c_str(), e.what(), name.c_str(),
                 it->second.Usage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvtool %s: %s\n", name.c_str(), e.what());
    return 1;
  }
}
