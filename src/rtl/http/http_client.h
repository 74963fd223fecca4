// THTTPClient, the runtime's HTTP client, over libcurl. Only http and https are spoken, for the
// first request and for every redirect (at most MaxRedirects of them); TLS peers and host names
// are verified; connecting and the whole transfer have time-outs; a response body larger than
// MaxBodySize ends the transfer with an error. No cookies are kept and no credentials are sent
// (a URL with a user name is refused). Nothing goes to the network until the process has
// allowed it with SetNetworkAccessAllowed (off at start).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/stream.h"
#include "rtl/strings.h"

namespace rtl {

RTL_DECLARE_EXCEPTION(ENetException, Exception)
RTL_DECLARE_EXCEPTION(ENetURIException, ENetException)
RTL_DECLARE_EXCEPTION(ENetHTTPException, ENetException)
// The request could not be made (switched off, bad URL or header) or the transfer failed
// (name resolution, connection, TLS, time-out, redirect, body size).
RTL_DECLARE_EXCEPTION(ENetHTTPClientException, ENetHTTPException)

// The process-wide network switch: every request raises until it is turned on.
bool NetworkAccessAllowed();
void SetNetworkAccessAllowed(bool AValue);

inline constexpr const char16_t* SNetworkAccessOff = u"Network access is switched off";
inline constexpr const char16_t* SNetSchemeNotAllowed = u"Only http and https URLs can be loaded";
inline constexpr const char16_t* SNetBadURL = u"Invalid URL";
inline constexpr const char16_t* SNetBadHeader = u"Invalid request header";
inline constexpr const char16_t* SNetBodyTooLarge = u"Response larger than %d bytes";
inline constexpr const char16_t* SNetRequestFailed = u"Error sending data: %s";

struct TNameValuePair {
  String Name;
  String Value;
};
using TNetHeaders = std::vector<TNameValuePair>;

// One completed request: status, the headers of the last response of a redirect chain and the
// body.
class THTTPResponse {
 public:
  int32_t StatusCode() const { return FStatusCode; }
  const String& StatusText() const { return FStatusText; }
  const TNetHeaders& Headers() const { return FHeaders; }
  // The value of the last header of that name (case-insensitive), empty when absent.
  String HeaderValue(const String& AName) const;
  // The media type of Content-Type without its parameters, and its charset parameter as sent.
  String MimeType() const;
  String ContentCharSet() const;
  // The body, positioned at its start.
  TBytesStream& ContentStream() { return FContent; }
  TBytes ContentBytes() const { return FContent.Bytes(); }
  // The body as text: in AEncoding when given; else in the declared charset when the code pages
  // know it, else by byte-order mark, else as UTF-8. Invalid bytes become U+FFFD.
  String ContentAsString(const TEncoding* AEncoding = nullptr) const;

 private:
  friend class THTTPClient;
  int32_t FStatusCode = 0;
  String FStatusText;
  TNetHeaders FHeaders;
  TBytesStream FContent;
};
using IHTTPResponse = std::shared_ptr<THTTPResponse>;

class THTTPClient {
 public:
  THTTPClient();
  ~THTTPClient();
  THTTPClient(const THTTPClient&) = delete;
  THTTPClient& operator=(const THTTPClient&) = delete;

  // ---- Settings ----
  int32_t ConnectionTimeout = 10000;  // milliseconds until the connection stands
  int32_t ResponseTimeout = 60000;    // milliseconds for the whole transfer
  int32_t MaxRedirects = 5;
  int64_t MaxBodySize = int64_t(64) << 20;

  // ---- Requests; each raises ENetHTTPClientException when it cannot complete ----
  IHTTPResponse Get(const String& AURL, const TNetHeaders& AHeaders = {});
  // ASource is sent from its current position to its end.
  IHTTPResponse Post(const String& AURL, TStream& ASource, const TNetHeaders& AHeaders = {});
  // A DELETE, with a body when ASource is given.
  IHTTPResponse Delete(const String& AURL, TStream* ASource = nullptr, const TNetHeaders& AHeaders = {});
  IHTTPResponse Execute(const String& AMethod, const String& AURL, TStream* ASource, const TNetHeaders& AHeaders);

 private:
  void* FHandle = nullptr;  // the CURL easy handle, kept for connection reuse
};

}  // namespace rtl
