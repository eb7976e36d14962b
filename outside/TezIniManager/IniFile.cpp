#include "IniFile.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr DWORD kMaxFileSize = 16 * 1024 * 1024;
constexpr size_t kMaxCachedFiles = 64;
constexpr uint32_t kGenerationSlots = 4096;

std::string FullPath(const char* path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return path;
  return full;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

uint32_t Hash(const std::string& lowered) {
  uint32_t h = 5381;
  for (char c : lowered) h = h * 33 + static_cast<unsigned char>(c);
  return h;
}

// One mutex per file, named after the lower-cased full path.
class FileLock {
 public:
  explicit FileLock(const std::string& lowered) {
    char name[64];
    snprintf(name, sizeof name, "TezIniManager_file_%08lx",
             static_cast<unsigned long>(Hash(lowered)));
    mutex_ = CreateMutexA(nullptr, FALSE, name);
    if (mutex_) {
      DWORD r = WaitForSingleObject(mutex_, 10000);
      held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;  // abandoned: its owner died
    }
  }
  ~FileLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// The write counts of all files, shared by every process that uses the
// store: one slot per file name hash (files that share a slot are only
// parsed again more often).
class Generations {
 public:
  Generations() {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  kGenerationSlots * sizeof(LONG), "TezIniManager_generations");
    if (mapping_)
      slots_ = static_cast<volatile LONG*>(
          MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, kGenerationSlots * sizeof(LONG)));
  }
  ~Generations() {
    if (slots_) UnmapViewOfFile(const_cast<LONG*>(slots_));
    if (mapping_) CloseHandle(mapping_);
  }
  Generations(const Generations&) = delete;
  Generations& operator=(const Generations&) = delete;
  // Without the shared counts no parsed copy is trusted.
  bool usable() const { return slots_ != nullptr; }
  LONG Read(const std::string& lowered) const {
    return slots_ ? slots_[Hash(lowered) % kGenerationSlots] : 0;
  }
  LONG Move(const std::string& lowered) {
    return slots_ ? InterlockedIncrement(&slots_[Hash(lowered) % kGenerationSlots]) : 0;
  }

 private:
  HANDLE mapping_ = nullptr;
  volatile LONG* slots_ = nullptr;
};

// What the file system says of a file; the last access time is left out.
struct Stamp {
  bool known = false;
  bool exists = false;
  DWORD sizeHigh = 0, sizeLow = 0;
  FILETIME written = {}, created = {};
  bool operator==(const Stamp& o) const {
    return known && o.known && exists == o.exists && sizeHigh == o.sizeHigh &&
           sizeLow == o.sizeLow && CompareFileTime(&written, &o.written) == 0 &&
           CompareFileTime(&created, &o.created) == 0;
  }
};

Stamp StampOf(const std::string& full) {
  Stamp s;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &data)) {
    s.known = true;
    s.exists = true;
    s.sizeHigh = data.nFileSizeHigh;
    s.sizeLow = data.nFileSizeLow;
    s.written = data.ftLastWriteTime;
    s.created = data.ftCreationTime;
  } else {
    DWORD e = GetLastError();
    s.known = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  }
  return s;
}

// A file's parsed text as it was when its stamp was taken.
struct Cached {
  Cached() { InitializeCriticalSection(&busy); }
  ~Cached() { DeleteCriticalSection(&busy); }
  Cached(const Cached&) = delete;
  Cached& operator=(const Cached&) = delete;
  CRITICAL_SECTION busy;  // one call of this process at a time on the file
  bool valid = false;
  LONG generation = 0;
  Stamp stamp;
  std::string bytes;  // the file the text was parsed from or written as
  IniText text;
  uint64_t lastUse = 0;
};

class Cache {
 public:
  Cache() { InitializeCriticalSection(&lock_); }
  ~Cache() { DeleteCriticalSection(&lock_); }
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  std::shared_ptr<Cached> Get(const std::string& lowered) {
    EnterCriticalSection(&lock_);
    std::shared_ptr<Cached>& entry = files_[lowered];
    if (!entry) entry = std::make_shared<Cached>();
    entry->lastUse = ++uses_;
    std::shared_ptr<Cached> found = entry;
    if (files_.size() > kMaxCachedFiles) DropOldest();
    LeaveCriticalSection(&lock_);
    return found;
  }
  void Forget(const std::string& lowered) {
    EnterCriticalSection(&lock_);
    files_.erase(lowered);
    LeaveCriticalSection(&lock_);
  }
  Generations& generations() { return generations_; }

 private:
  // The least recently used copy that no call is using.
  void DropOldest() {
    auto oldest = files_.end();
    for (auto it = files_.begin(); it != files_.end(); ++it)
      if (it->second && it->second.use_count() == 1 &&
          (oldest == files_.end() || it->second->lastUse < oldest->second->lastUse))
        oldest = it;
    if (oldest != files_.end()) files_.erase(oldest);
  }

  CRITICAL_SECTION lock_;
  std::map<std::string, std::shared_ptr<Cached>> files_;
  uint64_t uses_ = 0;
  Generations generations_;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

class Busy {
 public:
  explicit Busy(Cached& c) : c_(c) { EnterCriticalSection(&c_.busy); }
  ~Busy() { LeaveCriticalSection(&c_.busy); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  Cached& c_;
};

bool ReadAll(const std::string& path, std::string* bytes) {
  bytes->clear();
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // A missing file (or folder) is an empty one.
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileSize;
  if (ok) {
    bytes->resize(size);
    DWORD got = 0;
    ok = size == 0 || (ReadFile(f, &(*bytes)[0], size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

// True when no process of that id runs any more.
bool Ended(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;
  bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
  CloseHandle(p);
  return ended;
}

// Removes the new files that writers which ended while writing left beside
// the file: "<file>.<process id>.tmp" of a process that no longer runs. The
// caller holds the file's lock, so no writer of the store is between making
// and moving one; a file of a process still running (one that reached the
// file by another name) and files of other names are left alone.
void RemoveLeftTemporaries(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  const std::string folder = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  const std::string name = Lower(path.substr(folder.size())) + ".";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((path + ".*.tmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string leaf = Lower(found.cFileName);
    if (leaf.size() <= name.size() + 4 || leaf.compare(0, name.size(), name) != 0 ||
        leaf.compare(leaf.size() - 4, 4, ".tmp") != 0)
      continue;
    const std::string digits = leaf.substr(name.size(), leaf.size() - name.size() - 4);
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const unsigned long long pid = strtoull(digits.c_str(), nullptr, 10);
    if (pid > 0xFFFFFFFFull || pid == GetCurrentProcessId() || !Ended(static_cast<DWORD>(pid)))
      continue;
    DeleteFileA((folder + found.cFileName).c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

bool ReplaceWith(const std::string& path, const std::string& bytes) {
  char tmp[MAX_PATH * 2 + 32];
  snprintf(tmp, sizeof tmp, "%s.%lu.tmp", path.c_str(), GetCurrentProcessId());
  HANDLE f = CreateFileA(tmp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = bytes.empty() ||
            (WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
             put == bytes.size());
  ok = FlushFileBuffers(f) && ok;
  CloseHandle(f);
  // A reader of another program may hold the file open for a moment.
  for (int tries = 0; ok && tries < 50; ++tries) {
    if (MoveFileExA(tmp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    Sleep(10);
  }
  DeleteFileA(tmp);
  return false;
}

// The copy still shows the file: no write of the store since, and the file
// system's stamp unchanged (a change made outside the store).
bool Current(const Cached& c, const std::string& full, const std::string& lowered) {
  Generations& g = TheCache().generations();
  return c.valid && g.usable() && g.Read(lowered) == c.generation && StampOf(full) == c.stamp;
}

// Reads the file and parses it, unless a valid copy holds the text of the
// same bytes; the caller holds the file's lock.
bool Load(Cached& c, const std::string& full, const std::string& lowered) {
  const bool had = c.valid;
  c.valid = false;
  c.generation = TheCache().generations().Read(lowered);
  c.stamp = StampOf(full);  // taken first: a change after it shows as a new stamp
  std::string bytes;
  if (!ReadAll(full, &bytes)) return false;
  if (!had || bytes != c.bytes) {
    c.text.Parse(bytes);
    c.bytes = std::move(bytes);
  }
  c.valid = c.stamp.known;
  return true;
}

// Writes the copy's text as the file; the caller holds the file's lock. A
// file larger than the store reads is not written.
bool Store(Cached& c, const std::string& full, const std::string& lowered) {
  std::string bytes = c.text.Serialize();
  if (bytes.size() > kMaxFileSize) {
    c.valid = false;
    return false;
  }
  LONG generation = TheCache().generations().Move(lowered);  // before the file changes
  RemoveLeftTemporaries(full);
  if (!ReplaceWith(full, bytes)) {
    c.valid = false;
    return false;
  }
  c.generation = generation;
  c.stamp = StampOf(full);
  c.bytes = std::move(bytes);
  c.valid = c.stamp.known;
  return true;
}

// Runs call on the file's cached copy, held busy for this process, with the
// file's full and lowered names. False for an empty path.
template <typename Call>
bool WithCached(const char* path, Call call) {
  if (!path || !*path) return false;
  const std::string full = FullPath(path);
  const std::string lowered = Lower(full);
  std::shared_ptr<Cached> c = TheCache().Get(lowered);
  Busy busy(*c);
  return call(*c, full, lowered);
}

}  // namespace

bool ReadIniFile(const char* path, const std::function<void(const IniText&)>& use) {
  return WithCached(path, [&](Cached& c, const std::string& full, const std::string& lowered) {
    if (!Current(c, full, lowered)) {
      FileLock lock(lowered);
      if (!lock.held() || !Load(c, full, lowered)) return false;
    }
    use(c.text);
    return true;
  });
}

bool ChangeIniFile(const char* path, const std::function<bool(IniText&)>& change) {
  return WithCached(path, [&](Cached& c, const std::string& full, const std::string& lowered) {
    FileLock lock(lowered);
    if (!lock.held()) return false;
    // Read again whatever the stamp says: a program that writes without the
    // store may change the file at the same size within one file-time tick.
    if (!Load(c, full, lowered)) return false;
    if (!change(c.text)) return true;
    return Store(c, full, lowered);
  });
}

bool ReplaceIniFile(const char* path, IniText text) {
  return WithCached(path, [&](Cached& c, const std::string& full, const std::string& lowered) {
    FileLock lock(lowered);
    if (!lock.held()) return false;
    c.text = std::move(text);
    return Store(c, full, lowered);
  });
}

void ForgetIniFile(const char* path) {
  if (path && *path) TheCache().Forget(Lower(FullPath(path)));
}
