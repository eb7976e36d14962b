// Animated cursor files: frames, rates, steps and texts are read; broken
// files give "Stream read error".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "AniCursor.h"
#include "Fixtures.h"
#include "VclUtils.h"

namespace {
void Load(TAniCursorImage& cursor, const std::vector<uint8_t>& bytes) {
  TMemoryStream m;
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  cursor.LoadFromStream(&m);
}

size_t Find(const std::vector<uint8_t>& bytes, const char* tag) {
  for (size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
  return std::string::npos;
}

void PutDWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
}  // namespace

TEST(AniCursor, ReadsStepsRatesIconsAndTexts) {
  TAniCursorImage cursor;
  cursor.LoadFromFile("fixtures\\pointer.ani");
  ASSERT_EQ(cursor.Count(), 3);
  EXPECT_EQ(cursor.Title(), "Pointer");
  EXPECT_EQ(cursor.Creator(), "Brindale");
  EXPECT_EQ(cursor.Header().DisplayRate, 7u);
  EXPECT_EQ(cursor.MaxColors(), 2);
  const uint32_t rates[] = {5, 10, 15};
  const int seq[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cursor.Frames(i)->JiffRate, rates[i]);
    EXPECT_EQ(cursor.Frames(i)->Seq, seq[i]);
    EXPECT_FALSE(cursor.Frames(i)->IsIcon);
    EXPECT_EQ(cursor.Frames(i)->HotSpot.x, 3);
    EXPECT_EQ(cursor.Icons(i)->Width(), 16);
  }
  // A strip of the three frames: the first and last show the same icon.
  TBitmap strip;
  cursor.AssignToBitmap(&strip, clWhite, false, false);
  EXPECT_EQ(strip.Width(), 48);
  HDC dc = strip.Canvas()->Handle();
  EXPECT_EQ(GetPixel(dc, 2, 8), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 16 + 2, 8), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 32 + 2, 8), RGB(0, 0, 0));
  TIcon icon;
  icon.Assign(&cursor);
  EXPECT_EQ(icon.Width(), 16);
}

TEST(AniCursor, BrokenFilesAreRefused) {
  std::vector<uint8_t> good = FixtureBytes("pointer.ani");
  size_t anih = Find(good, "anih"), list = Find(good, "fram");
  ASSERT_NE(anih, std::string::npos);
  auto edit = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = good;
    PutDWord(f, at, v);
    return f;
  };
  std::vector<uint8_t> notRiff = good;
  notRiff[0] = 'X';
  std::vector<uint8_t> notAcon = good;
  notAcon[8] = 'X';
  std::vector<uint8_t> noIcons = good;
  noIcons[list] = 'X';  // the frame list becomes an unknown list
  // RIFF sizes that end the data before its first chunk; 0xFFFFFFFF, the
  // size of a stream of unknown length, takes the data as it comes.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int frames = 0;  // 0: refused
  } cases[] = {
      {"RIFF size 0", edit(4, 0)},
      {"RIFF size 3", edit(4, 3)},
      {"RIFF size 0xFFFFFFFF", edit(4, 0xFFFFFFFF), 3},
      {"not RIFF", notRiff},
      {"not ACON", notAcon},
      {"frames not icons", edit(anih + 8 + 32, 0)},
      {"no steps", edit(anih + 8 + 8, 0)},
      {"chunk size beyond the data", edit(anih + 4, 0x7FFFFFF0)},
      {"huge frame count", edit(anih + 8 + 4, 0x40000000)},
      {"no icons", noIcons},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    TAniCursorImage cursor;
    try {
      Load(cursor, c.bytes);
      EXPECT_NE(c.frames, 0) << c.what << " loaded";
      EXPECT_EQ(cursor.Count(), c.frames) << c.what;
    } catch (const EReadError& e) {
      EXPECT_EQ(c.frames, 0) << c.what << " refused";
      EXPECT_EQ(e.Message(), "Stream read error") << c.what;
    }
  }
}

namespace {
// The chunk of this identifier at the top level of the file, whole.
std::vector<uint8_t> TopChunk(const std::vector<uint8_t>& file, const char* id, const char* listType = nullptr) {
  for (size_t at = 12; at + 8 <= file.size();) {
    uint32_t size;
    std::memcpy(&size, &file[at + 4], 4);
    size_t whole = 8 + size + (size & 1);
    if (std::memcmp(&file[at], id, 4) == 0 && (!listType || std::memcmp(&file[at + 8], listType, 4) == 0))
      return std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + whole));
    at += whole;
  }
  return {};
}

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c(id, id + 4);
  c.resize(8);
  PutDWord(c, 4, static_cast<uint32_t>(data.size()));
  c.insert(c.end(), data.begin(), data.end());
  if (data.size() & 1) c.push_back(0);
  return c;
}

// An animated cursor of these chunks, in this order.
std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'};
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  PutDWord(f, 4, static_cast<uint32_t>(f.size() - 8));
  return f;
}
}  // namespace

// Frames that show the same icon share one icon; a frame list ahead of the
// header keeps its frames.
TEST(AniCursor, FramesShareTheirIconAndMayComeBeforeTheHeader) {
  std::vector<uint8_t> good = FixtureBytes("pointer.ani");
  std::vector<uint8_t> anih = TopChunk(good, "anih"), frames = TopChunk(good, "LIST", "fram"),
                       rate = TopChunk(good, "rate");
  ASSERT_FALSE(anih.empty());
  ASSERT_FALSE(frames.empty());
  // 100 steps showing the two icons in turn.
  const uint32_t steps = 100;
  PutDWord(anih, 8 + 4, steps);
  PutDWord(anih, 8 + 8, steps);
  std::vector<uint8_t> seq(4 * steps, 0);
  for (uint32_t i = 1; i < steps; i += 2) PutDWord(seq, 4 * i, 1);
  TAniCursorImage cursor;
  Load(cursor, Riff({anih, Chunk("seq ", seq), frames}));
  ASSERT_EQ(cursor.Count(), static_cast<int>(steps));
  EXPECT_NE(cursor.Icons(0)->Handle(), cursor.Icons(1)->Handle());
  for (int i = 2; i < cursor.Count(); ++i)
    ASSERT_EQ(cursor.Icons(i)->Handle(), cursor.Icons(i % 2)->Handle()) << i;

  // The icons before the header: each makes its frame, the header's own
  // frames get no icon, the rates go to the frames in their order.
  TAniCursorImage early;
  Load(early, Riff({frames, TopChunk(good, "anih"), rate}));
  ASSERT_EQ(early.Count(), 2);
  EXPECT_EQ(early.Frames(0)->JiffRate, 5u);
  EXPECT_EQ(early.Frames(1)->JiffRate, 10u);
  EXPECT_NE(early.Icons(0)->Handle(), early.Icons(1)->Handle());
  TBitmap strip;
  early.AssignToBitmap(&strip, clWhite, false, false);
  HDC dc = strip.Canvas()->Handle();
  EXPECT_EQ(GetPixel(dc, 2, 8), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 16 + 2, 8), RGB(255, 255, 255));

  // A copy of the image shares its icons the same way; an icon that cannot
  // be copied fails the copy.
  TAniCursorImage pointer, copy;
  pointer.LoadFromFile("fixtures\\pointer.ani");
  copy.Assign(&pointer);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.Icons(2)->Handle(), copy.Icons(0)->Handle());
  EXPECT_NE(copy.Icons(1)->Handle(), copy.Icons(0)->Handle());
  EXPECT_NE(copy.Icons(0)->Handle(), pointer.Icons(0)->Handle());
  HICON gone = CopyIcon(pointer.Icons(1)->Handle());
  DestroyIcon(gone);
  pointer.Icons(1)->SetHandle(gone);
  TAniCursorImage failed;
  EXPECT_THROW(failed.Assign(&pointer), EOutOfResources);
}

TEST(AniCursor, SavingIsNotImplemented) {
  static std::string shown;
  ShowInformation = [](const char* text) { shown = text; };
  TAniCursorImage cursor;
  TMemoryStream m;
  EXPECT_THROW(cursor.SaveToStream(&m), EAbort);
  EXPECT_EQ(shown, "Function not yet implemented");
}
