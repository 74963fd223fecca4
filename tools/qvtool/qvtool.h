// qvtool: the developer's command-line window into every layer. Each subcommand lives in a
// file of its own and registers itself with QVTOOL_COMMAND.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/files.h"
#include "rtl/strings.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QVTOOL_HAS_SANITIZER 1
#endif
#endif
#ifndef QVTOOL_HAS_SANITIZER
#define QVTOOL_HAS_SANITIZER 0
#endif

namespace qvtool {

using Args = std::vector<std::string>;

// A subcommand gets the arguments after its name and returns the exit code. It reports bad
// input by throwing UsageError (or any exception): main prints one line and exits non-zero.
struct Command {
  const char* Name;
  const char* Usage;  // one line: arguments and what it prints
  std::function<int(const Args&)> Run;
  // Whether the command needs the engine started (element kinds, fonts, converters): a command
  // that reads one format through its own model does without.
  bool StartsEngine = true;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CommandRegistrar {
  explicit CommandRegistrar(Command c);
};

// Reads a whole file; throws with a one-line message when it cannot be read. The path is used
// as the bytes it is (a file name on Linux need not be UTF-8).
rtl::TBytes ReadFileArg(const std::string& path);
// The same bytes without a copy where the file can be mapped (a regular file), else read.
class FileView {
 public:
  explicit FileView(const std::string& path);
  const uint8_t* Data() const { return File.Data(); }
  size_t Size() const { return File.Size(); }

 private:
  rtl::TMappedFile File;
};
// A path (or any bytes) for a message or a listing: valid UTF-8 as it is, every other byte and
// every control character as \xHH.
std::string PrintablePath(const std::string& path);
// Writes UTF-16 text to stdout as UTF-8.
void Print(rtl::StringView s);
void PrintLine(rtl::StringView s);
// Escapes text for the tree dumps: \" \\ \n \r \t, \uXXXX below U+0020 and for U+007F.
std::string QuoteText(rtl::StringView s);
// The same appended to out.
void AppendQuoted(std::string& out, rtl::StringView s);

// Gives a large structure over to the end of the process, which returns its memory at once:
// freeing a tree of half a million nodes one by one costs a tenth of what reading it does. Under
// the sanitizers, which check that nothing leaks, it is freed here as ever.
template <typename T>
void LeaveToExit(std::unique_ptr<T> P) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QVTOOL_HAS_SANITIZER
  P.reset();
#else
  (void)P.release();
#endif
}

}  // namespace qvtool

#define QVTOOL_CONCAT2(a, b) a##b
#define QVTOOL_CONCAT(a, b) QVTOOL_CONCAT2(a, b)
#define QVTOOL_COMMAND(...) \
  static const ::qvtool::CommandRegistrar QVTOOL_CONCAT(qvtool_cmd_, __LINE__)(::qvtool::Command{__VA_ARGS__})
