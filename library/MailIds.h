// The ids of mail records: the sender's stamp at each send, and the
// receiver's memory of the last ten records taken, by which it drops the
// copies of one send that arrive by several ways.
#pragma once

#include <cstdint>

#include "MailMessage.h"

// Stamps from the low 32 bits of the performance counter, each past the
// one before (modulo 2^32), so that two sends within one counter tick still
// differ.
class CCounterStamp {
 public:
  // False when the counter cannot be read; *id is then left alone.
  bool Next(int32_t* id);

 private:
  bool m_given = false;
  uint32_t m_last = 0;
};

// The last ten records taken. A repeat carries the id and the contents of
// one of them: two senders may stamp the same id, but their records are
// not copies of each other. A place not yet filled counts as id 0 of any
// contents.
class CMailRepeatRing {
 public:
  // Whether the record repeats one of the last ten; either way it takes
  // the place of the oldest.
  bool Repeats(const MailMessage& mail);

 private:
  static constexpr int kPlaces = 10;
  MailMessage m_records[kPlaces] = {};
  int m_filled = 0;  // up to ten
  int m_next = 0;    // the place of the oldest
};
