// The entries of TezIniManager.dll.
#include "TezIniManager.h"

#include <cstring>
#include <string>
#include <vector>

#include "IniFile.h"
#include "MailQueue.h"

namespace {

// Copies text, cut to fit, NUL terminated; returns the characters placed.
int PutText(const std::string& text, char* buffer, int size) {
  // The caller gives size of at least 1. For example, 1000 characters with size 256 places 255,
  // and size 1 places none.
  int n = static_cast<int>(text.size());
  if (n > size - 1) n = size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

// Names, each NUL terminated, then an empty one; only whole names that fit.
int PutList(const std::vector<std::string>& names, char* buffer, int size) {
  int used = 0;
  for (const std::string& name : names) {
    int need = static_cast<int>(name.size()) + 1;
    // One byte stays free for the list's final NUL. The loop stops at the first name that does not
    // fit, so shorter names after it are not tried.
    if (used + need > size - 1) break;
    memcpy(buffer + used, name.c_str(), need);
    used += need;
  }
  buffer[used] = '\0';
  // When used + 1 < size, a second NUL is written after the first, so even a list with no names
  // reads as "\0\0".
  if (used + 1 < size) buffer[used + 1] = '\0';
  return used;
}

}  // namespace

extern "C" {

int TEZAPI TezGetString(const char* section, const char* key, const char* def, char* buffer,
                        int size, const char* file) {
  // Without a usable buffer, nothing is read and nothing is written.
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  int placed = 0;
  bool found = false;
  // Lists count as found whenever the file was read, even when they are empty. For a key, found
  // becomes Get's result.
  bool read = ReadIniFile(file, [&](const IniText& text) {
    found = true;
    if (!section) {
      placed = PutList(text.Sections(), buffer, size);
    } else if (!key) {
      placed = PutList(text.Keys(section), buffer, size);
    } else {
      std::string value;
      found = text.Get(section, key, &value);
      if (found) placed = PutText(value, buffer, size);
    }
  });
  if (read && found) return placed;
  // An unreadable file falls back to def just as a missing key does; with no def the buffer stays
  // empty and 0 is returned.
  return def ? PutText(def, buffer, size) : 0;
}

int TEZAPI TezGetSection(const char* section, char* buffer, int size, const char* file) {
  if (buffer && size > 0) buffer[0] = '\0';
  if (buffer && size > 1) buffer[1] = '\0';
  if (!section) return -1;
  std::vector<std::string> lines;
  if (!ReadIniFile(file, [&](const IniText& text) {
        for (const auto& kv : text.Values(section)) lines.push_back(kv.first + "=" + kv.second);
      }))
    return -1;
  // One byte is counted for the final NUL, and each line adds its length plus one. For example,
  // "k=kept" gives 6 + 1 + 1 = 8.
  size_t need = 1;
  for (const std::string& line : lines) need += line.size() + 1;
  // Keeps need within int, so the cast at the return cannot overflow.
  if (need > 0x7fffffff) return -1;
  // A null or short buffer keeps the empty list set at the top, and only need is returned.
  if (buffer && need <= static_cast<size_t>(size)) {
    char* at = buffer;
    for (const std::string& line : lines) {
      memcpy(at, line.c_str(), line.size() + 1);
      at += line.size() + 1;
    }
    *at = '\0';
  }
  return static_cast<int>(need);
}

int TEZAPI TezWriteString(const char* section, const char* key, const char* value,
                          const char* file) {
  // A null key together with a null value means the section is erased, so only the section name is
  // required here.
  if (!section || !IniText::Writable(section, true)) return 0;
  if (key && !IniText::Writable(key, true)) return 0;
  if (value && !IniText::Writable(value, false)) return 0;
  return ChangeIniFile(file, [&](IniText& text) {
           // When nothing is found to erase or remove, the lambda returns false, and ChangeIniFile
           // does not write the file back.
           if (!key) return text.EraseSection(section);
           if (!value) return text.Remove(section, key);
           text.Set(section, key, value);
           return true;
         })
             ? 1
             : 0;
}

int TEZAPI TezWriteFile(const char* lines, const char* file) {
  if (!lines) return 0;
  IniText text;
  std::string section;
  bool inSection = false;
  for (const char* at = lines; *at; at += strlen(at) + 1) {
    std::string line(at);
    // A header needs at least one character between its brackets. Writable then rejects a blank
    // name, and Set trims one like " S ".
    if (line[0] == '[') {
      if (line.size() < 3 || line.back() != ']') return 0;
      section = line.substr(1, line.size() - 2);
      if (!IniText::Writable(section, true)) return 0;
      inSection = true;
      continue;
    }
    size_t eq = line.find('=');
    // A key line with no section above it, or a line with no '=', refuses the whole list before
    // the file is touched.
    if (!inSection || eq == std::string::npos) return 0;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (!IniText::Writable(key, true) || !IniText::Writable(value, false)) return 0;
    // A section is only created by its first key, so a header with no keys leaves nothing behind.
    // A repeated key keeps the last value given.
    text.Set(section, key, value);
  }
  return ReplaceIniFile(file, std::move(text)) ? 1 : 0;
}

// Every read checks the file, so a reload only drops the parsed copy.
int TEZAPI TezReloadFile(const char* file) {
  if (!file) return 0;
  ForgetIniFile(file);
  return 1;
}

int TEZAPI TezCreateNewMail(const char* name, HWND window, UINT notifyMessage) {
  return MailQueueCreate(name, window, notifyMessage);
}

int TEZAPI TezSendMail(const char* name, const MailMessage* mail, int* scratch) {
  int ok = MailQueueSend(name, mail);
  // On success *scratch receives the record length, and on failure it receives 0.
  if (scratch) *scratch = ok ? kMailRecordSize : 0;
  return ok;
}

int TEZAPI TezGetMail(const char* name, MailMessage* mail, int* scratch) {
  int ok = MailQueueTake(name, mail);
  if (scratch) *scratch = ok ? kMailRecordSize : 0;
  return ok;
}

int TEZAPI TezGetMailCount(const char* name) { return MailQueueCount(name); }

int TEZAPI TezCloseMail(const char* name) { return MailQueueClose(name); }

}  // extern "C"
