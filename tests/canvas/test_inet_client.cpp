// The web client against a server on 127.0.0.1 that the test starts: bodies as text and bytes,
// status codes, charsets, request bodies, and the limits it keeps (web loading switched off,
// redirects to other schemes, the body cap, the time-out).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "canvas/web/inet_client.h"
#include "rtl/local_http_server.h"

namespace qv {
namespace {

using qvtest::THttpAnswer;
using qvtest::THttpRequestSeen;
using qvtest::TLocalHttpServer;

// An empty contentType leaves Headers unset here, so the caller can supply its own, as the
// redirect route does with its Location line.
THttpAnswer Answer(int status, std::string body, std::string contentType) {
  THttpAnswer a;
  a.Status = status;
  a.Reason = status == 200 ? "OK" : "Other";
  a.Body = std::move(body);
  if (!contentType.empty()) a.Headers = "Content-Type: " + contentType + "\r\n";
  return a;
}

// The framework builds a new fixture for each test, so every test has its own server and its own
// request count, while the web loading switch is static and has to be set and cleared around each
// one.
class InetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here ends SetUp and the test body is not run, so no test talks to a
    // server that isn't listening.
    ASSERT_TRUE(FServer.Listening());
    // Keeps a proxy named in the environment from being used for the loopback address; the last
    // argument replaces a value already set.
    setenv("no_proxy", "127.0.0.1", 1);
    THtInetClient::SetWebLoadingAllowed(true);
    FServer.On("/utf8", [](const THttpRequestSeen&) { return Answer(200, "\xC3\xA4rger", "text/html; charset=utf-8"); });
    FServer.On("/UTF8", [](const THttpRequestSeen&) { return Answer(200, "\xC3\xA4rger", "text/html; charset=UTF-8"); });
    FServer.On("/latin1", [](const THttpRequestSeen&) { return Answer(200, "\xE4rger", "text/html; charset=iso-8859-1"); });
    // No charset is given, yet the test expects the two bytes C3 A4 as one letter, so UTF-8 is the
    // default.
    FServer.On("/none", [](const THttpRequestSeen&) { return Answer(200, "\xC3\xA4rger", "text/html"); });
    FServer.On("/empty", [](const THttpRequestSeen&) { return Answer(200, "", "image/png"); });
    // The explicit length of 6 keeps the zero byte and the 1 after it; built from the bare
    // literal, the string would end after "PNG".
    FServer.On("/png", [](const THttpRequestSeen&) { return Answer(200, std::string("\x89PNG\0\1", 6), "image/png"); });
    FServer.On("/error", [](const THttpRequestSeen&) { return Answer(500, "kaputt", "text/plain"); });
    FServer.On("/echo", [](const THttpRequestSeen& r) {
      // The search is in lower case, so it relies on the server storing header names that way. The
      // value starts 14 characters on, the length of "content-type: ", and ends at the line break;
      // "-" reports that no such header came.
      size_t at = r.Headers.find("content-type: ");
      std::string type = at == std::string::npos ? "-" : r.Headers.substr(at + 14, r.Headers.find("\r\n", at) - at - 14);
      return Answer(200, r.Method + "|" + type + "|" + r.Body, "text/plain; charset=UTF-8");
    });
    FServer.On("/to-file", [](const THttpRequestSeen&) {
      THttpAnswer a = Answer(302, "", "");
      a.Headers = "Location: file:///etc/passwd\r\n";
      return a;
    });
    FServer.On("/big", [](const THttpRequestSeen&) { return Answer(200, std::string(100000, 'x'), "text/plain"); });
    FServer.On("/slow", [](const THttpRequestSeen&) {
      THttpAnswer a = Answer(200, "late", "text/plain");
      a.DelayMs = 5000;
      return a;
    });
  }
  void TearDown() override { THtInetClient::SetWebLoadingAllowed(false); }
  String URL(const char* path) { return rtl::UTF8ToUTF16(FServer.URL(path)); }
  TLocalHttpServer FServer;
};

TEST_F(InetClientTest, GetDecodesByCharsetAndSetsTheStatus) {
  struct {
    const char* path;
    const char16_t* text;
    uint32_t code;
  } cases[] = {
      {"/utf8", u"\u00E4rger", 200},  {"/UTF8", u"\u00E4rger", 200},      {"/latin1", u"\u00E4rger", 200},
      {"/none", u"\u00E4rger", 200},  {"/error", u"kaputt", 500},         {"/missing", u"no route", 404},
  };
  for (const auto& c : cases) {
    // A new client for each row, so a status can't be left over from the row before. The 500 and
    // 404 rows show that an error status still returns its body instead of throwing.
    THtInetClient client;
    EXPECT_EQ(client.Get(URL(c.path)), c.text) << c.path;
    EXPECT_EQ(client.ResponseCode, c.code) << c.path;
  }
}

TEST_F(InetClientTest, GetBytesGivesTheWholeBody) {
  THtInetClient client;
  EXPECT_EQ(client.GetBytes(URL("/png")), (TBytes{0x89, 'P', 'N', 'G', 0, 1}));
  // Cleared so that the 200 below must come from the empty answer and not from the request before
  // it.
  client.ResponseCode = 0;
  EXPECT_TRUE(client.GetBytes(URL("/empty")).empty());
  EXPECT_EQ(client.ResponseCode, 200u);
  EXPECT_EQ(client.GetBytes(URL("/missing")).size(), 8u);  // the error page
  EXPECT_EQ(client.ResponseCode, 404u);
}

TEST_F(InetClientTest, PostAndDeleteSendTheQueryAsTheBody) {
  THtInetClient client;
  EXPECT_EQ(client.Post(URL("/echo"), "a=\xC3\xA4", u"application/x-www-form-urlencoded"),
            u"POST|application/x-www-form-urlencoded|a=\u00E4");
  EXPECT_EQ(client.Delete(URL("/echo"), "id=7", u"text/plain"), u"DELETE|text/plain|id=7");
  // With an empty query the client sends no content type at all, although one is passed in.
  EXPECT_EQ(client.Delete(URL("/echo"), "", u"text/plain"), u"DELETE|-|");
  EXPECT_EQ(client.ResponseCode, 200u);
}

TEST_F(InetClientTest, RefusesToWorkWhileWebLoadingIsOff) {
  THtInetClient::SetWebLoadingAllowed(false);
  THtInetClient client;
  // A marker no server sends: it must survive all four refused calls, and the request count of 0
  // shows that they stop before reaching the network.
  client.ResponseCode = 7;
  EXPECT_THROW(client.Get(URL("/utf8")), EHtInetException);
  EXPECT_THROW(client.GetBytes(URL("/png")), EHtInetException);
  EXPECT_THROW(client.Post(URL("/echo"), "x", u"text/plain"), EHtInetException);
  EXPECT_THROW(client.Delete(URL("/echo"), "x", u"text/plain"), EHtInetException);
  EXPECT_EQ(client.ResponseCode, 7u);
  EXPECT_EQ(FServer.Requests(), 0);
}

TEST_F(InetClientTest, TransportFailuresPassThroughAndKeepTheLastCode) {
  THtInetClient client;
  // Leaves 500 as the last status; the throwing calls that follow must not overwrite it.
  client.Get(URL("/error"));
  EXPECT_THROW(client.Get(URL("/to-file")), rtl::ENetHTTPClientException);
  // The cap of 1000 bytes stays in force for the later calls, but the slow route's four-byte body
  // fits under it, so there it is the 300 ms time-out against a 5000 ms delay that throws.
  client.fClient->MaxBodySize = 1000;
  EXPECT_THROW(client.Get(URL("/big")), rtl::ENetHTTPClientException);
  client.TimeOut = 300;
  EXPECT_THROW(client.GetBytes(URL("/slow")), rtl::ENetHTTPClientException);
  EXPECT_EQ(client.ResponseCode, 500u);
  EXPECT_THROW(client.Get(u"file:///etc/passwd"), rtl::ENetHTTPClientException);
}

}  // namespace
}  // namespace qv
