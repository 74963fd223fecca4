// qvtool cfb: the streams of a compound file as its directory tree reaches them, one
// "PATH<TAB>SIZE" line each, or with --stream the bytes of one stream.
#include <cstdio>
#include <string>

#include "formats/engine.h"
#include "office/cdf_container.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace {

// UTF-8, with code units below U+0020 written \xNN.
std::string PathText(const rtl::String& Path) {
  std::string out;
  // Collects UTF-16 units until a control unit or the end, so that both halves of a surrogate pair
  // are converted together.
  rtl::String run;
  auto flush = [&] {
    out += rtl::UTF16ToUTF8(run);
    run.clear();
  };
  for (char16_t c : Path) {
    // U+0005 followed by "Info" comes out as \x05Info, with the escape as four plain characters.
    if (c < 0x20) {
      flush();
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
    } else {
      run.push_back(c);
    }
  }
  // Without this, the text after the last control unit would be lost.
  flush();
  return out;
}

int RunCfb(const qvtool::Args& args) {
  std::string file, stream;
  // Keeps an empty PATH given to --stream apart from no --stream at all.
  bool wantStream = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stream" && i + 1 < args.size()) {
      stream = args[++i];
      wantStream = true;
    } else if (file.empty()) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  const rtl::TBytes bytes = qvtool::ReadFileArg(file);
  try {
    rtl::TPointerStream s(bytes.data(), int64_t(bytes.size()));
    qv::TCDFContainer c(s);
    const auto paths = c.StreamPaths();
    if (!wantStream) {
      // Gathered first and written in one go, so an exception halfway through the entries prints
      // no partial list.
      std::string out;
      for (const auto& p : paths)
        out += PathText(p.Path) + "\t" + std::to_string(c.FEntries[size_t(p.Index)].StreamSize()) + "\n";
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }
    for (const auto& p : paths) {
      // Compares the escaped form, so a path can be given just as the listing prints it; of equal
      // paths the first one wins.
      if (PathText(p.Path) != stream) continue;
      const auto data = c.StreambyIndex(p.Index);
      const int64_t size = c.FEntries[size_t(p.Index)].StreamSize();
      // The smaller of the entry's size and the data's length: an entry of 100 over 512 bytes
      // writes 100, over 64 bytes it writes 64. An empty stream writes nothing and still succeeds.
      const int64_t n = size < data->Size() ? size : data->Size();
      if (n > 0) std::fwrite(data->Memory(), 1, size_t(n), stdout);
      return 0;
    }
    throw qv::EOpenDocumentError((qvtool::PrintablePath(file) + ": no stream " + qvtool::PrintablePath(stream)).c_str());
  } catch (const qv::EOpenDocumentError&) {
    // Passed on unchanged, since the "no stream" message above already names the file.
    throw;
  } catch (const rtl::Exception& e) {
    throw qv::EOpenDocumentError((qvtool::PrintablePath(file) + ": " + e.what()).c_str());
  }
}

}  // namespace

QVTOOL_COMMAND("cfb", "FILE [--stream PATH]: the compound file's streams (PATH<TAB>SIZE), or one stream's bytes",
               RunCfb);
