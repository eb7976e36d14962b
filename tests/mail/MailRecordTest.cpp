// The record as senders fill it and readers take its text, and the
// duplicate filter and order of a server's queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../widgets/ImportHook.h"
#include "MailSlot.h"

TEST(MailRecord, FillCutsTextAndValuesAndKeepsIdAndCategory) {
  MailMessage mail;
  memset(&mail, 0x5a, sizeof mail);
  mail.id = 77;
  mail.category = TEZ_MAIL_ITEM_PLAYER;
  const std::string text(200, 'x');
  int values[12];
  for (int i = 0; i < 12; ++i) values[i] = 100 + i;
  mail.Fill(TEZ_MSG_STATUS, 12, values, text.c_str());
  EXPECT_EQ(mail.id, 77);
  EXPECT_EQ(mail.category, TEZ_MAIL_ITEM_PLAYER);
  EXPECT_EQ(mail.message, TEZ_MSG_STATUS);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(mail.lParam[i], 100 + i);
  EXPECT_EQ(mail.textLength, 127);
  EXPECT_EQ(std::string(mail.text, 127), text.substr(0, 127));
  EXPECT_EQ(reinterpret_cast<const char*>(&mail)[56 + 127], '\0');

  // One value and no text: the other values and the length are cleared.
  mail.Fill(TEZ_MSG_EVENT, 1, values, nullptr);
  EXPECT_EQ(mail.lParam[0], 100);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(mail.lParam[i], 0);
  EXPECT_EQ(mail.textLength, 0);
  EXPECT_EQ(mail.Text(), "");
}

TEST(MailRecord, TextIsBoundedByLengthFieldAndNul) {
  struct Case {
    int32_t textLength;
    int nulAt;  // -1: no NUL anywhere in the field
    size_t expected;
  } cases[] = {
      {5000, -1, 127}, {128, -1, 127}, {-4, -1, 0}, {3, -1, 3}, {10, 2, 2}, {0, -1, 0},
  };
  for (const Case& c : cases) {
    MailMessage mail;
    memset(mail.text, 'z', sizeof mail.text);
    if (c.nulAt >= 0) mail.text[c.nulAt] = '\0';
    mail.textLength = c.textLength;
    EXPECT_EQ(mail.Text(), std::string(c.expected, 'z')) << "textLength " << c.textLength;
  }
}

static std::vector<int32_t> g_sentIds;
static void TEZAPI KeepId(const MailMessage* mail) { g_sentIds.push_back(mail->id); }

static MailMessage WithId(int32_t id) {
  MailMessage mail;
  mail.id = id;
  mail.category = TEZ_MAIL_ITEM_OPERATOR;
  mail.Fill(TEZ_MSG_STATUS, 1, &id, "queued");
  return mail;
}

// Ids put into a fresh queue one by one, each taken at once; the answers of
// GetMail in order.
static std::vector<int> TakeEach(const std::vector<int32_t>& ids) {
  CMailSlot slot;
  std::vector<int> answers;
  for (int32_t id : ids) {
    const MailMessage in = WithId(id);
    slot.PutMail(&in);
    MailMessage out;
    answers.push_back(slot.GetMail(&out));
    EXPECT_EQ(out.id, id);
  }
  return answers;
}

static std::vector<int32_t> Ids(int32_t from, int32_t to) {
  std::vector<int32_t> ids;
  for (int32_t id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

TEST(MailQueue, RepeatFilterRemembersTheLastTenIds) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t last;
    int answer;
  } cases[] = {
      {"id 0 on a fresh ring", {}, 0, 0},
      {"id 0 after nine others", Ids(1, 9), 0, 0},
      {"id 0 after ten others", Ids(1, 10), 0, 1},
      {"a repeat right after", {5}, 5, 0},
      {"first id after nine others", Ids(1, 10), 1, 0},
      {"first id after ten others", Ids(1, 11), 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> ids = c.before;
    ids.push_back(c.last);
    EXPECT_EQ(TakeEach(ids).back(), c.answer) << c.what;
  }
}

// Two senders may stamp one id: only a copy of a record taken is a repeat.
TEST(MailQueue, OnlyACopyOfARecordTakenIsARepeat) {
  CMailSlot slot;
  MailMessage out;
  const MailMessage first = WithId(7);
  MailMessage other = first;
  other.category = TEZ_MAIL_MEDIA;
  MailMessage copy = first;
  memset(copy.text + copy.textLength + 1, 'q', 10);  // bytes past the text are not read
  struct Step {
    const char* what;
    const MailMessage* mail;
    int answer;
  } steps[] = {
      {"the first", &first, 1},
      {"another sender's record of the same id", &other, 1},
      {"a copy of the first", &copy, 0},
      {"a copy of the other", &other, 0},
  };
  for (const Step& step : steps) {
    slot.PutMail(step.mail);
    EXPECT_EQ(slot.GetMail(&out), step.answer) << step.what;
  }
}

namespace {

// What every read of the performance counter gives while it stands still.
LARGE_INTEGER g_counterAt;
BOOL WINAPI StandingCounter(LARGE_INTEGER* value) {
  *value = g_counterAt;
  return TRUE;
}

}  // namespace

// One sender's sends within a counter tick still carry ids of their own.
TEST(MailRecord, SendsOfOneSenderCarryIdsEachPastTheLast) {
  CMailSlot client;
  client.SetUseMailslot(0);
  client.SetSendHook(KeepId);
  ASSERT_EQ(client.Initialize("\\\\.\\mailslot\\unused", TEZ_MAIL_ITEM_OPERATOR, 1, nullptr), 1);
  g_sentIds.clear();
  for (int i = 0; i < 2000; ++i) client.SendMail(TEZ_MSG_STATUS, i);
  {
    // Every read gives one value, as reads within one tick of the counter
    // do (the library is linked into this program).
    QueryPerformanceCounter(&g_counterAt);
    ImportHook standing("kernel32.dll", "QueryPerformanceCounter",
                        reinterpret_cast<void*>(&StandingCounter));
    ASSERT_TRUE(standing.Installed());
    for (int i = 0; i < 20; ++i) client.SendMail(TEZ_MSG_STATUS, i);
  }
  ASSERT_EQ(g_sentIds.size(), 2020u);
  for (size_t i = 1; i < g_sentIds.size(); ++i)
    ASSERT_GT(static_cast<int32_t>(static_cast<uint32_t>(g_sentIds[i]) -
                                   static_cast<uint32_t>(g_sentIds[i - 1])), 0)
        << "send " << i;
}

TEST(MailQueue, EmptyTakesLeaveTheRingAndRepeatsAreConsumed) {
  CMailSlot slot;
  MailMessage out;
  for (int32_t id = 1; id <= 10; ++id) {
    const MailMessage in = WithId(id);
    slot.PutMail(&in);
    EXPECT_EQ(slot.GetMail(&out), 1);
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(slot.GetMail(&out), 0);
  // Still in the ring: the empty takes pushed nothing out.
  const MailMessage first = WithId(1);
  slot.PutMail(&first);
  EXPECT_EQ(slot.GetMail(&out), 0);
  EXPECT_EQ(slot.GetMail(&out), 0);  // the repeat was consumed
}

TEST(MailQueue, KeepsOrderAcrossBlocks) {
  CMailSlot slot;
  MailMessage out;
  int32_t next = 1000;
  // Bursts of different sizes so that blocks fill, empty and refill.
  for (int burst : {25, 3, 10, 11}) {
    for (int i = 0; i < burst; ++i) {
      const MailMessage in = WithId(next + i);
      slot.PutMail(&in);
    }
    for (int i = 0; i < burst; ++i) {
      ASSERT_EQ(slot.GetMail(&out), 1);
      EXPECT_EQ(out.id, next + i);
      EXPECT_EQ(out.lParam[0], next + i);
    }
    EXPECT_EQ(slot.GetMail(&out), 0);
    next += burst;
  }
}
