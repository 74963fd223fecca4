// qvtool json: a JSON file read into the node tree and written back by the JSON writer.
// qvtool sax: the events of the SAX XML reader, one a line, or with --text the plain text that
// its ExtractText gives.
#include <memory>

#include "foundation/fast_string.h"
#include "markup/json.h"
#include "markup/sax_reader.h"
#include "markup/xml_node.h"
#include "qvtool.h"
#include "rtl/codepage.h"
#include "rtl/stream.h"

namespace {

int RunJSON(const qvtool::Args& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') throw qvtool::UsageError("expected one FILE");
  rtl::TBytes bytes = qvtool::ReadFileArg(args[0]);
  auto tree = qv::CreateXMLNodeFromJSON(rtl::DecodeText(bytes.data(), bytes.size()));
  rtl::String json = qv::NodeToJSON(tree.get());
  qvtool::Print(json);
  if (json.empty() || json.back() != u'\n') qvtool::Print(u"\n");
  return 0;
}

int RunSAX(const qvtool::Args& args) {
  bool textOnly = false;
  std::string file;
  for (const std::string& a : args) {
    if (a == "--text" && !textOnly) {
      textOnly = true;
    } else if (!a.empty() && a[0] != '-' && file.empty()) {
      file = a;
    } else {
      throw qvtool::UsageError("unexpected argument: " + a);
    }
  }
  if (file.empty()) throw qvtool::UsageError("missing FILE");
  // The file is read by its name's bytes (which need not be UTF-8), then streamed from memory.
  rtl::TBytesStream stream(qvtool::ReadFileArg(file));
  auto reader = std::make_unique<qv::THtSAXXMLParser>(stream, qv::heUTF8);
  if (textOnly) {
    qv::TFastString fs(65536);
    reader->ExtractText(fs);
    qvtool::Print(fs.AsString());
    return 0;
  }
  while (reader->Next()) {
    switch (reader->EventType()) {
      case qv::seTagStart:
        qvtool::PrintLine(u"start " + reader->Tag());
        break;
      case qv::seTagEnd:
        qvtool::PrintLine(u"end " + reader->Tag());
        break;
      case qv::seText:
        qvtool::PrintLine(u"text \"" + rtl::UTF8ToUTF16(qvtool::QuoteText(reader->Text())) + u"\"");
        break;
    }
  }
  return 0;
}

}  // namespace

QVTOOL_COMMAND("json", "FILE: the JSON file read into the node tree and written back as JSON", RunJSON);
QVTOOL_COMMAND("sax", "[--text] FILE: the SAX reader's events, one a line (start/end NAME, text \"...\"); "
                      "with --text only the extracted plain text",
               RunSAX);
