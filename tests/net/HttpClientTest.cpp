// The HTTP client component against the local test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "HttpClient.h"
#include "NetTestSupport.h"
#include "Streams.h"

namespace {

// A client whose events are recorded in order.
struct Recorder {
  std::unique_ptr<THttpClient> h{new THttpClient(nullptr)};
  std::vector<std::string> events;
  std::vector<int> states;
  std::vector<std::string> commands;
  std::string docData, sentData;
  std::vector<std::string> headerData;  // lastChunk at each OnHeaderData
  std::string lastChunkAtDocEnd, documentAtDocEnd;
  int done = 0, doneError = -1, docEnds = 0, locationChanges = 0;
  THttpRequest doneType = httpGET;

  Recorder() {
    auto note = [this](const char* name) {
      return [this, name](TObject*) { events.push_back(name); };
    };
    h->OnSessionConnected = note("connected");
    h->OnHeaderBegin = note("header-begin");
    h->OnHeaderEnd = note("header-end");
    h->OnRequestHeaderBegin = note("request-begin");
    h->OnRequestHeaderEnd = note("request-end");
    h->OnDocBegin = note("doc-begin");
    // Never for a GET: the event lists of GETs below would show them.
    h->OnSendBegin = note("send-begin");
    h->OnSendEnd = note("send-end");
    h->OnSendData = [this](TObject*, const char* p, int n) {
      if (sentData.empty()) events.push_back("send-data");
      sentData.append(p, static_cast<size_t>(n));
    };
    h->OnHeaderData = [this](TObject*) { headerData.push_back(h->lastChunk()); };
    h->OnLocationChange = [this](TObject*) {
      ++locationChanges;
      events.push_back("location");
    };
    h->OnStateChange = [this](TObject*) { states.push_back(h->state()); };
    h->OnCommand = [this](TObject*, std::string& line) { commands.push_back(line); };
    h->OnDocData = [this](TObject*, const char* p, int n) {
      docData.append(p, static_cast<size_t>(n));
    };
    h->OnDocEnd = [this](TObject*) {
      ++docEnds;
      events.push_back("doc-end");
      lastChunkAtDocEnd = h->lastChunk();
      documentAtDocEnd = h->rcvdDocument();
    };
    h->OnRequestDone = [this](TObject*, THttpRequest type, int error) {
      doneType = type;
      ++done;
      doneError = error;
      events.push_back("done");
    };
  }

  // Runs one request to its end (and until its queue is quiet, to see nothing more).
  void Get(const std::string& url, void (THttpClient::*start)() = &THttpClient::GetASync) {
    h->URL = url;
    (h.get()->*start)();
    ASSERT_TRUE(PumpUntil([&] { return done > 0; })) << url;
    QueueQuiet();
  }
};

// A path with its query made fit for a request line.
std::string Q(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') out += "%20";
    else if (c == '<') out += "%3C";
    else if (c == '>') out += "%3E";
    else out += c;
  }
  return out;
}

// The next request on the client runs: it was not left busy for good.
void NextRequestRuns(Recorder& r) {
  r.done = 0;
  r.Get(TestUrl("/ok/5"));
  EXPECT_EQ(r.doneError, 0);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(5));
}

}  // namespace

TEST(HttpClient, GetsTheWholeDocumentWithItsEvents) {
  Recorder r;
  r.Get(TestUrl("/ok/20000"));
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.h->reasonPhrase(), "OK");
  EXPECT_EQ(r.h->contentLength(), 20000);
  EXPECT_EQ(r.h->rcvdCount(), 20000);
  EXPECT_TRUE(r.docData == ServerBody(20000));
  EXPECT_TRUE(r.documentAtDocEnd == ServerBody(20000));
  EXPECT_EQ(r.h->docName(), "20000");
  EXPECT_EQ(r.h->state(), httpReady);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.doneError, 0);
  const std::vector<std::string> want = {"connected",    "request-begin", "request-end",
                                         "header-begin", "header-end",    "doc-begin",
                                         "doc-end",      "done"};
  EXPECT_EQ(r.events, want);
  const std::vector<int> states = {httpNotConnected,  httpDnsLookup,     httpDnsLookupDone,
                                   httpConnected,     httpWaitingHeader, httpWaitingBody,
                                   httpReady};
  EXPECT_EQ(r.states, states);
  ASSERT_GE(r.h->rcvdHeader().Count(), 2);
  EXPECT_EQ(r.h->rcvdHeader().Strings(0), "HTTP/1.1 200 OK");
  EXPECT_EQ(r.commands.at(0), "GET /ok/20000 HTTP/1.0");
}

TEST(HttpClient, LastChunkAndWholeDocument) {
  struct Case {
    const char* path;
    size_t size;
    std::string lastChunk;
  };
  const Case cases[] = {
      // The body in two writes with a pause: the last chunk is the second.
      {"/slow/32?ms=400&k=16", 32, ServerBody(32).substr(16)},
      // The whole reply in one segment: the body came with the header.
      {"/onepiece/100", 100, ServerBody(100)},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.Get(TestUrl(c.path));
    EXPECT_EQ(r.docEnds, 1) << c.path;
    EXPECT_EQ(r.lastChunkAtDocEnd, c.lastChunk) << c.path;
    EXPECT_EQ(r.documentAtDocEnd, ServerBody(c.size)) << c.path;
    EXPECT_EQ(r.h->rcvdCount(), static_cast<int64_t>(c.size)) << c.path;
  }
}

TEST(HttpClient, OddRepliesAreParsedWithinBounds) {
  struct Case {
    std::string query;
    int status;
    std::string reason;
    bool document;
    std::string body;
    int64_t length;
  };
  const Case cases[] = {
      {"l=HTTP/1.0 200&b=short", 200, "", true, "short", -1},
      {"l=HTTP/1.1 204 No Content", 204, "No Content", true, "", -1},
      {"l=HTTP/1.0&b=x", 0, "", true, "x", -1},
      {"l=HTTP/1.0 2&b=x", 0, "", true, "x", -1},
      {"l=HTTP/1.0 20000 Big&b=x", 0, "Big", true, "x", -1},
      {"l=HTTP/1.1 404", 404, "", false, "", -1},
      {"l=HTTP/1.0 200 OK&l=No colon here&l=:&l=Content-Length: abc&b=body", 200, "OK", true,
       "body", -1},
      {"l=HTTP/1.0 200 OK&l=Content-Length: -5&b=b", 200, "OK", true, "b", -1},
      {"l=HTTP/1.0 200 OK&l=Content-Length: 99999999999999999999999&b=b", 200, "OK", true, "b",
       -1},
      {"l=HTTP/1.0 200 OK&l=content-LENGTH:   3&b=abc", 200, "OK", true, "abc", 3},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.Get(TestUrl(Q("/raw?" + c.query)));
    EXPECT_EQ(r.h->statusCode(), c.status) << c.query;
    EXPECT_EQ(r.h->reasonPhrase(), c.reason) << c.query;
    EXPECT_EQ(r.docEnds, c.document ? 1 : 0) << c.query;
    EXPECT_EQ(r.h->rcvdDocument(), c.body) << c.query;
    EXPECT_EQ(r.h->contentLength(), c.length) << c.query;
    EXPECT_EQ(r.done, 1) << c.query;
  }
}

TEST(HttpClient, HeaderValuesAreTakenOver) {
  Recorder r;
  std::vector<std::string> cookies;
  r.h->OnCookie = [&](TObject*, const std::string& v, bool& accept) {
    cookies.push_back(v);
    EXPECT_TRUE(accept);
  };
  r.Get(TestUrl(Q("/raw/setup.exe?l=HTTP/1.0 200 OK&l=Content-Type: Text/HTML"
                  "&l=Content-Range: bytes 5-9/100&l=Accept-Ranges: bytes"
                  "&l=Set-Cookie: a=b; path=/&l=WWW-Authenticate: Basic realm=x&b=hi")));
  EXPECT_EQ(r.h->contentType(), "text/html");
  EXPECT_EQ(r.h->ContentRangeBegin, "5");
  EXPECT_EQ(r.h->ContentRangeEnd, "9");
  EXPECT_EQ(r.h->AcceptRanges, "bytes");
  EXPECT_EQ(cookies, std::vector<std::string>{"a=b; path=/"});
  ASSERT_EQ(r.h->authorizationRequest().Count(), 1);
  EXPECT_EQ(r.h->authorizationRequest().Strings(0), "Basic realm=x");
  EXPECT_EQ(r.h->docName(), "setup.htm");
  // One OnHeaderData for each line of the header, the line at hand.
  const std::vector<std::string> lines = {
      "HTTP/1.0 200 OK",       "Content-Type: Text/HTML",        "Content-Range: bytes 5-9/100",
      "Accept-Ranges: bytes", "Set-Cookie: a=b; path=/",        "WWW-Authenticate: Basic realm=x"};
  EXPECT_EQ(r.headerData, lines);
  // A too short range is listed and otherwise left alone.
  Recorder s;
  s.Get(TestUrl(Q("/raw?l=HTTP/1.0 200 OK&l=Content-Range: x&b=y")));
  EXPECT_EQ(s.h->ContentRangeBegin, "");
  EXPECT_EQ(s.h->rcvdHeader().IndexOf("Content-Range: x"), 1);
}

TEST(HttpClient, ReplyWithoutHeader) {
  Recorder r;
  r.Get(TestUrl(Q("/raw?l=<html><body>no header&b=rest")));
  EXPECT_EQ(r.h->contentType(), "text/html");
  EXPECT_EQ(r.h->rcvdDocument(), "<html><body>no header\r\n\r\nrest");
  EXPECT_EQ(r.docEnds, 1);
}

TEST(HttpClient, EmptyBodyThenCloseEndsTheDocument) {
  Recorder r;
  r.Get(TestUrl("/ok/0"));
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.docEnds, 1);
  EXPECT_EQ(r.h->rcvdDocument(), "");
  EXPECT_EQ(r.done, 1);
}

TEST(HttpClient, ErrorStatusClosesAfterTheStatusLine) {
  Recorder r;
  r.Get(TestUrl("/status/404"));
  EXPECT_EQ(r.h->statusCode(), 404);
  EXPECT_EQ(r.docEnds, 0);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.h->rcvdHeader().Count(), 1);
}

TEST(HttpClient, AbortOfAServerThatNeverAnswers) {
  Recorder r;
  r.h->URL = TestUrl("/silent");
  r.h->GetASync();
  ASSERT_TRUE(PumpUntil([&] { return r.h->state() == httpWaitingHeader; }));
  QueueQuiet();
  EXPECT_EQ(r.done, 0);
  try {
    r.h->GetASync();
    ADD_FAILURE() << "a busy component started a second request";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.Message(), "HTTP component is busy");
    EXPECT_EQ(e.ErrorCode, 1);
  }
  r.h->Abort();
  EXPECT_EQ(r.h->state(), httpReady);
  EXPECT_EQ(r.h->statusCode(), 404);
  EXPECT_EQ(r.h->reasonPhrase(), "Connection aborted on request");
  ASSERT_TRUE(PumpUntil([&] { return r.done > 0; }));
  EXPECT_EQ(r.doneError, httperrAborted);
  EXPECT_EQ(r.h->requestDoneError(), httperrAborted);
  // The next request on the same component is not disturbed by the old one.
  r.done = 0;
  r.events.clear();
  r.h->URL = TestUrl("/ok/10");
  r.h->GetASync();
  ASSERT_TRUE(PumpUntil([&] { return r.done > 0; }));
  QueueQuiet();
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.docEnds, 1);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(10));
}

TEST(HttpClient, AbortDuringTheHostLookup) {
  Recorder r;
  r.h->URL = "http://localhost:" + std::to_string(TestServerPort()) + "/ok/5";
  r.h->GetASync();
  ASSERT_EQ(r.h->state(), httpDnsLookup);
  r.h->Abort();
  ASSERT_TRUE(PumpUntil([&] { return r.done > 0; }));
  QueueQuiet();
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.doneError, httperrAborted);
  EXPECT_EQ(r.h->reasonPhrase(), "Connection aborted on request");
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "connected"), 0);
  EXPECT_EQ(r.h->CtrlSocket()->State(), wsClosed);
}

TEST(HttpClient, ResetMidBodyEndsOnce) {
  Recorder r;
  int closes = 0;
  r.h->OnStateChange = [&](TObject*) {
    if (r.h->state() == httpReady) ++closes;
  };
  r.Get(TestUrl("/netreset/3000"));
  QueueQuiet();
  EXPECT_EQ(r.docEnds, 1);
  EXPECT_EQ(r.done, 1);
  // A reset is no clean end of the document.
  EXPECT_EQ(r.doneError, WSAECONNRESET);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(r.h->rcvdCount(), 3000);
  EXPECT_FALSE(r.h->connected());
}

TEST(HttpClient, FollowsLocations) {
  Recorder port;
  port.Get(TestUrl("/otherport"));
  const std::string other = port.h->rcvdDocument();
  ASSERT_FALSE(other.empty());
  struct Case {
    std::string path;
    size_t size;
    std::string finalLocation;
  };
  const Case cases[] = {
      {"/redirect/302?to=/ok/8", 8, TestUrl("/ok/8")},
      {"/redirect/301?to=../ok/7", 7, TestUrl("/ok/7")},
      {"/redirect/302?to=http://127.0.0.1:" + other + "/ok/9", 9,
       "http://127.0.0.1:" + other + "/ok/9"},
      // A Location on a 200 reply is followed as well.
      {"/raw?l=HTTP/1.0 200 OK&l=Location: /ok/6&b=ignored", 6, TestUrl("/ok/6")},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.Get(TestUrl(Q(c.path)));
    EXPECT_EQ(r.locationChanges, 1) << c.path;
    EXPECT_EQ(r.h->statusCode(), 200) << c.path;
    EXPECT_EQ(r.h->rcvdDocument(), ServerBody(c.size)) << c.path;
    EXPECT_EQ(r.h->location(), c.finalLocation) << c.path;
    EXPECT_EQ(r.docEnds, 1) << c.path;
    EXPECT_EQ(r.done, 1) << c.path;
  }
}

TEST(HttpClient, RedirectLoopEnds) {
  Recorder r;
  r.Get(TestUrl("/loop/a"));
  EXPECT_EQ(r.locationChanges, THttpClient::kMaxRedirects);
  EXPECT_EQ(r.h->statusCode(), 404);
  EXPECT_EQ(r.h->reasonPhrase(), "too many redirections");
  EXPECT_EQ(r.docEnds, 0);
  EXPECT_EQ(r.done, 1);
}

TEST(HttpClient, RequestHeader) {
  Recorder r;
  r.h->Sender = "me@example.org";
  r.h->Reference = "http://ref.example/";
  r.h->NoCache = true;
  r.h->Cookie = "k=v";
  r.h->Username = "Aladdin";
  r.h->Password = "open sesame";
  r.h->ContentRangeBegin = "10";
  r.h->AcceptRanges = "old";
  // 5 Mar 2024 14:07:09 GMT, as the local time it is here: the test runs
  // in a zone away from GMT, so that the conversion shows.
  SYSTEMTIME utc = {2024, 3, 2, 5, 14, 7, 9, 0}, local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  ASSERT_NE(local.wHour, utc.wHour) << "no time zone set for the test";
  r.h->ModifiedSince = SystemTimeToDateTime(local);
  r.Get(TestUrl("/echo"));
  const std::vector<std::string> want = {
      "GET /echo HTTP/1.0",
      "From: me@example.org",
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
      "Referer: http://ref.example/",
      "User-Agent: Mozilla/3.0 (compatible)",
      "Host: 127.0.0.1:" + std::to_string(TestServerPort()),
      "Pragma: no-cache",
      "If-Modified-Since: Tue, 05 Mar 2024 14:07:09 GMT",
      "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==",
      "Cookie: k=v",
      "Range: bytes=10-",
  };
  EXPECT_EQ(r.commands, want);
  std::string echoed;
  for (const std::string& l : want) echoed += l + "\n";
  EXPECT_EQ(r.h->rcvdDocument(), echoed);
  EXPECT_EQ(r.h->ContentRangeBegin, "");
  EXPECT_EQ(r.h->AcceptRanges, "");
}

TEST(HttpClient, ThroughAProxy) {
  struct Case {
    std::string proxy, proxyPort, user;
    int status;
  };
  const Case cases[] = {
      {"127.0.0.1", std::to_string(TestServerPort()), "test", 200},
      {"http://127.0.0.1:" + std::to_string(TestServerPort()), "1", "test", 200},
      {"127.0.0.1", std::to_string(TestServerPort()), "", 407},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.h->Proxy = c.proxy;
    r.h->ProxyPort = c.proxyPort;
    r.h->ProxyUsername = c.user;
    r.h->ProxyPassword = "test";
    r.Get("http://far.example:8080/echo");
    EXPECT_EQ(r.h->statusCode(), c.status) << c.proxy;
    EXPECT_EQ(r.commands.at(0), "GET http://far.example:8080/echo HTTP/1.0");
    if (c.status != 200) continue;
    EXPECT_NE(r.h->rcvdHeader().IndexOf("X-Via-Proxy: 1"), -1);
    const std::string& doc = r.h->rcvdDocument();
    EXPECT_NE(doc.find("GET http://far.example:8080/echo HTTP/1.0\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Host: far.example:8080\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Proxy-Authorization: Basic dGVzdDp0ZXN0\n"), std::string::npos) << doc;
  }
}

TEST(HttpClient, UrlForms) {
  {
    Recorder r;
    r.Get("127.0.0.1:" + std::to_string(TestServerPort()) + "/ok/12?x=1");
    EXPECT_EQ(r.commands.at(0), "GET /ok/12?x=1 HTTP/1.0");
    EXPECT_EQ(r.h->docName(), "12");
    EXPECT_EQ(r.h->rcvdDocument(), ServerBody(12));
  }
  {
    Recorder r;
    r.Get("127.0.0.1:" + std::to_string(TestServerPort()));
    EXPECT_EQ(r.commands.at(0), "GET / HTTP/1.0");
    EXPECT_EQ(r.h->docName(), "document.htm");
  }
}

TEST(HttpClient, FailuresEndTheRequest) {
  std::string closedPort;
  {
    TcpPeer gone(0, nullptr);
    closedPort = gone.Port();
  }
  struct Case {
    std::string url;
    std::string reasonStart;
    int error;
  };
  const Case cases[] = {
      {"http://127.0.0.1:99999/", "can't connect: Invalid argument (Error #10022)", 10022},
      {"http://127.0.0.1:0/", "can't connect: Invalid argument (Error #10022)", 10022},
      {"http://127.0.0.1:http8/", "can't connect: Invalid argument (Error #10022)", 10022},
      // Not an address, so a name to look up.
      {"http://1.2.3.400/", "can't resolve hostname to IP address", 11001},
      {"http://127.0.0.1:" + closedPort + "/", "Connection refused (Error #10061)", 10061},
      {"/only/a/path", "can't resolve hostname to IP address", 10022},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.Get(c.url);
    EXPECT_EQ(r.h->statusCode(), 404) << c.url;
    EXPECT_EQ(r.h->reasonPhrase(), c.reasonStart) << c.url;
    EXPECT_EQ(r.doneError, c.error) << c.url;
    EXPECT_EQ(r.done, 1) << c.url;
    EXPECT_EQ(r.docEnds, 0) << c.url;
    EXPECT_EQ(r.h->state(), httpReady);
  }
}

TEST(HttpClient, OverlongHeaderLineEndsTheRequest) {
  Recorder r;
  r.Get(TestUrl("/longheader"));
  EXPECT_EQ(r.h->statusCode(), 404);
  EXPECT_EQ(r.h->reasonPhrase(), "HTTP line too long");
  EXPECT_EQ(r.docEnds, 0);
  EXPECT_EQ(r.done, 1);
}

TEST(HttpClient, HeaderPastItsBoundsEndsTheRequest) {
  struct Case {
    int lines;
    size_t lineSize;
    bool refused;
  } cases[] = {
      {THttpClient::kMaxHeaderLines + 50, 10, true},  // many short lines
      {20, 4000, true},                               // few, but 80 KB
      {THttpClient::kMaxHeaderLines - 10, 200, false},  // within both bounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.lineSize));
    TcpPeer peer(1, [&](SOCKET s, int) {
      std::string request;
      char ch;
      while (request.find("\r\n\r\n") == std::string::npos && recv(s, &ch, 1, 0) == 1)
        request += ch;
      std::string reply = "HTTP/1.0 200 OK\r\n";
      for (int i = 0; i < c.lines; ++i)
        reply += "X-Line-" + std::to_string(i) + ": " + std::string(c.lineSize, 'h') + "\r\n";
      TcpPeer::SendAll(s, reply + "\r\nbody");
      closesocket(s);
    });
    Recorder r;
    r.Get("http://127.0.0.1:" + peer.Port() + "/");
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.h->state(), httpReady);
    if (c.refused) {
      EXPECT_EQ(r.doneError, httperrHeaderTooLarge);
      EXPECT_EQ(r.h->statusCode(), 404);
      EXPECT_EQ(r.h->reasonPhrase(), "HTTP header too large");
      EXPECT_LE(r.h->rcvdHeader().Count(), THttpClient::kMaxHeaderLines);
      EXPECT_EQ(r.docEnds, 0);
    } else {
      EXPECT_EQ(r.doneError, 0);
      EXPECT_EQ(r.h->rcvdHeader().Count(), c.lines + 1);
      EXPECT_EQ(r.h->rcvdDocument(), "body");
    }
  }
}

TEST(HttpClient, HostNameIsLookedUp) {
  Recorder r;
  r.Get("http://localhost:" + std::to_string(TestServerPort()) + "/ok/5");
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(5));
}

TEST(HttpClient, BodyGoesIntoTheCallersStream) {
  Recorder r;
  TMemoryStream stream;
  r.h->rcvdStream = &stream;
  r.Get(TestUrl("/slow/30000?ms=50&k=10000"));
  ASSERT_EQ(stream.Size(), 30000);
  EXPECT_TRUE(std::string(static_cast<const char*>(stream.Memory()), 30000) == ServerBody(30000));
  EXPECT_EQ(r.docEnds, 1);
  // The stream holds the body, not the component as well.
  EXPECT_EQ(r.documentAtDocEnd, "");
  EXPECT_EQ(r.h->rcvdDocument(), "");
  EXPECT_EQ(r.h->rcvdCount(), 30000);
}

// A body the component keeps itself is bounded: a longer one ends the
// request in error before it fills the memory. A caller's stream takes any
// length.
TEST(HttpClient, AKeptBodyPastItsBoundEndsTheRequestInError) {
  const int64_t size = 3 * THttpClient::kMaxDocumentBytes;
  for (bool toStream : {false, true}) {
    SCOPED_TRACE(toStream ? "into a stream" : "kept");
    Recorder r;
    TMemoryStream stream;
    if (toStream) r.h->rcvdStream = &stream;
    r.Get(TestUrl("/big/" + std::to_string(size)));
    if (toStream) {
      EXPECT_EQ(r.doneError, 0);
      EXPECT_EQ(stream.Size(), size);
      EXPECT_EQ(r.docEnds, 1);
      continue;
    }
    EXPECT_EQ(r.doneError, httperrDocumentTooLarge);
    EXPECT_EQ(r.h->statusCode(), 404);
    EXPECT_EQ(r.h->reasonPhrase(), "document larger than 1048576 bytes");
    EXPECT_LE(static_cast<int64_t>(r.h->rcvdDocument().size()), THttpClient::kMaxDocumentBytes);
    EXPECT_EQ(r.docEnds, 0);
    EXPECT_EQ(r.h->state(), httpReady);
  }
}

TEST(HttpClient, AStreamThatRefusesTheBodyEndsTheRequestInError) {
  std::ofstream("readonly.bin") << "x";
  TFileStream stream("readonly.bin", fmOpenRead);
  Recorder r;
  r.h->rcvdStream = &stream;
  r.Get(TestUrl("/ok/20000"));
  EXPECT_EQ(r.doneError, httperrStreamWrite);
  EXPECT_EQ(r.h->reasonPhrase().find("can't store the document: "), 0u) << r.h->reasonPhrase();
  EXPECT_EQ(r.docEnds, 0);
}

TEST(HttpClient, PostSendsTheStreamWithItsEvents) {
  std::string body(50000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
  TMemoryStream stream;
  stream.WriteBuffer(body.data(), static_cast<int32_t>(body.size()));
  Recorder r;
  r.h->SendStream = &stream;
  r.h->ContentTypePost = "text/x-brindale";
  r.Get(TestUrl("/post"), &THttpClient::PostASync);
  EXPECT_EQ(r.doneType, httpPOST);
  EXPECT_EQ(r.doneError, 0);
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.h->rcvdDocument(), "stored 50000\n");
  EXPECT_EQ(r.commands.at(0), "POST /post HTTP/1.0");
  EXPECT_NE(std::find(r.commands.begin(), r.commands.end(), "Content-Type: text/x-brindale"),
            r.commands.end());
  EXPECT_NE(std::find(r.commands.begin(), r.commands.end(), "Content-Length: 50000"),
            r.commands.end());
  EXPECT_TRUE(r.sentData == body);
  const std::vector<std::string> sending = {"request-begin", "request-end", "send-begin",
                                            "send-data", "send-end"};
  std::vector<std::string> seen;
  for (const std::string& e : r.events)
    if (std::find(sending.begin(), sending.end(), e) != sending.end()) seen.push_back(e);
  EXPECT_EQ(seen, sending);
  // The server got the body as sent, with its type.
  Recorder check;
  check.Get(TestUrl("/posted"));
  EXPECT_TRUE(check.h->rcvdDocument() == body);
  Recorder type;
  type.Get(TestUrl("/postedtype"));
  EXPECT_EQ(type.h->rcvdDocument(), "text/x-brindale");
}

TEST(HttpClient, HeadEndsAfterTheHeader) {
  Recorder r;
  // The server holds the connection open after the header: only the client
  // ends this request.
  r.Get(TestUrl("/ok/1000"), &THttpClient::HeadASync);
  EXPECT_EQ(r.doneType, httpHEAD);
  EXPECT_EQ(r.doneError, 0);
  EXPECT_EQ(r.commands.at(0), "HEAD /ok/1000 HTTP/1.0");
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.h->contentLength(), 1000);
  EXPECT_EQ(r.docEnds, 0);
  EXPECT_EQ(r.h->rcvdCount(), 0);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "header-end"), 1);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "send-begin"), 0);
}

TEST(HttpClient, ARequestRightAfterAnAbortGetsOnlyItsOwnEnd) {
  Recorder r;
  r.h->URL = TestUrl("/silent");
  r.h->GetASync();
  ASSERT_TRUE(PumpUntil([&] { return r.h->state() == httpWaitingHeader; }));
  r.h->Abort();
  r.Get(TestUrl("/ok/10"));
  QueueQuiet();
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.doneError, 0);
  EXPECT_EQ(r.docEnds, 1);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(10));
  // The end came after the new request's document, not before it.
  ASSERT_GE(r.events.size(), 2u);
  EXPECT_EQ(r.events[r.events.size() - 2], "doc-end");
}

TEST(HttpClient, AbortEndsEvenWhenTheSocketCannotBeClosed) {
  Recorder r;
  r.h->URL = TestUrl("/silent");
  r.h->GetASync();
  ASSERT_TRUE(PumpUntil([&] { return r.h->state() == httpWaitingHeader; }));
  // The handle goes behind the component's back: its own close fails.
  ASSERT_EQ(closesocket(static_cast<SOCKET>(r.h->CtrlSocket()->HSocket())), 0);
  EXPECT_NO_THROW(r.h->Abort());
  EXPECT_EQ(r.h->state(), httpReady);
  ASSERT_TRUE(PumpUntil([&] { return r.done > 0; }));
  EXPECT_EQ(r.doneError, httperrAborted);
  r.done = 0;
  r.Get(TestUrl("/ok/4"));
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(4));
}

TEST(HttpClient, EachLocationHopStartsClean) {
  Recorder r;
  r.Get(TestUrl(Q("/raw?l=HTTP/1.0 302 Found&l=Content-Length: 6&l=Content-Type: text/plain"
                  "&l=Location: /noclen/10&b=moved!")));
  EXPECT_EQ(r.locationChanges, 1);
  EXPECT_EQ(r.h->statusCode(), 200);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(10));
  EXPECT_EQ(r.h->contentLength(), -1);
  EXPECT_EQ(r.h->contentType(), "");
}

TEST(HttpClient, OtherSchemesOnlyThroughAProxy) {
  for (const char* url : {"ftp://127.0.0.1/a.bin", "https://127.0.0.1/", "mailto:me@example.org"}) {
    Recorder r;
    r.Get(url);
    EXPECT_EQ(r.done, 1) << url;
    EXPECT_EQ(r.doneError, httperrUnsupportedScheme) << url;
    EXPECT_EQ(r.h->statusCode(), 404) << url;
    EXPECT_EQ(r.h->reasonPhrase().find("unsupported scheme"), 0u) << r.h->reasonPhrase();
    EXPECT_TRUE(r.commands.empty()) << url;
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "connected"), 0) << url;
  }
  // A proxy is asked for the address with its own scheme.
  Recorder r;
  r.h->Proxy = "127.0.0.1";
  r.h->ProxyPort = std::to_string(TestServerPort());
  r.h->ProxyUsername = r.h->ProxyPassword = "test";
  r.Get("ftp://far.example/pub/a.bin");
  EXPECT_EQ(r.commands.at(0), "GET ftp://far.example/pub/a.bin HTTP/1.0");
  EXPECT_EQ(r.h->docName(), "a.bin");
}

TEST(HttpClient, AHandlerThatRaisesStillEndsTheRequest) {
  struct Case {
    const char* path;
    bool raiseAtBegin;
  } cases[] = {{"/ok/0", true}, {"/ok/0", false}, {"/ok/10", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.raiseAtBegin ? " OnDocBegin" : " OnDocEnd"));
    Recorder r;
    auto raise = [](TObject*) { throw Exception("the caller's handler failed"); };
    auto docEnd = r.h->OnDocEnd;
    if (c.raiseAtBegin) r.h->OnDocBegin = raise;
    else r.h->OnDocEnd = raise;
    r.Get(TestUrl(c.path));
    EXPECT_EQ(r.h->state(), httpReady);
    EXPECT_EQ(r.done, 1);
    r.h->OnDocBegin = nullptr;
    r.h->OnDocEnd = docEnd;
    NextRequestRuns(r);
  }
}

TEST(HttpClient, AHandlerThatRaisesAtARedirectOrTheStartEndsTheRequest) {
  enum Where { kLocationChange, kLookupAfterRedirect, kStart };
  for (Where where : {kLocationChange, kLookupAfterRedirect, kStart}) {
    SCOPED_TRACE(where);
    Recorder r;
    auto states = r.h->OnStateChange;
    int lookups = 0;
    auto raise = [] { throw Exception("the caller's handler failed"); };
    if (where == kLocationChange) {
      r.h->OnLocationChange = [&](TObject*) { raise(); };
    } else {
      r.h->OnStateChange = [&, states](TObject* sender) {
        states(sender);
        if (where == kStart && r.h->state() == httpNotConnected) raise();
        if (r.h->state() == httpDnsLookup && ++lookups == 2) raise();
      };
    }
    r.h->URL = TestUrl(Q("/redirect/302?to=/ok/8"));
    if (where == kStart) {
      EXPECT_THROW(r.h->GetASync(), Exception);
    } else {
      r.h->GetASync();
    }
    ASSERT_TRUE(PumpUntil([&] { return r.done > 0; }));
    QueueQuiet();
    EXPECT_EQ(r.done, 1);
    EXPECT_EQ(r.h->state(), httpReady);
    EXPECT_EQ(r.doneError, httperrException);
    EXPECT_EQ(r.h->statusCode(), 404);
    EXPECT_EQ(r.h->reasonPhrase(), "the caller's handler failed");
    EXPECT_EQ(r.docEnds, 0);
    r.h->OnLocationChange = nullptr;
    r.h->OnStateChange = states;
    NextRequestRuns(r);
  }
}

TEST(HttpClient, ARequestStartedOnALocationChangeRunsAlone) {
  Recorder r;
  int connects = 0;
  r.h->OnSessionConnected = [&](TObject*) { ++connects; };
  bool restarted = false;
  r.h->OnLocationChange = [&](TObject*) {
    ++r.locationChanges;
    if (restarted) return;
    restarted = true;
    r.h->Abort();
    r.h->URL = TestUrl("/ok/10");
    r.h->GetASync();
  };
  r.Get(TestUrl(Q("/redirect/302?to=/ok/8")));
  QueueQuiet();
  EXPECT_EQ(r.locationChanges, 1);
  EXPECT_EQ(connects, 2);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.doneError, 0);
  EXPECT_EQ(r.docEnds, 1);
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(10));
}

TEST(HttpClient, AbortWhileReadyKeepsASocketFailureToItself) {
  TcpPeer peer(1, [](SOCKET s, int) {
    TcpPeer::ReadAll(s);
    closesocket(s);
  });
  Recorder r;
  TAsyncSocket* s = r.h->CtrlSocket();
  s->SetAddr("127.0.0.1");
  s->SetPort(peer.Port());
  s->Connect();
  ASSERT_TRUE(PumpUntil([&] { return s->State() == wsConnected; }));
  ASSERT_EQ(r.h->state(), httpReady);
  // The handle goes behind the component's back: its own close fails.
  ASSERT_EQ(closesocket(static_cast<SOCKET>(s->HSocket())), 0);
  EXPECT_NO_THROW(r.h->Abort());
  EXPECT_EQ(s->State(), wsClosed);
  r.Get(TestUrl("/ok/4"));
  EXPECT_EQ(r.h->rcvdDocument(), ServerBody(4));
}
