/*
 * Runs one end of a mailslot. The server's reader thread reads each record, drops odd sizes,
 * malformed records and repeats, and queues the rest under a lock for GetMail. A client stamps one
 * outgoing record and writes it to the slot, the hook and the companion queue. GetMail takes the
 * queue first, falls back on the companion, and filters repeats with its own ring. Initialize must
 * succeed before any send, and every error goes to the notify window as a one-line report.
 */
#include "MailSlot.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "MappedMail.h"
#include "TextReport.h"

CMailSlot::CMailSlot() : m_outgoing(new MailMessage) {
  m_outgoing->id = 0;
  m_outgoing->Clear(true);
  InitializeCriticalSection(&m_lock);
}

CMailSlot::~CMailSlot() {
  delete m_outgoing;
  m_outgoing = nullptr;
  EnableMappedMail(0);
  if (m_initialised) {
    // The reader is stopped before the handle it reads from is closed.
    StopReader();
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_initialised = 0;
  }
  DeleteCriticalSection(&m_lock);
  m_queue.Clear();
}

void CMailSlot::EnableMappedMail(int enable) {
  if (enable && !m_companion) {
    m_companion = new CMappedMail(nullptr);
  } else if (!enable) {
    delete m_companion;
    m_companion = nullptr;
  }
}

int CMailSlot::Initialize(const char* name, int category, int isClient, HWND notify) {
  if (m_initialised) return 0;
  m_name = name ? name : "";
  m_notify = notify;
  if (!(isClient ? InitializeClient() : InitializeServer())) return 0;
  // The category goes into the outgoing record only once the end is open.
  m_outgoing->category = category;
  m_initialised = 1;
  return 1;
}

int CMailSlot::InitializeServer() {
  if (!m_notify) return 0;
  if (m_useMailslot) {
    // The slot takes records of any size (0), and each read waits at most 300 ms; sizes are
    // checked by the reader.
    m_handle = CreateMailslotA(m_name.c_str(), 0, 300, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
      ReportError("Initialize CreateMailslot failed");
      return 0;
    }
    m_running = 1;
    // An auto-reset event that the reader sets on starting, so InitializeServer returns only once
    // the reader runs.
    m_started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Started suspended so that the reference is in place before the
    // reader can clear it.
    HANDLE thread = m_started ? CreateThread(nullptr, 0, MailServerThread, this,
                                             CREATE_SUSPENDED, nullptr)
                              : nullptr;
    if (!thread) {
      ReportError("Initialize CreateThread failed");
      if (m_started) CloseHandle(m_started);
      m_started = nullptr;
      CloseHandle(m_handle);
      m_handle = INVALID_HANDLE_VALUE;
      return 0;
    }
    m_thread = thread;
    ResumeThread(thread);
    WaitForSingleObject(m_started, INFINITE);
    CloseHandle(m_started);
    m_started = nullptr;
  }
  // A companion that fails to open its queue is only reported; the server stays initialised on the
  // mailslot alone.
  if (m_companion && !m_companion->CreateNewMail(m_name.c_str(), m_notify, WM_TEZ_MAIL_QUEUED))
    ReportError("Failed to created memory mapped mail");
  return 1;
}

int CMailSlot::InitializeClient() {
  if (m_useMailslot) {
    m_handle = CreateFileA(m_name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
      ReportError("Initialize failed to open mailslot");
      return 0;
    }
  }
  int32_t low;
  // Seeds the id used when the counter later fails; without the counter, the seed is a product of
  // two rand values.
  if (m_stamp.Next(&low)) {
    m_fallbackId = static_cast<uint32_t>(low);
  } else {
    srand(static_cast<unsigned>(time(nullptr)));
    const long temp = rand();
    const long r = rand();
    m_fallbackId = static_cast<uint32_t>(r * (temp % 100));
    PostTextReportF(m_notify, "MailSlot Ctor: temp=%ld counter=%ld", temp,
                    static_cast<long>(static_cast<int32_t>(m_fallbackId)));
  }
  return 1;
}

int CMailSlot::SendMail(int message, int value, const char* text) {
  return SendMail(message, 1, &value, text);
}

int CMailSlot::SendMail(int message, int value) { return SendMail(message, 1, &value, nullptr); }

int CMailSlot::SendMail(int message, int count, const int* values, const char* text) {
  if (!m_initialised) return 0;
  m_outgoing->Fill(message, count, values, text);
  // Fill clears every value, so a named sender is written again on each send.
  if (m_sender) m_outgoing->SetSender(m_sender);
  Send();
  return 1;
}

int32_t CMailSlot::NextId() {
  int32_t id;
  if (m_stamp.Next(&id)) return id;
  ReportError("QueryPerformanceCounter failed");
  // Each counter failure uses the next fallback id, so successive fallback ids differ.
  return static_cast<int32_t>(m_fallbackId++);
}

void CMailSlot::Send() {
  // Every transport below carries this one id, so a receiver that gets the record twice sees the
  // same id and contents and drops the copy.
  m_outgoing->id = NextId();
  if (m_useMailslot && m_handle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    // A failed write is only reported; the hook and the companion still get the record.
    if (!WriteFile(m_handle, m_outgoing, kMailRecordSize, &written, nullptr))
      ReportErrorF("SendMail-WriteFile, actualWritten=%ld", static_cast<long>(written));
  }
  if (m_sendHook) m_sendHook(m_outgoing);
  if (m_companion) {
    int scratch = 0;
    m_companion->SendRecord(m_name.c_str(), m_outgoing, &scratch);
  }
}

void CMailSlot::PutMail(const MailMessage* mail) {
  if (!mail) return;
  // Only the push is locked; the window is notified after the lock is left.
  EnterCriticalSection(&m_lock);
  m_queue.Push(*mail);
  LeaveCriticalSection(&m_lock);
  if (m_notify) PostMessageA(m_notify, WM_TEZ_MAIL_QUEUED, 0, 0);
}

int CMailSlot::GetMail(MailMessage* out) {
  if (!out) return 0;
  EnterCriticalSection(&m_lock);
  const bool queued = m_queue.Pop(out);
  LeaveCriticalSection(&m_lock);
  // The companion's queue is asked only when the own queue is empty and the end is initialised.
  if (!queued) {
    int scratch = 0;
    if (!m_initialised || !m_companion || !m_companion->GetMail(m_name.c_str(), out, &scratch))
      return 0;
  }
  return m_taken.Repeats(*out) ? 0 : 1;
}

void CMailSlot::ReportError(const char* what) {
  // The last error is captured before FormatMessageA can change it.
  const DWORD error = GetLastError();
  if (!m_notify) return;
  char system[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 system, sizeof system, nullptr);
  system[sizeof system - 1] = '\0';
  // The system texts end in a line break; the report is one line.
  for (size_t n = strlen(system); n > 0 && (system[n - 1] == '\r' || system[n - 1] == '\n');)
    system[--n] = '\0';
  PostTextReportF(m_notify, "Mailslot %s error : #%ld - %s", what ? what : "",
                  static_cast<long>(error), system);
}

void CMailSlot::ReportErrorF(const char* format, ...) {
  const DWORD error = GetLastError();
  char what[256];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof what, format, args);
  va_end(args);
  // vsnprintf may change the last error, so it is restored for ReportError.
  SetLastError(error);
  ReportError(what);
}

DWORD WINAPI CMailSlot::MailServerThread(LPVOID self) {
  CMailSlot* slot = static_cast<CMailSlot*>(self);
  slot->ServeMail();
  // Last touch of the object: the destructor may go on once this is null.
  HANDLE own = slot->m_thread.exchange(nullptr);
  if (own) CloseHandle(own);
  return 0;
}

void CMailSlot::ServeMail() {
  // Releases InitializeServer, which is waiting on this event.
  SetEvent(m_started);
  CMailRepeatRing ring;  // the reader's own, apart from GetMail's
  while (m_running) {
    DWORD count = 0, size = 0;
    if (!QueryCount(&count, &size)) return;
    // An empty record waiting shows as a next size of 0 with no count on
    // some systems: it is taken (and dropped) like any other.
    if (count == 0 && size != 0) {
      // Nothing is waiting (the next size is MAILSLOT_NO_MESSAGE). The drops gathered so far are
      // reported once, and the slot is polled again after 100 ms.
      ReportDropped();
      Sleep(100);
      continue;
    }
    // Drains the waiting records and rechecks the count after each one; a failed read or query
    // stops the reader.
    while (count > 0 || size == 0) {
      if (!m_running) return;
      if (!ReadOne(size, ring)) {
        m_running = 0;
        return;
      }
      if (!QueryCount(&count, &size)) return;
    }
  }
}

bool CMailSlot::QueryCount(DWORD* count, DWORD* nextSize) {
  if (GetMailslotInfo(m_handle, nullptr, nextSize, count, nullptr)) return true;
  ReportError("MailServer GetMailslotInfo");
  m_running = 0;
  return false;
}

bool CMailSlot::ReadOne(DWORD size, CMailRepeatRing& ring) {
  // A 184-byte record, or one with no size reported, is read as a record; DropOddRecord consumes
  // any other size.
  if (size != MAILSLOT_NO_MESSAGE && size != static_cast<DWORD>(kMailRecordSize))
    return DropOddRecord(size);
  MailMessage mail;
  DWORD got = 0;
  if (!ReadFile(m_handle, &mail, kMailRecordSize, &got, nullptr)) return ReadFailed();
  // A short read, an unknown category or a text length out of bounds is counted for the next
  // report, and the reader goes on.
  if (got != static_cast<DWORD>(kMailRecordSize) || !MailRecordIsSound(mail)) {
    ++m_dropped;
    return true;
  }
  // This ring is the reader's own, so a copy that arrives twice through the slot is reported
  // instead of queued.
  if (ring.Repeats(mail))
    ReportErrorF("Skipped multiple message [id == %ld]", static_cast<long>(mail.id));
  else
    PutMail(&mail);
  return true;
}

bool CMailSlot::DropOddRecord(DWORD size) {
  // At least one byte, so a zero-size record can still be read off the slot; if the buffer cannot
  // be allocated, the reader stops.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size ? size : 1]);
  if (!buffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    ReportError("MailServer ReadFile");
    return false;
  }
  DWORD got = 0;
  // An empty record may be reported as a failed read; it is gone all the same.
  if (!ReadFile(m_handle, buffer.get(), size ? size : 1, &got, nullptr) && size != 0)
    return ReadFailed();
  ++m_dropped;
  return true;
}

void CMailSlot::ReportDropped() {
  if (!m_dropped) return;
  // Makes the report's system text describe invalid data rather than whatever error came last.
  SetLastError(ERROR_INVALID_DATA);
  ReportErrorF("Skipped %lu malformed records", m_dropped);
  m_dropped = 0;
}

bool CMailSlot::ReadFailed() {
  // Access denied and a too-small buffer keep the reader alive after a pause; any other error
  // stops it.
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
      ReportError("Nothing");
      break;
    case ERROR_INSUFFICIENT_BUFFER:
      ReportError("buffer is too small");
      break;
    default:
      ReportError("MailServer ReadFile");
      return false;
  }
  Sleep(100);  // a read that keeps failing must not spin
  return true;
}

void CMailSlot::StopReader() {
  if (!m_thread) return;
  m_running = 0;
  Sleep(0);
  // Waits up to about a second for the thread to clear m_thread as it ends.
  for (int i = 0; i < 10 && m_thread; ++i) Sleep(100);
  // Only the side that empties m_thread closes the handle, so the thread and StopReader do not
  // both close it; a thread still holding it is terminated.
  HANDLE thread = m_thread.exchange(nullptr);
  if (!thread) return;
  ReportError("Dtor force Terminate Thread");
  TerminateThread(thread, static_cast<DWORD>(-4));
  WaitForSingleObject(thread, 1000);
  CloseHandle(thread);
}
