/*
 * Binds the settings store's exports at run time and wraps them as settings-file and mail-queue
 * calls. IniManagerLoad fills the four file-entry pointers held in this unit's globals. Each
 * TIniFile method checks its pointer and, when it is null, falls back to its default, an empty
 * list or no action; so nothing is read before a successful load or after an unload. Mail
 * functions look their entry up again on every call through the same module handle. Buffers handed
 * to the store are sized, grown and terminated here, so values and lists come back whole.
 */
#include "IniFiles2.h"

#include <cstring>
#include <vector>

#include "TezIniManager.h"

namespace {
HMODULE g_module = nullptr;
TezGetString_t g_getString = nullptr;
TezWriteString_t g_writeString = nullptr;
TezGetSection_t g_getSection = nullptr;
TezWriteFile_t g_writeFile = nullptr;

template <typename T>
T Entry(const char* name) {
  return g_module ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(g_module, name)))
                  : nullptr;
}

// Length of the text the store placed in a buffer, kept within the buffer.
int PlacedLength(int returned, const char* buffer, int size) {
  if (returned <= 0) return 0;
  // Clamps to size - 1, then stops at the first NUL: a return of 300 with size 256 gives at most
  // 255.
  int n = returned < size ? returned : size - 1;
  const void* nul = std::memchr(buffer, 0, static_cast<size_t>(n));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - buffer) : n;
}
}  // namespace

bool IniManagerLoad() {
  // A second load keeps the module already held and binds its entries again.
  if (!g_module) g_module = LoadLibraryA("TezIniManager.dll");
  if (!g_module) return false;
  g_getString = Entry<TezGetString_t>("TezGetString");
  g_writeString = Entry<TezWriteString_t>("TezWriteString");
  g_getSection = Entry<TezGetSection_t>("TezGetSection");
  g_writeFile = Entry<TezWriteFile_t>("TezWriteFile");
  return true;
}

bool IniManagerUnload() {
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  g_getString = nullptr;
  g_writeString = nullptr;
  g_getSection = nullptr;
  g_writeFile = nullptr;
  return true;
}

int IniManagerSendMail(const std::string& name, const MailMessage& mail) {
  auto send = Entry<TezSendMail_t>("TezSendMail");
  int scratch = 0;
  // scratch only gives the store somewhere to write; it is not read.
  return send ? send(name.c_str(), &mail, &scratch) : 0;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) {
  if (!g_getString) return def;
  // The store cuts a value to the buffer: one that fills it is read again
  // with a larger one, so values come whole.
  std::vector<char> buf(256);
  for (;;) {
    const int size = static_cast<int>(buf.size());
    int n = g_getString(section.c_str(), ident.c_str(), def.c_str(), buf.data(), size,
                        FileName.c_str());
    int length = PlacedLength(n, buf.data(), size);
    // A length of size - 1 means the value may have been cut. The buffer grows 256, 1024, 4096 and
    // so on, and from 16 MiB (1 << 24) the text is returned as it stands.
    if (length < size - 1 || size >= (1 << 24))
      return std::string(buf.data(), static_cast<size_t>(length));
    buf.resize(buf.size() * 4);
  }
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  if (!g_writeString) return;
  if (g_writeString(section.c_str(), ident.c_str(), value.c_str(), FileName.c_str()) == 0)
    throw Exception(Format("Unable to write to %s", FileName.c_str()));
}

int32_t IniInteger(std::string text, int32_t def) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  return StrToIntDef(text, def);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t def) {
  return IniInteger(ReadString(section, ident, ""), def);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::ReadSection(const std::string& section, TStringList& strings) {
  strings.BeginUpdate();
  strings.Clear();
  if (g_getString) {
    // The store places only whole names that fit: while the list fills more
    // than half the buffer a name may have been left out, and it is read
    // again into one twice the size.
    const size_t kLimit = size_t(1) << 26;
    std::vector<char> buf(8192, '\0');
    int n = 0;
    for (;;) {
      // A null key and default ask for the key names, placed as NUL-separated names ending in an
      // empty one.
      n = g_getString(section.c_str(), nullptr, nullptr, buf.data(), static_cast<int>(buf.size()),
                      FileName.c_str());
      // Starting from 8192 bytes, a return of 4096 or more doubles the buffer, up to 64 MiB (1 <<
      // 26). A return of 0 or less stops at once.
      if (n <= 0 || static_cast<size_t>(n) < buf.size() / 2 || buf.size() >= kLimit) break;
      buf.assign(buf.size() * 2, '\0');
    }
    if (n != 0) {
      buf.back() = '\0';  // a list cut by the store still ends inside the buffer
      size_t pos = 0;
      while (pos < buf.size() && buf[pos] != '\0') {
        size_t len = std::strlen(&buf[pos]);
        strings.Add(std::string(&buf[pos], len));
        pos += len + 1;
      }
    }
  }
  strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& strings) {
  TStringList keys;
  ReadSection(section, keys);
  strings.BeginUpdate();
  // Each value is fetched by its own ReadString, so long values arrive whole.
  for (int i = 0; i < keys.Count(); ++i)
    strings.SetValue(keys.Strings(i), ReadString(section, keys.Strings(i), ""));
  strings.EndUpdate();
}

bool TIniFile::ReadWholeSection(const std::string& section, TStringList& strings) {
  strings.Clear();
  if (!g_getSection) return true;
  std::vector<char> buf(16384, '\0');
  int need = g_getSection(section.c_str(), buf.data(), static_cast<int>(buf.size()),
                          FileName.c_str());
  // A return above the buffer size is taken as the size the store needs, and one retry is made at
  // exactly that size.
  if (need > static_cast<int>(buf.size())) {  // asked again with room enough
    buf.assign(static_cast<size_t>(need), '\0');
    need = g_getSection(section.c_str(), buf.data(), static_cast<int>(buf.size()),
                        FileName.c_str());
  }
  // A return under 1 fails, as does a second answer still larger than the buffer; the list then
  // stays cleared.
  if (need < 1 || need > static_cast<int>(buf.size())) return false;
  buf.back() = '\0';
  strings.BeginUpdate();
  for (size_t pos = 0; pos < buf.size() && buf[pos] != '\0';) {
    size_t len = std::strlen(&buf[pos]);
    std::string line(&buf[pos], len);
    size_t eq = line.find('=');
    // Lines without '=' are skipped. The value keeps everything after the first '=', including any
    // later '='.
    if (eq != std::string::npos) strings.SetValue(line.substr(0, eq), line.substr(eq + 1));
    pos += len + 1;
  }
  strings.EndUpdate();
  return true;
}

void TIniFile::WriteWholeFile(const TStringList& lines) {
  if (!g_writeFile) return;
  std::string list;
  for (int i = 0; i < lines.Count(); ++i) {
    list += lines.Strings(i);
    // Each line ends in a NUL and one more closes the list. The string holds the embedded NULs, so
    // c_str() hands over the whole block.
    list += '\0';
  }
  list += '\0';
  if (g_writeFile(list.c_str(), FileName.c_str()) == 0)
    throw Exception(Format("Unable to write to %s", FileName.c_str()));
}

void TIniFile::EraseSection(const std::string& section) {
  if (!g_writeString) return;
  // A null key and value address the section as a whole rather than one key.
  if (g_writeString(section.c_str(), nullptr, nullptr, FileName.c_str()) == 0)
    throw Exception(Format("Unable to write to %s", FileName.c_str()));
}

TTezMailSlot::TTezMailSlot(const std::string& name) : name_(name) {
  // Names of 504 characters or more are cut to 503, leaving room for the terminating NUL.
  size_t n = name.size() < sizeof cname_ ? name.size() : sizeof cname_ - 1;
  std::memcpy(cname_, name.data(), n);
  cname_[n] = '\0';
}

bool TTezMailSlot::CreateNewMail(HWND wnd, UINT msg) {
  auto create = Entry<TezCreateNewMail_t>("TezCreateNewMail");
  return create && create(cname_, wnd, msg) == 1;
}

bool TTezMailSlot::GetMail(void* buffer, int32_t& len) {
  auto get = Entry<TezGetMail_t>("TezGetMail");
  int scratch = 0;
  bool ok = get && get(cname_, static_cast<MailMessage*>(buffer), &scratch) == 1;
  // len is set even on failure, and is 0 when the entry is missing.
  len = scratch;
  return ok;
}

int TTezMailSlot::GetMailCount() {
  auto count = Entry<TezGetMailCount_t>("TezGetMailCount");
  return count ? count(cname_) : 0;
}

void TTezMailSlot::DropWaiting() {
  MailMessage mail;
  int32_t len = 0;
  // The count is taken once and the first failed read ends the loop, so a failing queue does not
  // spin.
  for (int waiting = GetMailCount(); waiting > 0; --waiting)
    if (!GetMail(&mail, len)) break;
}

bool TTezMailSlot::CloseMail() {
  auto close = Entry<TezCloseMail_t>("TezCloseMail");
  return close && close(cname_) == 1;
}
