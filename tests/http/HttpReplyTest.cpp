// The reply parser on hand-made replies, fed whole and byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "HttpReply.h"

namespace {

// What one parse leaves behind: the parser's last result, its Code() and Error() at that point,
// and every body byte the sink was handed, in order.
struct Outcome {
  HttpReplyParser::Result result;
  int code;
  std::string body;
  std::string error;
};

// Feeds the reply whole, or one byte per Feed call, so each case also shows that the outcome does
// not depend on where the bytes are split. With close set, a parser that still wants more is told
// the connection ended through Finish(). That completes a close-delimited body and turns a cut one
// into kError.
Outcome Parse(const std::string& reply, bool byteByByte, bool close) {
  HttpReplyParser p;
  std::string body;
  auto sink = [&](const char* d, size_t n) { body.append(d, n); return true; };
  HttpReplyParser::Result r = HttpReplyParser::kMore;
  if (byteByByte) {
    // Stops at the first result other than kMore, so bytes after the end (the "EXTRA" of the first
    // case) are never fed one by one.
    for (size_t i = 0; i < reply.size() && r == HttpReplyParser::kMore; ++i)
      r = p.Feed(&reply[i], 1, sink);
  } else {
    r = p.Feed(reply.data(), reply.size(), sink);
  }
  // Without close, a kMore result is returned as it is. No case expects kMore, so such a case
  // would fail.
  if (r == HttpReplyParser::kMore && close) r = p.Finish();
  return {r, p.Code(), body, p.Error()};
}

// In the chunked case, "3;x=y" is a size of 3 with an extension that is skipped and "A" is hex for
// 10. "0" then ends the body before the trailer line "T: 1", giving 3 + 10 = 13 body bytes. The
// 304 case expects an empty body and kDone despite its Content-Length of 99.
TEST(HttpReply, TableOfReplies) {
  using R = HttpReplyParser;
  struct Case {
    const char* name;
    std::string reply;
    bool close;
    R::Result result;
    int code;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", false, R::kDone, 200, "hello"},
      {"bare LF lines", "HTTP/1.1 404 Not Found\nContent-Length: 2\n\nno", false, R::kDone, 404, "no"},
      {"close-delimited", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, R::kDone, 200, "until close"},
      {"chunked with ext and trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
       false, R::kDone, 200, "abc0123456789"},
      {"interim reply skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
       false, R::kDone, 200, "x"},
      {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", false, R::kDone, 204, ""},
      {"304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 99\r\n\r\n", false, R::kDone, 304, ""},
      {"no reason text", "HTTP/1.0 302\r\nContent-Length: 0\r\n\r\n", false, R::kDone, 302, ""},
      {"short body at close", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, R::kError, 200, "abc"},
      {"close in headers", "HTTP/1.0 200 OK\r\nX: 1\r\n", true, R::kError, 200, ""},
      {"nothing at all", "", true, R::kError, 0, ""},
      {"not HTTP", "SPLAT 200 OK\r\n\r\n", false, R::kError, 0, ""},
      {"two-digit code", "HTTP/1.0 20 OK\r\n\r\n", false, R::kError, 0, ""},
      {"letters in code", "HTTP/1.0 2x0 OK\r\n\r\n", false, R::kError, 0, ""},
      {"four-digit code", "HTTP/1.0 2000 OK\r\n\r\n", false, R::kError, 0, ""},
      {"header without colon", "HTTP/1.0 200 OK\r\nnonsense\r\n\r\n", false, R::kError, 200, ""},
      {"bad length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n", false, R::kError, 200, ""},
      {"conflicting lengths", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false, R::kError, 200, ""},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, R::kError, 200, ""},
      {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", false, R::kError, 200, ""},
      {"chunk without CRLF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", false, R::kError, 200, "ab"},
      {"chunked cut at close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, R::kError, 200, "ab"},
      {"over-long header line", "HTTP/1.0 200 OK\r\nX: " + std::string(9000, 'a') + "\r\n\r\n", false, R::kError, 200, ""},
  };
  for (const Case& c : cases) {
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bytewise ? " (byte by byte)" : ""));
      Outcome o = Parse(c.reply, bytewise, c.close);
      // The parser's own error text is printed when the result differs.
      EXPECT_EQ(c.result, o.result) << o.error;
      EXPECT_EQ(c.code, o.code);
      EXPECT_EQ(c.body, o.body);
      // An error result must always come with a message.
      if (c.result == R::kError) {
        EXPECT_FALSE(o.error.empty());
      }
    }
  }
}

TEST(HttpReply, HeaderBlockAndCountAreBounded) {
  std::string many = "HTTP/1.0 200 OK\r\n";
  // 300 header lines of a few bytes each must be refused as a whole reply.
  for (int i = 0; i < 300; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
  EXPECT_EQ(HttpReplyParser::kError, Parse(many + "\r\n", false, false).result);
  std::string big = "HTTP/1.0 200 OK\r\n";
  // Twenty lines of about 4000 bytes each, under half the 9000-byte line the table refuses, add up
  // to some 80 000 bytes of header block.
  for (int i = 0; i < 20; ++i) big += "X: " + std::string(4000, 'a') + "\r\n";
  EXPECT_EQ(HttpReplyParser::kError, Parse(big + "\r\n", false, false).result);
}

// Trailer lines after the last chunk are bounded as the header is: a
// server that sends them without end is refused, whatever its body was.
TEST(HttpReply, TheTrailerIsBoundedAsTheHeaderIs) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // A long body of many chunks: its framing lines do not count.
  std::string chunks;
  // 20000 chunks of 4 bytes give the 80000 body bytes checked below. Their size lines and CRLFs, 9
  // bytes a chunk or 180000 in all, must not be charged to the trailer's bound.
  for (int i = 0; i < 20000; ++i) chunks += "4\r\nabcd\r\n";
  std::string trailer;
  while (trailer.size() < 60000) trailer += "X-Trailer: " + std::string(50, 't') + "\r\n";
  Outcome within = Parse(head + chunks + "0\r\n" + trailer + "\r\n", false, false);
  EXPECT_EQ(HttpReplyParser::kDone, within.result) << within.error;
  EXPECT_EQ(80000u, within.body.size());
  std::string endless;
  while (endless.size() < 70000) endless += "X-Trailer: " + std::string(50, 't') + "\r\n";
  Outcome past = Parse(head + "4\r\nabcd\r\n0\r\n" + endless, false, false);
  EXPECT_EQ(HttpReplyParser::kError, past.result);
  EXPECT_EQ("Bad reply: trailer too long", past.error);
}

TEST(HttpReply, KeepsHeadersInOrderWithFoldedValues) {
  HttpReplyParser p;
  std::string r = "HTTP/1.0 301 Moved\r\nLocation: /a\r\nX-Fold: one\r\n two\r\n\r\n";
  // The sink drops body bytes; this reply has none anyway.
  p.Feed(r.data(), r.size(), [](const char*, size_t) { return true; });
  ASSERT_TRUE(p.HeadersDone());
  // Two headers, not three: the continuation line " two" joins the value before it with one space
  // instead of starting a header of its own.
  ASSERT_EQ(2u, p.Headers().size());
  EXPECT_EQ("Location", p.Headers()[0].first);
  EXPECT_EQ("/a", p.Headers()[0].second);
  EXPECT_EQ("one two", p.Headers()[1].second);
  // Reason() is the status line's text after the code.
  EXPECT_EQ("Moved", p.Reason());
}

}  // namespace
