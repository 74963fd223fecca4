// qvtool fetch: one GET through the web client, with the network switched on for this run:
// status, content type and charset, then the body as text, or its bytes written to OUT.
#include "canvas/web/inet_client.h"
#include "qvtool.h"
#include "rtl/files.h"

namespace {

using rtl::String;
using rtl::TBytes;

int RunFetch(const qvtool::Args& args) {
  if (args.empty() || args.size() > 2) throw qvtool::UsageError("usage: fetch URL [OUT]");
  qv::THtInetClient::SetWebLoadingAllowed(true);
  qv::THtInetClient client;
  String url = rtl::UTF8ToUTF16(args[0]);
  if (args.size() == 2) {
    TBytes body = client.GetBytes(url);
    rtl::WriteAllBytes(rtl::UTF8ToUTF16(args[1]), body);
    qvtool::PrintLine(u"status " + rtl::UTF8ToUTF16(std::to_string(client.ResponseCode)) + u", " +
                      rtl::UTF8ToUTF16(std::to_string(body.size())) + u" bytes");
  } else {
    String text = client.Get(url);
    qvtool::PrintLine(u"status " + rtl::UTF8ToUTF16(std::to_string(client.ResponseCode)));
    qvtool::Print(text);
  }
  return client.ResponseCode >= 200 && client.ResponseCode < 300 ? 0 : 1;
}

}  // namespace

QVTOOL_COMMAND("fetch", "URL [OUT]: a GET through the web client (http/https), the body printed or written to OUT",
               RunFetch);
