/*
 * Reads and writes settings through three entries bound from the store library, passing file,
 * section and key straight through; a missing entry gives 0 or an empty value. The instance made
 * last is reachable through Instance until it is destroyed. GetString hands out one buffer that
 * grows to fit. InCurrentDirectory builds paths beside the current directory.
 */
#include "IniManager.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

static CIniManager* g_instance = nullptr;

CIniManager::CIniManager(const char* path, int load)
    : CDllWrapper(path, nullptr), m_buffer(256, '\0') {
  g_instance = this;
  if (load) Load();
}

CIniManager::~CIniManager() {
  // Clears the process's instance only when it is still this one, so a newer instance stays
  // registered.
  if (g_instance == this) g_instance = nullptr;
}

void CIniManager::ResolveExports() {
  Bind(m_getString, "TezGetString");
  Bind(m_writeString, "TezWriteString");
  Bind(m_reloadFile, "TezReloadFile");
}

CIniManager* CIniManager::Instance() { return g_instance; }

const char* CIniManager::GetString(const char* file, const char* section, const char* key) {
  // The store cuts a value to the buffer: one that fills it is read again
  // with a larger buffer, so values come whole.
  for (;;) {
    const int size = static_cast<int>(m_buffer.size());
    m_buffer[0] = '\0';
    int n = m_getString ? m_getString(section, key, nullptr, m_buffer.data(), size, file) : 0;
    if (n <= 0) m_buffer[0] = '\0';
    m_buffer[size - 1] = '\0';
    // A count of size - 1 or more is taken as cut. At 256 bytes, a 300-character value fills the
    // buffer, so it grows to 1024; the next read returns 300 and stops. Growth ends at 1 << 24
    // (256 × 4^8), whose value is returned even if cut.
    if (n < size - 1 || size >= (1 << 24)) return m_buffer.data();
    m_buffer.resize(m_buffer.size() * 4);
  }
}

int CIniManager::GetInt(const char* file, const char* section, const char* key) {
  return static_cast<int>(atol(GetString(file, section, key)));
}

std::vector<std::string> CIniManager::GetKeys(const char* file, const char* section) {
  std::vector<std::string> keys;
  if (!m_getString || !section) return keys;
  std::vector<char> names(8192, '\0');
  // A null key asks for the key names, NUL-separated; one byte is held back so the list always
  // ends in a NUL.
  int length = m_getString(section, nullptr, nullptr, names.data(),
                           static_cast<int>(names.size()) - 1, file);
  if (length < 0) length = 0;
  if (length > static_cast<int>(names.size()) - 1) length = static_cast<int>(names.size()) - 1;
  // The first empty name ends the list.
  for (int at = 0; at < length && names[at];) {
    keys.emplace_back(names.data() + at);
    at += static_cast<int>(keys.back().size()) + 1;
  }
  return keys;
}

int CIniManager::WriteString(const char* file, const char* section, const char* key,
                             const char* value) {
  return m_writeString ? m_writeString(section, key, value, file) : 0;
}

int CIniManager::WriteInt(const char* file, const char* section, const char* key, int value) {
  // 16 bytes hold the longest int, "-2147483648", with its NUL.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return WriteString(file, section, key, text);
}

int CIniManager::ReloadFile(const char* file) { return m_reloadFile ? m_reloadFile(file) : 0; }

std::string InCurrentDirectory(const char* name) {
  std::string folder(MAX_PATH, '\0');
  DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), &folder[0]);
  // Too small a buffer makes the call return the size needed, NUL included, so the second read
  // uses that size. A failure (0), or a second shortfall, leaves the result as just "\" and the
  // name.
  if (length >= folder.size()) {
    folder.assign(length, '\0');
    length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), &folder[0]);
  }
  folder.resize(length < folder.size() ? length : 0);
  return folder + "\\" + (name ? name : "");
}
