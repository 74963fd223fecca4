/*
 * Dispatches the first argument to a subcommand and turns its outcome into an exit code; the text
 * helpers the subcommands share are here too. Commands enter one map during static initialisation,
 * before main looks a name up. Bad usage and a document that does not open exit with 2, other
 * exceptions with 1.
 */
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>

#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace qvtool {

namespace {
// The map is built on the first call, so registrars in other source files can use it whatever
// order their static objects are constructed in.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

void PrintHelp(FILE* out) {
  std::fprintf(out, "usage: qvtool COMMAND [ARGS...]\n\ncommands:\n");
  for (auto& [name, c] : Commands()) std::fprintf(out, "  %-14s %s\n", name.c_str(), c.Usage);
}
}  // namespace

// emplace does not replace: of two commands with the same name, the one registered first stays.
CommandRegistrar::CommandRegistrar(Command c) { Commands().emplace(c.Name, std::move(c)); }

rtl::TBytes ReadFileArg(const std::string& path) {
  rtl::TBytes bytes;
  if (rtl::TryReadFile(path, bytes) != rtl::frOk) throw UsageError("cannot read file: " + PrintablePath(path));
  return bytes;
}

FileView::FileView(const std::string& path) {
  if (File.Open(path) != rtl::frOk) throw UsageError("cannot read file: " + PrintablePath(path));
}

std::string PrintablePath(const std::string& path) { return qv::PrintableFileName(path); }

// Written by size, so a NUL inside the text does not cut the output short.
void Print(rtl::StringView s) {
  std::string u = rtl::UTF16ToUTF8(s);
  std::fwrite(u.data(), 1, u.size(), stdout);
}

void PrintLine(rtl::StringView s) {
  Print(s);
  std::fputc('\n', stdout);
}

void AppendQuoted(std::string& out, rtl::StringView s) {
  out.reserve(out.size() + s.size());
  size_t i = 0;
  while (i < s.size()) {
    // A run of printable ASCII other than '"' and '\\' is copied as it is.
    size_t j = i;
    while (j < s.size() && s[j] >= 0x20 && s[j] < 0x7F && s[j] != u'"' && s[j] != u'\\') ++j;
    // An empty run means the unit at i needs an escape or is not ASCII; NextCodePoint then has to
    // move i on for the loop to end. For a"b the run a is copied, the quote escaped, then the run
    // b copied.
    if (j > i) {
      const size_t at = out.size();
      out.resize(at + (j - i));
      char* d = out.data() + at;
      for (size_t k = i; k < j; ++k) *d++ = char(s[k]);
      i = j;
      continue;
    }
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
}

std::string QuoteText(rtl::StringView s) {
  std::string out;
  AppendQuoted(out, s);
  return out;
}

}  // namespace qvtool

int main(int argc, char** argv) {
  using namespace qvtool;
  // Help shown for a missing command is an error, on stderr with code 2; help that was asked for
  // goes to stdout with code 0.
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
  // The handlers run from special to general. UsageError is a std::exception as well, so with the
  // last handler first it would exit with 1 and lose its usage text.
  try {
    const bool engine = it->second.StartsEngine;
    if (engine) qv::StartEngine();
    int rc = it->second.Run(args);
    std::fflush(stdout);
    if (engine) qv::FinishEngine();
    return rc;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "qvtool %s: %s (usage: qvtool %s %s)\n", name.c_str(), e.what(), name.c_str(),
                 it->second.Usage);
    return 2;
  } catch (const qv::EOpenDocumentError& e) {
    // A file that does not open as a document is bad input, told in the front door's words.
    std::fprintf(stderr, "qvtool %s: %s\n", name.c_str(), e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qvtool %s: %s\n", name.c_str(), e.what());
    return 1;
  }
}
