#include "rtl/http/http_client.h"

#include <atomic>

#include "rtl/http/curl_library.h"
#include "rtl/numbers.h"

namespace rtl {

namespace {

std::atomic<bool> GNetworkAllowed{false};

// The transfer library, or the request fails as a transfer that could not be made.
const TCurlLibrary& Curl() {
  const TCurlLibrary* lib = CurlLibrary();
  if (!lib) throw ENetHTTPClientException(Format(SNetRequestFailed, {UTF8ToUTF16(std::string(SCurlLibraryName) +
                                                                                 " cannot be loaded")}));
  return *lib;
}

bool HasControlOrBlank(StringView s) {
  for (Char c : s)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

bool HasLineBreakOrNul(StringView s) {
  for (Char c : s)
    if (c == u'\r' || c == u'\n' || c == 0) return true;
  return false;
}

String Parameter(StringView contentType, StringView name) {
  size_t pos = contentType.find(u';');
  while (pos != StringView::npos) {
    size_t next = contentType.find(u';', pos + 1);
    StringView part = contentType.substr(pos + 1, next == StringView::npos ? StringView::npos : next - pos - 1);
    size_t eq = part.find(u'=');
    if (eq != StringView::npos && SameText(Trim(part.substr(0, eq)), name)) {
      String value = Trim(part.substr(eq + 1));
      if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
      return value;
    }
    pos = next;
  }
  return String();
}

// What one transfer collects from libcurl's callbacks.
struct TTransfer {
  THTTPResponse* Response = nullptr;
  TNetHeaders* Headers = nullptr;
  int32_t* Status = nullptr;
  String* StatusText = nullptr;
  int64_t MaxBody = 0;
  int64_t Received = 0;
  bool TooLarge = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  size_t n = size * count;
  if (int64_t(n) > t->MaxBody - t->Received) {
    t->TooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t->Received += int64_t(n);
  t->Response->ContentStream().WriteBuffer(data, int64_t(n));
  return n;
}

// Header lines of every response in a redirect chain arrive here; a status line starts a new
// response, so only the last one's headers are kept.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    t->Headers->clear();
    t->StatusText->clear();
    size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      size_t sp2 = line.find(' ', sp + 1);
      if (sp2 != std::string_view::npos) *t->StatusText = Latin1ToString(line.substr(sp2 + 1));
    }
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    t->Headers->push_back({Latin1ToString(line.substr(0, colon)), UTF8ToUTF16(value)});
  }
  return n;
}

}  // namespace

bool NetworkAccessAllowed() { return GNetworkAllowed.load(); }
void SetNetworkAccessAllowed(bool AValue) { GNetworkAllowed.store(AValue); }

// ---- THTTPResponse ----

String THTTPResponse::HeaderValue(const String& AName) const {
  for (size_t i = FHeaders.size(); i-- > 0;)
    if (SameText(FHeaders[i].Name, AName)) return FHeaders[i].Value;
  return String();
}

String THTTPResponse::MimeType() const {
  String type = HeaderValue(u"Content-Type");
  return Trim(StringView(type).substr(0, type.find(u';')));
}

String THTTPResponse::ContentCharSet() const { return Parameter(HeaderValue(u"Content-Type"), u"charset"); }

String THTTPResponse::ContentAsString(const TEncoding* AEncoding) const {
  TBytes body = FContent.Bytes();
  if (AEncoding) return AEncoding->GetString(body);
  uint32_t cp = CodePageFromCharsetName(ContentCharSet());
  if (cp != 0 && IsCodePageSupported(cp)) {
    if (cp == CP_UTF8 && body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF)
      return UTF8ToUTF16(body.data() + 3, body.size() - 3);
    return DecodeCodePage(body.data(), body.size(), cp);
  }
  size_t bom = 0;
  switch (DetectBOM(body.data(), body.size(), bom)) {
    case bomUTF16LE: return DecodeCodePage(body.data() + bom, body.size() - bom, CP_UTF16LE);
    case bomUTF16BE: return DecodeCodePage(body.data() + bom, body.size() - bom, CP_UTF16BE);
    case bomUTF8: return UTF8ToUTF16(body.data() + bom, body.size() - bom);
    default: return UTF8ToUTF16(body.data(), body.size());
  }
}

// ---- THTTPClient ----

THTTPClient::THTTPClient() {}

THTTPClient::~THTTPClient() {
  // A handle exists only after the library was loaded.
  if (FHandle) CurlLibrary()->EasyCleanup(static_cast<CURL*>(FHandle));
}

IHTTPResponse THTTPClient::Get(const String& AURL, const TNetHeaders& AHeaders) {
  return Execute(u"GET", AURL, nullptr, AHeaders);
}

IHTTPResponse THTTPClient::Post(const String& AURL, TStream& ASource, const TNetHeaders& AHeaders) {
  return Execute(u"POST", AURL, &ASource, AHeaders);
}

IHTTPResponse THTTPClient::Delete(const String& AURL, TStream* ASource, const TNetHeaders& AHeaders) {
  return Execute(u"DELETE", AURL, ASource, AHeaders);
}

IHTTPResponse THTTPClient::Execute(const String& AMethod, const String& AURL, TStream* ASource,
                                   const TNetHeaders& AHeaders) {
  if (!NetworkAccessAllowed()) throw ENetHTTPClientException(SNetworkAccessOff);
  if (!StartsText(u"http://", AURL) && !StartsText(u"https://", AURL))
    throw ENetHTTPClientException(SNetSchemeNotAllowed);
  if (HasControlOrBlank(AURL)) throw ENetHTTPClientException(SNetBadURL);
  std::string method = UTF16ToUTF8(AMethod);
  for (char c : method)
    if (!((c >= 'A' && c <= 'Z') || c == '-')) throw ENetHTTPClientException(SNetBadHeader);

  const TCurlLibrary& lib = Curl();
  if (!FHandle) FHandle = lib.EasyInit();
  CURL* curl = static_cast<CURL*>(FHandle);
  if (!curl) throw ENetHTTPClientException(Format(SNetRequestFailed, {String(u"no transfer handle")}));
  lib.EasyReset(curl);

  curl_slist* headers = nullptr;
  struct TFreeHeaders {
    const TCurlLibrary& Lib;
    curl_slist*& List;
    ~TFreeHeaders() { Lib.SlistFreeAll(List); }
  } freeHeaders{lib, headers};
  for (const TNameValuePair& h : AHeaders) {
    if (h.Name.empty() || HasControlOrBlank(h.Name) || h.Name.find(u':') != String::npos || HasLineBreakOrNul(h.Value))
      throw ENetHTTPClientException(SNetBadHeader);
    std::string line = UTF16ToUTF8(h.Name) + ": " + UTF16ToUTF8(h.Value);
    curl_slist* next = lib.SlistAppend(headers, line.c_str());
    if (!next) throw EOutOfMemory(u"Out of memory");
    headers = next;
  }
  TBytes body;
  if (ASource) {
    body = ASource->ReadRemaining();
    // No "Expect: 100-continue" round trip for larger bodies.
    curl_slist* next = lib.SlistAppend(headers, "Expect:");
    if (!next) throw EOutOfMemory(u"Out of memory");
    headers = next;
  }

  auto response = std::make_shared<THTTPResponse>();
  int32_t status = 0;
  String statusText;
  TNetHeaders responseHeaders;
  TTransfer transfer{response.get(), &responseHeaders, &status, &statusText, MaxBodySize, 0, false};
  char errorText[CURL_ERROR_SIZE] = {0};
  std::string url = UTF16ToUTF8(AURL);

  lib.EasySetopt(curl, CURLOPT_URL, url.c_str());
  lib.EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.EasySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
  lib.EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.EasySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.EasySetopt(curl, CURLOPT_FOLLOWLOCATION, MaxRedirects > 0 ? 1L : 0L);
  lib.EasySetopt(curl, CURLOPT_MAXREDIRS, long(MaxRedirects > 0 ? MaxRedirects : 0));
  lib.EasySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.EasySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.EasySetopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  lib.EasySetopt(curl, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
  lib.EasySetopt(curl, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
  lib.EasySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectionTimeout > 0 ? ConnectionTimeout : 0));
  lib.EasySetopt(curl, CURLOPT_TIMEOUT_MS, long(ResponseTimeout > 0 ? ResponseTimeout : 0));
  lib.EasySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBodySize));
  lib.EasySetopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  lib.EasySetopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.EasySetopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  lib.EasySetopt(curl, CURLOPT_HEADERDATA, &transfer);
  if (method == "GET") {
    lib.EasySetopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    if (method != "POST") lib.EasySetopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (ASource || method == "POST") {
      lib.EasySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
      lib.EasySetopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }
  }
  if (headers) lib.EasySetopt(curl, CURLOPT_HTTPHEADER, headers);

  CURLcode rc = lib.EasyPerform(curl);
  lib.EasySetopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  lib.EasySetopt(curl, CURLOPT_HTTPHEADER, nullptr);
  if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && transfer.TooLarge))
    throw ENetHTTPClientException(Format(SNetBodyTooLarge, {MaxBodySize}));
  if (rc != CURLE_OK) {
    String detail = UTF8ToUTF16(errorText[0] ? errorText : lib.EasyStrerror(rc));
    throw ENetHTTPClientException(Format(SNetRequestFailed, {detail}));
  }
  long code = 0;
  lib.EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  response->FStatusCode = int32_t(code);
  response->FStatusText = std::move(statusText);
  response->FHeaders = std::move(responseHeaders);
  response->FContent.SetPosition(0);
  return response;
}

}  // namespace rtl
