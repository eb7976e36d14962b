// Reply reading and address parsing of the FTP client control.
#include <gtest/gtest.h>

#include <string>

#include "FtpReply.h"
#include "FtpUrl.h"

namespace {

std::vector<FtpReply> FeedAll(FtpReplyReader& r, const std::string& text, bool* ok) {
  *ok = r.Feed(text.data(), text.size());
  std::vector<FtpReply> out;
  FtpReply reply;
  while (r.Next(reply)) out.push_back(reply);
  return out;
}

TEST(FtpReply, SingleAndMultiLineRepliesSplitAnywhere) {
  const std::string stream =
      "220 ready\r\n"
      "230-Welcome\r\n 230 not the end\r\n230-still not\r\n230 Logged in.\r\n"
      "213 1234\n";
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    FtpReplyReader r;
    bool ok1 = false, ok2 = false;
    auto a = FeedAll(r, stream.substr(0, cut), &ok1);
    auto b = FeedAll(r, stream.substr(cut), &ok2);
    a.insert(a.end(), b.begin(), b.end());
    ASSERT_TRUE(ok1 && ok2) << cut;
    ASSERT_EQ(3u, a.size()) << cut;
    EXPECT_EQ(220, a[0].code);
    EXPECT_EQ("ready", a[0].text);
    EXPECT_EQ(230, a[1].code);
    EXPECT_EQ("Logged in.", a[1].text);
    EXPECT_EQ(213, a[2].code);
    EXPECT_EQ("1234", a[2].text);
  }
}

TEST(FtpReply, BrokenStreamsAreErrorsWithinBounds) {
  const std::string longLine(FtpReplyReader::kMaxLine + 1, 'x');
  std::string manyLines = "220-hello\r\n";
  for (int i = 0; i < FtpReplyReader::kMaxLines + 1; ++i) manyLines += "more\r\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no code", "hello there\r\n"},
      {"code out of range", "620 what\r\n"},
      {"short code", "22 ready\r\n"},
      {"bad separator", "220:ready\r\n"},
      {"line too long", "220 " + longLine},
      {"endless multi-line reply", manyLines},
  };
  for (const auto& c : cases) {
    FtpReplyReader r;
    bool ok = true;
    auto replies = FeedAll(r, c.text, &ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(replies.empty()) << c.what;
    EXPECT_FALSE(r.Error().empty()) << c.what;
    EXPECT_FALSE(r.Feed("220 ok\r\n", 8)) << c.what << ": a broken stream stays broken";
  }
}

TEST(FtpReply, ValuesTakenFromReplies) {
  EXPECT_EQ(0x1234, ParsePassivePort("Entering Passive Mode (127,0,0,1,18,52)."));
  EXPECT_EQ(0x1234, ParsePassivePort("Entering Passive Mode 127,0,0,1,18,52"));
  EXPECT_EQ(0x0405, ParsePassivePort("Entering Passive Mode (127, 0, 0, 1, 4, 5)"));
  EXPECT_EQ(0, ParsePassivePort("Entering Passive Mode (127 ,0,0,1,4,5)"));
  EXPECT_EQ(0, ParsePassivePort("Entering Passive Mode (127,0,0,1,18)"));
  EXPECT_EQ(0, ParsePassivePort("Entering Passive Mode (127,0,0,1,256,1)"));
  EXPECT_EQ(0, ParsePassivePort("Entering Passive Mode (127,0,0,1,0,0)"));
  EXPECT_EQ(0, ParsePassivePort("(1,2,3,4,99999999999999999999999,5)"));
  EXPECT_EQ(0, ParsePassivePort(""));

  EXPECT_EQ(100000, ParseSizeReply("100000"));
  EXPECT_EQ(-1, ParseSizeReply("100000 bytes"));
  EXPECT_EQ(-1, ParseSizeReply(""));
  EXPECT_EQ(-1, ParseSizeReply("9999999999999999999999"));

  EXPECT_EQ(5120, ParseAnnouncedSize("Opening BINARY mode data connection for a.wav (5120 bytes)."));
  EXPECT_EQ(-1, ParseAnnouncedSize("File status okay. About to open data connection."));
  EXPECT_EQ(-1, ParseAnnouncedSize("for a.wav (lots of bytes)"));
}

TEST(FtpUrl, Addresses) {
  const struct {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* path;
  } cases[] = {
      {"ftp://example.org/pub/a.mp3", true, "example.org", 21, "", "", "/pub/a.mp3"},
      {"FTP://Example.org:2121/a%20b.mp3", true, "Example.org", 2121, "", "", "/a b.mp3"},
      {"ftp://joe:s%40cret@host/x.wav;type=i", true, "host", 21, "joe", "s@cret", "/x.wav"},
      {"  ftp://host/x.wav  ", true, "host", 21, "", "", "/x.wav"},
      {"ftps://host/x.wav", false, "", 0, "", "", ""},
      {"http://host/x.wav", false, "", 0, "", "", ""},
      {"ftp:///x.wav", false, "", 0, "", "", ""},
      {"ftp://host:0/x.wav", false, "", 0, "", "", ""},
      {"ftp://host:65536/x.wav", false, "", 0, "", "", ""},
      {"ftp://host/", false, "", 0, "", "", ""},
      {"ftp://host", false, "", 0, "", "", ""},
      {"ftp://host/a%0d%0aDELE%20b", false, "", 0, "", "", ""},
      {"ftp://host/a%4", false, "", 0, "", "", ""},
      {"ftp://jo%0ae@host/a", false, "", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    FtpUrl u;
    std::string error;
    ASSERT_EQ(c.ok, ParseFtpUrl(c.url, u, error)) << c.url << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.url;
      continue;
    }
    EXPECT_EQ(c.host, u.host) << c.url;
    EXPECT_EQ(c.port, u.port) << c.url;
    EXPECT_EQ(c.user, u.user) << c.url;
    EXPECT_EQ(c.password, u.password) << c.url;
    EXPECT_EQ(c.path, u.path) << c.url;
  }
}

}  // namespace
