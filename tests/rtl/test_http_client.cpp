// The HTTP client against a server on 127.0.0.1 that the test starts: status codes and bodies,
// charsets, redirects and their limits, the body cap, the time-out, request bodies and headers,
// and the network switch.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "rtl/http/http_client.h"
#include "rtl/local_http_server.h"

namespace rtl {
namespace {

using qvtest::THttpAnswer;
using qvtest::THttpRequestSeen;
using qvtest::TLocalHttpServer;

// Gives each test a new server and a new client, so routes and request counts start fresh. A test
// registers its routes with On, sends requests through FClient and then looks at the answer or at
// what the server saw. The network switch is not tied to a client, so it is turned on before each
// test and off again afterwards.
class HTTPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FServer.Listening());
    setenv("no_proxy", "127.0.0.1", 1);  // a proxy set for the machine must not take the test's requests
    SetNetworkAccessAllowed(true);
  }
  void TearDown() override { SetNetworkAccessAllowed(false); }
  String URL(const std::string& path) { return UTF8ToUTF16(FServer.URL(path)); }
  // An empty contentType sends no Content-Type header at all, which the byte-order mark case
  // needs.
  static THttpAnswer Text(std::string body, std::string contentType) {
    THttpAnswer a;
    a.Body = std::move(body);
    if (!contentType.empty()) a.Headers = "Content-Type: " + contentType + "\r\n";
    return a;
  }
  // The message of the client's exception, or "no exception".
  template <typename F>
  std::string Failure(F f) {
    try {
      f();
    } catch (const ENetHTTPClientException& e) {
      return e.what();
    }
    return "no exception";
  }
  TLocalHttpServer FServer;
  THTTPClient FClient;
};

TEST_F(HTTPClientTest, NothingIsSentWhileTheNetworkIsSwitchedOff) {
  FServer.On("/", [](const THttpRequestSeen&) { return Text("x", "text/plain"); });
  SetNetworkAccessAllowed(false);
  EXPECT_EQ(Failure([&] { FClient.Get(URL("/")); }), "Network access is switched off");
  // The count shows that the request was refused before it reached the server, not merely that its
  // answer was dropped.
  EXPECT_EQ(FServer.Requests(), 0);
  SetNetworkAccessAllowed(true);
  // The same client works once the switch is on again, so the switch is read for each request.
  EXPECT_EQ(FClient.Get(URL("/"))->StatusCode(), 200);
  EXPECT_EQ(FServer.Requests(), 1);
}

TEST_F(HTTPClientTest, StatusCodesAndBodies) {
  FServer.On("/ok", [](const THttpRequestSeen&) { return Text("fine", "text/plain"); });
  FServer.On("/gone", [](const THttpRequestSeen&) {
    THttpAnswer a{410, "Gone", "Content-Type: text/html\r\n", "<p>gone</p>", true, 0};
    return a;
  });
  FServer.On("/empty", [](const THttpRequestSeen&) { return THttpAnswer{204, "No Content", "", "", true, 0}; });
  // "/missing" has no route, so the server answers with its own 404. Error statuses come back as
  // normal responses with their bodies and do not throw.
  struct {
    const char* path;
    int32_t status;
    const char* body;
  } cases[] = {{"/ok", 200, "fine"}, {"/missing", 404, "no route"}, {"/gone", 410, "<p>gone</p>"}, {"/empty", 204, ""}};
  for (const auto& c : cases) {
    IHTTPResponse r = FClient.Get(URL(c.path));
    EXPECT_EQ(r->StatusCode(), c.status) << c.path;
    TBytes b = r->ContentBytes();
    EXPECT_EQ(std::string(b.begin(), b.end()), c.body) << c.path;
  }
  EXPECT_EQ(FClient.Get(URL("/gone"))->StatusText(), u"Gone");
  EXPECT_EQ(FClient.Get(URL("/gone"))->MimeType(), u"text/html");
}

TEST_F(HTTPClientTest, ContentAsStringFollowsTheDeclaredCharset) {
  // The charset is reported as the server spelled it, without quotes, while decoding ignores its
  // case. Byte 0x80 is the euro sign in windows-1252 but a control code in ISO-8859-1, so that row
  // tells the two apart. The last body needs an explicit length because it contains zero bytes.
  struct {
    std::string body, contentType;
    const char16_t* text;
    const char16_t* charset;
  } cases[] = {
      {"gr\xC3\xBC\xC3\x9F", "text/plain; charset=utf-8", u"gr\u00FC\u00DF", u"utf-8"},
      {"gr\xC3\xBC\xC3\x9F", "text/plain; charset=UTF-8", u"gr\u00FC\u00DF", u"UTF-8"},
      {"gr\xC3\xBC\xC3\x9F", "text/plain;charset=\"UTF-8\"", u"gr\u00FC\u00DF", u"UTF-8"},
      {"gr\xFC\xDF", "text/html; charset=ISO-8859-1", u"gr\u00FC\u00DF", u"ISO-8859-1"},
      {"\x80", "text/plain; charset=windows-1252", u"\u20AC", u"windows-1252"},
      {"gr\xC3\xBC\xC3\x9F", "text/plain", u"gr\u00FC\u00DF", u""},               // none: UTF-8
      {"gr\xC3\xBC\xFF", "text/plain; charset=x-no-such", u"gr\u00FC\uFFFD", u"x-no-such"},  // unknown: UTF-8
      {std::string("\xFF\xFEh\0i\0", 6), "", u"hi", u""},                     // a byte-order mark
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = "/c" + std::to_string(n++);
    FServer.On(path, [c](const THttpRequestSeen&) { return Text(c.body, c.contentType); });
    IHTTPResponse r = FClient.Get(URL(path));
    EXPECT_EQ(r->ContentAsString(), c.text) << c.contentType;
    EXPECT_EQ(r->ContentCharSet(), c.charset) << c.contentType;
  }
  FServer.On("/latin", [](const THttpRequestSeen&) { return Text("\xE9", "text/plain; charset=utf-8"); });
  // An encoding passed by the caller wins over the declared charset: 0xE9 alone is not valid
  // UTF-8.
  EXPECT_EQ(FClient.Get(URL("/latin"))->ContentAsString(TEncoding::ANSI()), u"\u00E9");
}

TEST_F(HTTPClientTest, RedirectsAreFollowedUpToTheLimit) {
  for (int i = 1; i <= 7; i++) {
    std::string target = "/chain" + std::to_string(i - 1);
    // The target is captured by value, since the handler runs long after this loop pass has ended.
    FServer.On("/chain" + std::to_string(i), [target](const THttpRequestSeen&) {
      return THttpAnswer{302, "Found", "Location: " + target + "\r\n", "", true, 0};
    });
  }
  FServer.On("/chain0", [](const THttpRequestSeen&) { return Text("end", "text/plain"); });
  FServer.On("/loop", [](const THttpRequestSeen&) {
    return THttpAnswer{301, "Moved", "Location: /loop\r\n", "", true, 0};
  });
  // Each "/chainN" points to the next lower number, so 5 needs five redirects and still succeeds,
  // while 6 needs one more and fails.
  IHTTPResponse r = FClient.Get(URL("/chain5"));
  EXPECT_EQ(r->StatusCode(), 200);
  EXPECT_EQ(r->ContentAsString(), u"end");
  EXPECT_EQ(r->HeaderValue(u"location"), u"");  // the headers are the last response's
  EXPECT_NE(Failure([&] { FClient.Get(URL("/chain6")); }), "no exception");
  int before = FServer.Requests();
  EXPECT_NE(Failure([&] { FClient.Get(URL("/loop")); }), "no exception");
  // One first request plus five followed redirects make six; the sixth redirect ends the call
  // without being sent.
  EXPECT_EQ(FServer.Requests() - before, 6);
}

TEST_F(HTTPClientTest, OnlyHttpAndHttpsAreSpoken) {
  FServer.On("/to-file", [](const THttpRequestSeen&) {
    return THttpAnswer{302, "Found", "Location: file:///etc/passwd\r\n", "", true, 0};
  });
  FServer.On("/to-ftp", [](const THttpRequestSeen&) {
    return THttpAnswer{302, "Found", "Location: ftp://127.0.0.1/x\r\n", "", true, 0};
  });
  // The scheme is checked on redirect targets as well, not just on the URL the caller passes.
  EXPECT_NE(Failure([&] { FClient.Get(URL("/to-file")); }), "no exception");
  EXPECT_NE(Failure([&] { FClient.Get(URL("/to-ftp")); }), "no exception");
  for (const char16_t* url : {u"file:///etc/passwd", u"ftp://127.0.0.1/", u"gopher://x/", u"dict://127.0.0.1/", u"/relative"})
    EXPECT_EQ(Failure([&] { FClient.Get(url); }), "Only http and https URLs can be loaded") << UTF16ToUTF8(url);
  FServer.On("/up", [](const THttpRequestSeen&) { return Text("up", "text/plain"); });
  // The scheme is compared without regard to case.
  EXPECT_EQ(FClient.Get(StringReplaceAll(URL("/up"), u"http:", u"HTTP:"))->ContentAsString(), u"up");
}

TEST_F(HTTPClientTest, NoCredentialsOrCookiesAreSent) {
  FServer.On("/cookie", [](const THttpRequestSeen&) {
    return THttpAnswer{200, "OK", "Set-Cookie: session=secret\r\n", "x", true, 0};
  });
  FClient.Get(URL("/cookie"));
  // The second request is the one that counts: a client that stored cookies would send back here
  // what the first answer set.
  FClient.Get(URL("/cookie"));
  EXPECT_EQ(FServer.Last().Headers.find("Cookie"), std::string::npos);
  EXPECT_EQ(FServer.Last().Headers.find("Authorization"), std::string::npos);
  String withUser = StringReplaceAll(URL("/cookie"), u"127.0.0.1", u"user:pw@127.0.0.1");
  int before = FServer.Requests();
  EXPECT_NE(Failure([&] { FClient.Get(withUser); }), "no exception");
  // A URL with a user name and password is refused before anything is sent, so the server's count
  // stays the same.
  EXPECT_EQ(FServer.Requests(), before);
}

TEST_F(HTTPClientTest, BodiesAboveTheCapEndTheTransfer) {
  FClient.MaxBodySize = 1000;
  FServer.On("/big", [](const THttpRequestSeen&) { return Text(std::string(5000, 'a'), "text/plain"); });
  FServer.On("/big-unsized", [](const THttpRequestSeen&) {
    THttpAnswer a = Text(std::string(200000, 'b'), "text/plain");
    // Without a Content-Length the size is not known in advance, so the cap has to be applied to
    // the bytes as they arrive.
    a.ContentLength = false;
    return a;
  });
  FServer.On("/fits", [](const THttpRequestSeen&) { return Text(std::string(1000, 'c'), "text/plain"); });
  EXPECT_EQ(Failure([&] { FClient.Get(URL("/big")); }), "Response larger than 1000 bytes");
  EXPECT_EQ(Failure([&] { FClient.Get(URL("/big-unsized")); }), "Response larger than 1000 bytes");
  // The cap is inclusive: a body of exactly 1000 bytes is accepted.
  EXPECT_EQ(FClient.Get(URL("/fits"))->ContentBytes().size(), 1000u);
}

TEST_F(HTTPClientTest, SlowServersEndAtTheTimeOut) {
  // In milliseconds, far below the server's delay of 5000, so the client must give up long before
  // the answer comes.
  FClient.ResponseTimeout = 300;
  FServer.On("/slow", [](const THttpRequestSeen&) {
    THttpAnswer a = Text("late", "text/plain");
    a.DelayMs = 5000;
    return a;
  });
  std::string message = Failure([&] { FClient.Get(URL("/slow")); });
  EXPECT_NE(message.find("Error sending data"), std::string::npos) << message;
}

TEST_F(HTTPClientTest, RequestBodiesAndHeaders) {
  FServer.On("/echo", [](const THttpRequestSeen& r) { return Text(r.Method + ":" + r.Body, "text/plain"); });
  TBytesStream source(TBytes{'s', 'k', 'i', 'p', 'a', '=', '1'});
  // Skips the four bytes of "skip", leaving "a=1" as the body.
  source.SetPosition(4);  // sent from the current position
  IHTTPResponse r = FClient.Post(URL("/echo"), source, {{u"Content-Type", u"application/x-www-form-urlencoded"}});
  EXPECT_EQ(r->ContentAsString(), u"POST:a=1");
  EXPECT_NE(FServer.Last().Headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  TBytesStream query(TBytes{'q', '=', '2'});
  // DELETE may carry a body. The calls after it have none and must not send this one again.
  EXPECT_EQ(FClient.Delete(URL("/echo"), &query)->ContentAsString(), u"DELETE:q=2");
  EXPECT_EQ(FClient.Delete(URL("/echo"))->ContentAsString(), u"DELETE:");
  EXPECT_EQ(FClient.Get(URL("/echo"))->ContentAsString(), u"GET:");  // the handle is reused cleanly
  // Header text that would start another header line is refused before anything is sent.
  int before = FServer.Requests();
  // A line break inside a value would start a second header. Names that are empty or contain a
  // space or a colon are refused in the same way.
  for (TNameValuePair bad : {TNameValuePair{u"Content-Type", u"text/plain\r\nX-Evil: 1"},
                             TNameValuePair{u"Bad Name", u"v"}, TNameValuePair{u"", u"v"},
                             TNameValuePair{u"X:Y", u"v"}})
    EXPECT_EQ(Failure([&] { FClient.Post(URL("/echo"), source, {bad}); }), "Invalid request header");
  EXPECT_EQ(Failure([&] { FClient.Get(URL("/echo") + u"\r\nHost: x"); }), "Invalid URL");
  // Covers all five refused calls above, including the URL with a line break in it.
  EXPECT_EQ(FServer.Requests(), before);
}

}  // namespace
}  // namespace rtl
