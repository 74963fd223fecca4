/*
 * Each request runs through Send, which checks the process-wide switch, hands on the time-out,
 * executes the request and records the status. The public operations differ only in the verb, the
 * body and how they turn the answer into text or bytes. Send does not judge the status itself, so
 * a caller that needs to tell an error page from content reads ResponseCode afterwards.
 */
#include "canvas/web/inet_client.h"

#include "rtl/codepage.h"

namespace qv {

namespace {

// The body as text when the charset is exactly "utf-8"; other spellings of it take the
// declared-charset path, which gives the same text.
String BodyText(const rtl::THTTPResponse& r, bool byCharset) {
  if (r.ContentCharSet() == u"utf-8" || !byCharset) return r.ContentAsString(rtl::TEncoding::UTF8());
  return r.ContentAsString();
}

}  // namespace

THtInetClient::THtInetClient() : fClient(std::make_unique<rtl::THTTPClient>()) {}
THtInetClient::~THtInetClient() = default;

bool THtInetClient::WebLoadingAllowed() { return rtl::NetworkAccessAllowed(); }
void THtInetClient::SetWebLoadingAllowed(bool AValue) { rtl::SetNetworkAccessAllowed(AValue); }

rtl::IHTTPResponse THtInetClient::Send(const String& AMethod, const String& AURL, const RawByteString* ABody,
                                       const String& AContentType) {
  if (!WebLoadingAllowed()) throw EHtInetException(SWebLoadingOff);
  // A TimeOut of 0 or less leaves the client's ResponseTimeout at the value it last had.
  if (TimeOut > 0) fClient->ResponseTimeout = TimeOut;
  rtl::IHTTPResponse r;
  if (ABody) {
    rtl::TBytesStream body(TBytes(ABody->begin(), ABody->end()));
    body.SetPosition(0);
    rtl::TNetHeaders headers;
    if (!AContentType.empty()) headers.push_back({u"content-type", AContentType});
    r = fClient->Execute(AMethod, AURL, &body, headers);
  } else {
    r = fClient->Execute(AMethod, AURL, nullptr, {});
  }
  ResponseCode = uint32_t(r->StatusCode());
  return r;
}

String THtInetClient::Get(const String& AURL) { return BodyText(*Send(u"GET", AURL, nullptr, String()), true); }

TBytes THtInetClient::GetBytes(const String& AURL) { return Send(u"GET", AURL, nullptr, String())->ContentBytes(); }

String THtInetClient::Post(const String& AURL, const RawByteString& query, const String& AContentType) {
  return BodyText(*Send(u"POST", AURL, &query, AContentType), false);
}

String THtInetClient::Delete(const String& AURL, const RawByteString& query, const String& AContentType) {
  // An empty query becomes no body at all, and with it no content-type header; Post passes an
  // empty query on as an empty body.
  return BodyText(*Send(u"DELETE", AURL, query.empty() ? nullptr : &query, AContentType), false);
}

}  // namespace qv
