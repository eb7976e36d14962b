// A server and clients over real mailslots inside one process: the send
// hook beside the slot, the reader's own repeat filter, records of the
// wrong size, failures, and a reader that will not stop.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MailSlot.h"
#include "MailTestSupport.h"

namespace {

CMailSlot* g_hookTarget = nullptr;
void TEZAPI DeliverHere(const MailMessage* mail) { g_hookTarget->PutMail(mail); }

// A raw writer on the slot, for records no client would send.
class RawWriter {
 public:
  explicit RawWriter(const std::string& name)
      : m_handle(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~RawWriter() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  bool Write(const void* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(m_handle, bytes, size, &written, nullptr) && written == size;
  }
  bool WriteRecord(int32_t id, int32_t value) {
    MailMessage mail = {};
    mail.id = id;
    mail.category = TEZ_MAIL_MEDIA;
    mail.Fill(TEZ_MSG_EVENT, 1, &value, nullptr);
    return Write(&mail, sizeof mail);
  }
  bool WriteRecord(int32_t id) { return WriteRecord(id, id); }

 private:
  HANDLE m_handle;
};

std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

}  // namespace

TEST(MailSlot, RecordBySlotAndHookAtOnceIsHandedOutOnce) {
  const std::string name = UniqueSlot("hook");
  CMailWindow window;
  CMailSlot server;
  ASSERT_EQ(server.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 1);
  g_hookTarget = &server;
  CMailSlot client;
  client.SetSendHook(DeliverHere);
  ASSERT_EQ(client.Initialize(name.c_str(), TEZ_MAIL_ITEM_OPERATOR, 1, nullptr), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client.SendMail(TEZ_MSG_STATUS, i, "both ways"), 1);

  EXPECT_TRUE(window.AwaitNotices(server, 6, 30000));
  // A record written behind them comes next, with one notice: no more came
  // for those before it.
  RawWriter writer(name);
  ASSERT_TRUE(writer.WriteRecord(77));
  ASSERT_TRUE(window.Receive(server, 4, 30000));
  window.Pump(&server, 0);
  EXPECT_EQ(window.notices, 7);
  EXPECT_EQ(window.repeats, 3);
  ASSERT_EQ(window.received.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(window.received[i].category, TEZ_MAIL_ITEM_OPERATOR);
    EXPECT_EQ(window.received[i].lParam[0], i);
    EXPECT_EQ(window.received[i].Text(), "both ways");
  }
  EXPECT_EQ(window.received[3].id, 77);
  g_hookTarget = nullptr;
}

TEST(MailSlot, ReaderDropsRepeatsAndRecordsOfTheWrongSize) {
  const std::string name = UniqueSlot("reader");
  CMailWindow window;
  CMailSlot server;
  ASSERT_EQ(server.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 1);
  RawWriter writer(name);
  const std::vector<char> oversized(300, 'o');
  ASSERT_TRUE(writer.WriteRecord(0));  // the reader's fresh ring holds id 0
  ASSERT_TRUE(writer.WriteRecord(5));
  ASSERT_TRUE(writer.WriteRecord(5));
  ASSERT_TRUE(writer.WriteRecord(5, 55));  // another sender's record of that id
  ASSERT_TRUE(writer.Write(oversized.data(), 300));
  MailMessage cut = {};  // a sound record's first 100 bytes
  cut.id = 40;
  cut.category = TEZ_MAIL_MEDIA;
  ASSERT_TRUE(writer.Write(&cut, 100));
  // Records of the right size that cannot be ours: an unknown sender, a
  // text length out of bounds.
  MailMessage stranger = {};
  stranger.id = 41;
  stranger.category = 12345;
  ASSERT_TRUE(writer.Write(&stranger, sizeof stranger));
  MailMessage overlong = {};
  overlong.id = 42;
  overlong.category = TEZ_MAIL_MEDIA;
  overlong.textLength = 500;
  ASSERT_TRUE(writer.Write(&overlong, sizeof overlong));
  ASSERT_TRUE(writer.WriteRecord(6));

  ASSERT_TRUE(window.Receive(server, 3, 30000));
  EXPECT_EQ(window.received[0].id, 5);
  EXPECT_EQ(window.received[1].lParam[0], 55);
  EXPECT_EQ(window.received[2].id, 6);
  // The reader went on after the odd records: a later one arrives too.
  ASSERT_TRUE(writer.WriteRecord(7));
  ASSERT_TRUE(window.Receive(server, 4, 30000));
  EXPECT_EQ(window.received[3].id, 7);
  // One more comes alone: no notice came for the dropped ones before it.
  ASSERT_TRUE(writer.WriteRecord(8));
  ASSERT_TRUE(window.Receive(server, 5, 30000));
  window.Pump(&server, 0);
  EXPECT_EQ(window.notices, 5);

  EXPECT_TRUE(window.Reported("Mailslot Skipped multiple message [id == 0] error : #"));
  EXPECT_TRUE(window.Reported("Mailslot Skipped multiple message [id == 5] error : #"));
  // The malformed ones are dropped quietly and counted in reports made
  // whenever the reader finds the slot empty: it may have caught up with
  // the writer between them, so their counts add up to the four. The last
  // report follows the last record's notice.
  const auto skipped = [&] {
    unsigned long sum = 0;
    for (const std::string& text : window.reports) {
      unsigned long count = 0;
      int end = 0;
      sscanf(text.c_str(), "Mailslot Skipped %lu malformed records error : #13 -%n", &count, &end);
      if (end > 0) sum += count;
    }
    return sum;
  };
  EXPECT_TRUE(window.PumpUntil(&server, [&] { return skipped() >= 4; }, 30000))
      << "waited 30 s for the malformed records' reports";
  EXPECT_EQ(skipped(), 4u);
  EXPECT_EQ(window.notices, 5);
}

TEST(MailSlot, FailuresLeaveTheObjectUnusable) {
  const std::string name = UniqueSlot("fail");
  CMailWindow window;

  CMailSlot missing;  // nobody serves this name
  EXPECT_EQ(missing.Initialize(UniqueSlot("nobody").c_str(), TEZ_MAIL_MEDIA, 1, window.Handle()),
            0);
  EXPECT_EQ(missing.SendMail(TEZ_MSG_STATUS, 1, "lost"), 0);
  EXPECT_EQ(missing.SendMail(TEZ_MSG_STATUS, 1), 0);

  CMailSlot silent;  // a server needs a window to notify
  EXPECT_EQ(silent.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, nullptr), 0);

  CMailSlot first, second;
  ASSERT_EQ(first.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 1);
  EXPECT_EQ(second.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 0);

  window.Pump(nullptr, 0);  // the reports were posted by the calls above
  EXPECT_TRUE(window.Reported("Mailslot Initialize failed to open mailslot error : #"));
  EXPECT_TRUE(window.Reported("Mailslot Initialize CreateMailslot failed error : #"));
  EXPECT_EQ(window.reports.size(), 2u);
}

// An end is opened once: a second Initialize, on any name, answers 0 and
// the end first opened goes on as it was.
TEST(MailSlot, ASecondInitializeAnswersZeroAndKeepsTheFirstEnd) {
  const std::string name = UniqueSlot("first"), other = UniqueSlot("other");
  CMailWindow window, otherWindow;
  CMailSlot server, otherServer, client;
  ASSERT_EQ(server.Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 1);
  EXPECT_EQ(server.Initialize(other.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 0);
  ASSERT_EQ(otherServer.Initialize(other.c_str(), TEZ_MAIL_RECORDER, 0, otherWindow.Handle()), 1)
      << "the second Initialize took the other name";
  ASSERT_EQ(client.Initialize(name.c_str(), TEZ_MAIL_ITEM_OPERATOR, 1, nullptr), 1);
  EXPECT_EQ(client.Initialize(other.c_str(), TEZ_MAIL_MEDIA, 1, nullptr), 0);
  EXPECT_EQ(client.SendMail(TEZ_MSG_STATUS, 7, "to the first"), 1);
  ASSERT_TRUE(window.Receive(server, 1, 30000));
  EXPECT_EQ(window.received[0].category, TEZ_MAIL_ITEM_OPERATOR);
  EXPECT_EQ(window.received[0].lParam[0], 7);
  EXPECT_EQ(window.received[0].Text(), "to the first");
}

TEST(MailSlot, ReaderThatWillNotStopIsTerminated) {
  const std::string name = UniqueSlot("stuck");
  CMailWindow window;
  auto server = std::make_unique<CMailSlot>();
  const std::set<DWORD> before = ThreadsOfThisProcess();
  ASSERT_EQ(server->Initialize(name.c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()), 1);
  std::vector<DWORD> started;
  for (DWORD id : ThreadsOfThisProcess())
    if (!before.count(id)) started.push_back(id);
  ASSERT_EQ(started.size(), 1u) << "the reader thread";
  HANDLE reader = OpenThread(THREAD_SUSPEND_RESUME | THREAD_QUERY_INFORMATION | SYNCHRONIZE, FALSE,
                             started[0]);
  ASSERT_NE(reader, nullptr);
  // Initialize returned once the reader had started: suspended anywhere in
  // its loop, it holds nothing the stop needs.
  ASSERT_NE(SuspendThread(reader), static_cast<DWORD>(-1));

  server.reset();
  ASSERT_EQ(WaitForSingleObject(reader, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(reader, &code));
  EXPECT_EQ(static_cast<int32_t>(code), -4);
  CloseHandle(reader);
  window.Pump(nullptr, 0);  // the stop posted its report
  EXPECT_TRUE(window.Reported("Mailslot Dtor force Terminate Thread error : #"));
}

TEST(MailSlot, ReaderStopsPromptlyAtDestruction) {
  CMailWindow window;
  auto server = std::make_unique<CMailSlot>();
  ASSERT_EQ(server->Initialize(UniqueSlot("stop").c_str(), TEZ_MAIL_RECORDER, 0, window.Handle()),
            1);
  server.reset();
  window.Pump(nullptr, 0);  // a report of the stop would have been posted by now
  EXPECT_FALSE(window.Reported("Terminate")) << "the reader ended by itself";
}
