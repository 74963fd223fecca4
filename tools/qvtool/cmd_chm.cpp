// qvtool chm: the internal files of a compiled help file, one "NAME<TAB>SECTION<TAB>SIZE" line
// each in directory order (SIZE is what reading the file gives), or with --file the bytes of one;
// --start names the page a viewer opens first, --contents lists the table of contents as
// "NAME<TAB>PAGE" lines (the page as written, from the contents file's folder).
#include <cstdio>
#include <memory>
#include <string>

#include "formats/help/chm_document.h"
#include "qvtool.h"
#include "rtl/exceptions.h"

namespace {

int RunChm(const qvtool::Args& args) {
  std::string file, name;
  bool wantFile = false, wantStart = false, wantContents = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--file" && i + 1 < args.size()) {
      name = args[++i];
      wantFile = true;
    } else if (args[i] == "--start") {
      wantStart = true;
    } else if (args[i] == "--contents") {
      wantContents = true;
    } else if (file.empty()) {
      file = args[i];
    } else {
      throw qvtool::UsageError("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  rtl::TBytes bytes = qvtool::ReadFileArg(file);
  try {
    qv::TCHMDocument doc(std::make_unique<rtl::TBytesStream>(std::move(bytes)));
    if (wantFile) {
      const qv::TCHMContentObject* e = doc.FindEntry(rtl::UTF8ToUTF16(name));
      if (!e) throw rtl::Exception(("no file " + qvtool::PrintablePath(name)).c_str());
      const rtl::TBytes data = doc.ReadEntry(e);
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), stdout);
      return 0;
    }
    std::string out;
    if (wantStart) {
      const rtl::String start = doc.StartPage();
      if (start.empty()) throw rtl::Exception("no page to start with");
      out = qvtool::PrintablePath(rtl::UTF16ToUTF8(start)) + "\n";
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }
    if (wantContents) {
      doc.LoadDirectory();
      for (const auto& t : doc.TOCItems())
        out += qvtool::PrintablePath(rtl::UTF16ToUTF8(t.Name)) + "\t" + qvtool::PrintablePath(rtl::UTF16ToUTF8(t.Local)) + "\n";
      std::fwrite(out.data(), 1, out.size(), stdout);
      return 0;
    }
    for (const auto& e : doc.Entries()) {
      out += qvtool::PrintablePath(rtl::UTF16ToUTF8(e.Name)) + "\t" + std::to_string(e.Section) + "\t" +
             std::to_string(doc.ReadEntry(&e).size()) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  } catch (const rtl::Exception& e) {
    throw qvtool::UsageError(qvtool::PrintablePath(file) + ": " + e.what());
  }
}

}  // namespace

QVTOOL_COMMAND("chm",
               "FILE [--file NAME | --start | --contents]: a compiled help file's internal files "
               "(NAME<TAB>SECTION<TAB>SIZE), one file's bytes, the start page or the contents (NAME<TAB>PAGE)",
               RunChm);
