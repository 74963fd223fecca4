// qvtool save: loads a document as qvtool render does (laid out at 800 px) and saves it as
// HTML in one of four encodings, optionally with its pictures embedded as data URLs or with its
// linked sheets and pictures copied into a folder beside the file.
#include "layout/document.h"
#include "layout/resource_loader.h"
#include "formats/engine.h"
#include "qvtool.h"
#include "rtl/strings.h"

namespace {

int RunSave(const qvtool::Args& args) {
  std::string file, out, encoding = "utf8";
  bool local = false, embed = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--encoding" && i + 1 < args.size())
      encoding = args[++i];
    else if (args[i] == "--local")
      local = true;
    else if (args[i] == "--embed")
      embed = true;
    else if (!args[i].empty() && args[i][0] != '-' && file.empty())
      file = args[i];
    else if (!args[i].empty() && args[i][0] != '-' && out.empty())
      out = args[i];
    else
      throw qvtool::UsageError("unexpected argument: " + args[i]);
  }
  if (file.empty() || out.empty()) throw qvtool::UsageError("missing FILE or OUT.html");
  if (encoding != "utf8" && encoding != "utf16" && encoding != "ansi" && encoding != "ascii")
    throw qvtool::UsageError("bad encoding: " + encoding);
  qv::THtDocument doc;
  // As a host: pictures come from files inside the document's folder, through the resolver.
  doc.OnGetImage = [](qv::THtDocument* Sender, const qv::String& Url, qv::TElement*) {
    qv::String path;
    qv::TBytes bytes;
    if (qv::ResolveInFolder(Sender->ResourceBase, Url, path)) qv::ReadResourceFile(path, bytes);
    return bytes;
  };
  qv::LoadDocument(doc, rtl::UTF8ToUTF16(file));
  doc.CalcSize(800, 600);
  if (embed) doc.EmbedAllImages();
  const qv::String target = rtl::UTF8ToUTF16(out);
  qv::THtDocument::THtmlEncoding e = encoding == "utf16"  ? qv::THtDocument::heUTF16
                                     : encoding == "utf8" ? qv::THtDocument::heUTF8
                                                          : qv::THtDocument::heANSI;
  try {
    if (local)
      doc.SavetoLocalFile(target, e);
    else if (encoding == "ascii")
      doc.SaveToFileANSIEncoded(target);
    else
      doc.SavetoFile(target, e);
  } catch (const rtl::Exception& ex) {
    throw qvtool::UsageError("cannot write " + out + ": " + ex.what());
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("save",
               "FILE OUT.html [--encoding utf8|utf16|ansi|ascii] [--local] [--embed]: loads FILE as "
               "render does and saves it as HTML (ascii: every other character as a reference); "
               "--local copies linked sheets and pictures into OUT.html.files; --embed puts the "
               "pictures into the markup as data URLs first",
               RunSave);
