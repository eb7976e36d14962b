/*
 * Gives each send a stamp past the one before, and remembers recently taken records, so copies of
 * one send are recognised by id and contents.
 */
#include "MailIds.h"

#include <windows.h>

#include <cstring>

bool CCounterStamp::Next(int32_t* id) {
  LARGE_INTEGER counter;
  if (!QueryPerformanceCounter(&counter)) return false;
  uint32_t stamp = counter.LowPart;
  // Reading the difference as signed keeps the order across wraparound. After 0xFFFFFFF0, a stamp
  // of 5 counts as ahead; an equal or older stamp becomes last + 1.
  if (m_given && static_cast<int32_t>(stamp - m_last) <= 0) stamp = m_last + 1;
  m_given = true;
  m_last = stamp;
  *id = static_cast<int32_t>(stamp);
  return true;
}

namespace {

// The same record: all but the id, the text up to its length (the bytes
// after it are undefined).
bool SameContents(const MailMessage& a, const MailMessage& b) {
  if (a.category != b.category || a.message != b.message || a.textLength != b.textLength)
    return false;
  for (int i = 0; i < kMailValueCount; ++i)
    if (a.lParam[i] != b.lParam[i]) return false;
  const int32_t length = a.textLength < 0 ? 0 : a.textLength > kMailTextMax ? kMailTextMax
                                                                             : a.textLength;
  return memcmp(a.text, b.text, static_cast<size_t>(length)) == 0;
}

}  // namespace

bool CMailRepeatRing::Repeats(const MailMessage& mail) {
  // While the ring is not full, id 0 matches an empty place at once; any other id is checked
  // against each filled place.
  bool seen = m_filled < kPlaces && mail.id == 0;
  for (int i = 0; i < m_filled && !seen; ++i)
    seen = m_records[i].id == mail.id && SameContents(m_records[i], mail);
  m_records[m_next] = mail;
  m_next = (m_next + 1) % kPlaces;
  if (m_filled < kPlaces) ++m_filled;
  return seen;
}
