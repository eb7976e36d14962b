// The link splitter and the walk order of the 17-bucket maps.
#include <gtest/gtest.h>

#include "LibraryMap.h"
#include "PipeTestSupport.h"
#include "SplitUrl.h"

TEST(SplitUrl, Table) {
  struct Case {
    const char* link;
    int result;
    CUrlParts parts;
  } cases[] = {
      {"URL:HTTP://Joe:Secret@Host.Example:8080/Dir/Sub/File.MP3", 1,
       {"http", "joe", "secret", "host.example", "8080", "dir/sub/file.mp3"}},
      {"ftp://host/a.mp3", 1, {"ftp", "", "", "host", "80", "a.mp3"}},
      {"rtsp://user@host/", 1, {"rtsp", "user", "", "host", "80", ""}},
      {"http://host", 0, {"http", "", "", "", "", ""}},
      // A query or a fragment ends the host part, whatever "/" it holds.
      {"http://Host.Example?next=/a", 1, {"http", "", "", "host.example", "80", "?next=/a"}},
      {"http://host:81#/frag", 1, {"http", "", "", "host", "81", "#/frag"}},
      {"http://host?q", 1, {"http", "", "", "host", "80", "?q"}},
      {"C:\\music\\song.mp3", 0, {}},
      {"http:///path", 0, {"http", "", "", "", "80", "path"}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    CUrlParts parts;
    parts.host = "stale";
    EXPECT_EQ(SplitUrl(c.link, parts), c.result);
    EXPECT_EQ(parts.scheme, c.parts.scheme);
    EXPECT_EQ(parts.user, c.parts.user);
    EXPECT_EQ(parts.password, c.parts.password);
    EXPECT_EQ(parts.host, c.parts.host);
    EXPECT_EQ(parts.port, c.parts.port);
    EXPECT_EQ(parts.path, c.parts.path);
  }
  std::string a, b, c, d, e, f;
  EXPECT_EQ(SplitUrl(nullptr, a, b, c, d, e, f), 0);
}

TEST(HashMap, WalksBucketsInOrderAndLatestFirstWithinABucket) {
  // "a" and "r" fall in bucket 12 (97 and 114 mod 17), "b" in 13, "" in 0.
  CTezHashMap<int> map;
  map.Set("b", 1);
  map.Set("a", 2);
  map.Set("r", 3);
  map.Set("", 4);
  map.Set("a", 5);  // a known name keeps its place
  std::string order;
  map.Walk([&order](const std::string& name, int value) {
    order += "[" + name + "=" + std::to_string(value) + "]";
    return false;
  });
  EXPECT_EQ(order, "[=4][r=3][a=5][b=1]");
  EXPECT_EQ(TezStringHash("ab"), 97u * 33u + 98u);
  // Bytes above 127 count as unsigned.
  EXPECT_EQ(TezStringHash("\xe9"), 0xe9u);
  EXPECT_TRUE(map.Remove("r"));
  EXPECT_FALSE(map.Remove("r"));
  EXPECT_EQ(map.Count(), 3u);
}

TEST(LibraryMap, FirstSupportingFollowsTheWalkAndPreparesTheLibrary) {
  ASSERT_TRUE(TestIni().GetDllLoadState());
  // "PipeOperator.dll" lies in bucket 5, "PipeOpInit1.dll" in bucket 6, so
  // the walk meets the first one first.
  WriteTextFile("MapIndex.inx",
                "[PipeOperator.dll]\r\nidentifiers=http\r\n"
                "[PipeOpInit1.dll]\r\nidentifiers=http\r\n");
  CTezDllInitParams params(nullptr, "slot", nullptr, 0, 1, "MapIndex.inx");
  CItemOperatorMap map(params);
  map.Add("PipeOperator.dll", new CTezItemOperator("PipeOperator.dll", nullptr, 0, &params));
  map.Add("PipeOpInit1.dll", new CTezItemOperator("PipeOpInit1.dll", nullptr, 0, &params));

  CTezItemOperator* first = map.FirstSupporting("HTTP");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDllName(), "PipeOperator.dll");
  EXPECT_EQ(first->GetDllLoadState(), 1);
  EXPECT_NE(first->GetInitResult(), 0);
  EXPECT_EQ(map.FirstSupporting("ftp"), nullptr);

  std::vector<CTezItemOperator*> skip{first};
  CTezItemOperator* second = map.FirstSupporting("http", &skip);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetDllName(), "PipeOpInit1.dll");
}
