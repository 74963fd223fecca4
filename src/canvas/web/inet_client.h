// THtInetClient fetches web content for the document panel: linked pages and style sheets as
// text, pictures as bytes, over HTTP and HTTPS through the runtime's HTTP client. One client is
// made for each fetch. It refuses to work until web loading was switched on for the process
// ("Webinhalte laden"), and keeps every limit of the HTTP client (schemes, redirects, TLS
// verification, time-outs, body size).
#pragma once

#include <cstdint>
#include <memory>

#include "rtl/exceptions.h"
#include "rtl/http/http_client.h"
#include "rtl/strings.h"

namespace qv {

RTL_DECLARE_EXCEPTION(EHtInetException, rtl::Exception)

inline constexpr const char16_t* SWebLoadingOff = u"Loading web content is switched off";

class THtInetClient {
 public:
  THtInetClient();
  ~THtInetClient();
  THtInetClient(const THtInetClient&) = delete;
  THtInetClient& operator=(const THtInetClient&) = delete;

  // The process-wide switch behind "Webinhalte laden", off at start; it is the runtime's
  // network switch, so nothing else reaches the network while it is off either.
  static bool WebLoadingAllowed();
  static void SetWebLoadingAllowed(bool AValue);

  // The body of a GET as text: UTF-8 when the charset is "utf-8", else by the declared charset.
  String Get(const String& AURL);
  // The body of a GET as bytes.
  TBytes GetBytes(const String& AURL);
  // Sends query as the body with AContentType; the answer as text, UTF-8 when the charset is
  // "utf-8", else in the system's default encoding, UTF-8 on this platform.
  String Post(const String& AURL, const RawByteString& query, const String& AContentType);
  // A DELETE carrying query as its body with AContentType; the answer decoded as by Post.
  String Delete(const String& AURL, const RawByteString& query, const String& AContentType);

  std::unique_ptr<rtl::THTTPClient> fClient;
  // Kept for connection reuse by callers; the operations here neither set nor read them.
  String LastHost, LastPath, LastURL;
  void* Connect = nullptr;
  void* Request = nullptr;
  // Settings the callers may set. TimeOut (milliseconds), when above 0, limits each transfer;
  // credentials, referrer and content type are never sent.
  int32_t TimeOut = 0;
  String User, Password, Referer, ContentType, ResponseContentType;
  // The status code of the last completed request; unchanged when a request fails.
  uint32_t ResponseCode = 0;

 private:
  rtl::IHTTPResponse Send(const String& AMethod, const String& AURL, const RawByteString* ABody,
                          const String& AContentType);
};

}  // namespace qv
