/*
 * Keeps one item's attributes in members and mirrors them to the item's numbered section of the
 * item file through the shared CIniManager instance: Load reads every key, Save writes them back,
 * and each setter stores its value and writes its own keys at once when auto-save or its write
 * flag asks for it. Init must run before any of these, since it sets the file and the section they
 * address. Report formats text and posts it to the report window. WriteLog turns the same members
 * and the extra values into one comma-separated line with its fields escaped.
 */
#include "DataItem.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IniManager.h"
#include "TextReport.h"

namespace {

// A text field of the item log line: control characters (a line end among
// them) dropped, the separators (the comma, and those of the extra values
// given in also) escaped as "%XX".
std::string LogField(const std::string& text, const char* also = "") {
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Dropping control characters first keeps a "\r\n" in a field from ending the log line early,
    // and it keeps '\0' away from strchr, which would match the terminator of also.
    if (u < 0x20 || u == 0x7f) continue;
    if (c == ',' || strchr(also, c)) {
      char escaped[4];
      // For example ',' (0x2C) becomes "%2C"; four chars hold '%', two hex digits and the
      // terminator.
      snprintf(escaped, sizeof escaped, "%%%02X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// -1 marks ids, times, lengths and seconds left as not known yet; auto-save starts on.
CDataItem::CDataItem()
    : m_reportWindow(nullptr),
      m_autoSave(1),
      m_playSelected(0),
      m_operatorMap(nullptr),
      m_playerMap(nullptr),
      m_player(nullptr),
      m_operatorConnection(0),
      m_playerConnection(0),
      m_recordToFile(0),
      m_requestId(-1),
      m_creationTime(-1),
      m_startDownload(-1),
      m_finishDownload(-1),
      m_lengthBytes(-1),
      m_disabledFormats(nullptr),
      m_startPlay(-1),
      m_finishPlay(-1),
      m_lengthSeconds(-1),
      m_hasNewTempFile(0),
      m_selectedItem(0),
      m_itemNumber(0),
      m_channelNumber(0),
      m_itemStatus(0),
      m_recStatus(0),
      m_fileCreatedByBrindale(0),
      m_numberPlayableTempFiles(0),
      m_fileCursor(0),
      m_secondsLeft(-1) {}

CDataItem::~CDataItem() { DeleteNewTempFile(); }

// Null texts become empty strings. The window, maps and format list are kept as the given pointers
// and used later by the chain search, so they must outlive the item.
void CDataItem::Init(long itemNumber, long channelNumber, const char* channel,
                     const char* itemFile, const char* paramFile, const char* tempFolder,
                     int playSelected, HWND reportWindow, CItemOperatorMap* operators,
                     CItemPlayerMap* players, const char* defaultExtension, int autoSave,
                     const CStringList* disabledFormats) {
  SetNumber(itemNumber);
  m_channelNumber = channelNumber;
  m_channel = channel ? channel : "";
  m_itemFile = itemFile ? itemFile : "";
  m_paramFile = paramFile ? paramFile : "";
  m_tempFolder = tempFolder ? tempFolder : "";
  m_playSelected = playSelected;
  m_reportWindow = reportWindow;
  m_operatorMap = operators;
  m_playerMap = players;
  m_defaultExtension = defaultExtension ? defaultExtension : "";
  m_autoSave = autoSave;
  m_disabledFormats = disabledFormats;
}

void CDataItem::SetNumber(long itemNumber) {
  m_itemNumber = itemNumber;
  char text[24];
  // The section name is the decimal item number, e.g. 42 gives "42"; 24 chars hold any 64-bit
  // long.
  snprintf(text, sizeof text, "%ld", itemNumber);
  m_section = text;
}

void CDataItem::Report(const char* format, ...) {
  // With no report window, nothing is formatted and the last report stays as it was.
  if (!m_reportWindow) return;
  va_list args;
  va_start(args, format);
  // The first pass only measures the text; args is consumed by it, so it is started again for the
  // second pass.
  int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  va_start(args, format);
  vsnprintf(&text[0], text.size(), format, args);
  va_end(args);
  // Drops the terminator that the buffer needed for vsnprintf.
  text.resize(static_cast<size_t>(length));
  m_lastReport = text;
  PostTextReport(m_reportWindow, text.c_str());
}

int CDataItem::WriteKey(const char* key, const char* value, bool trace) {
  if (trace) Report("\t\t Item : %s=%s", key, value ? value : "");
  CIniManager* ini = CIniManager::Instance();
  // With no manager or no section, nothing is written and 0 is returned, after any trace was
  // already reported.
  if (!ini || m_section.empty()) return 0;
  return ini->WriteString(m_itemFile.c_str(), m_section.c_str(), key, value);
}

int CDataItem::WriteKey(const char* key, int32_t value, bool trace) {
  if (trace) Report("\t\t Item : %s=%d", key, static_cast<int>(value));
  // Sixteen chars hold "-2147483648" and its terminator. The trace is reported here, so the text
  // overload is called without it to avoid a second report.
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return WriteKey(key, text, false);
}

std::string CDataItem::TempFileKey(size_t number) {
  char key[32];
  // Numbering starts at 1, as Load reads it: 3 gives "tempFile3".
  snprintf(key, sizeof key, "tempFile%u", static_cast<unsigned>(number));
  return key;
}

std::string CDataItem::ReadText(const char* key) {
  CIniManager* ini = CIniManager::Instance();
  return ini ? ini->GetString(m_itemFile.c_str(), m_section.c_str(), key) : "";
}

int32_t CDataItem::ReadInt(const char* key) {
  // A missing or non-numeric key reads as 0.
  return static_cast<int32_t>(atol(ReadText(key).c_str()));
}

// A count read from a file: negative counts as none, and a count no item
// can have is cut.
static size_t ReadCount(int32_t value) {
  const int32_t kMaxTempFiles = 4096;
  // For example -3 gives 0, 10000 gives 4096 and 7 stays 7.
  return value < 0 ? 0 : static_cast<size_t>(value < kMaxTempFiles ? value : kMaxTempFiles);
}

int CDataItem::Load() {
  if (m_section.empty() || m_itemFile.empty()) return 0;
  if (GetFileAttributesA(m_itemFile.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  m_requestId = ReadInt("requestId");
  m_creationTime = ReadInt("creationTime");
  m_link = ReadText("link");
  m_startDownload = ReadInt("startDownload");
  m_finishDownload = ReadInt("finishDownload");
  m_lengthBytes = ReadInt("lengthBytes");
  m_localFileName = ReadText("localFileName");
  m_startPlay = ReadInt("startPlay");
  m_finishPlay = ReadInt("finishPlay");
  m_lengthSeconds = ReadInt("lengthSeconds");
  m_itemStatus = ReadInt("itemStatus");
  // Any status below 2, including the 0 of a missing key, becomes 1; the same holds for recStatus.
  if (m_itemStatus < 2) m_itemStatus = 1;
  m_recStatus = ReadInt("recStatus");
  if (m_recStatus < 2) m_recStatus = 1;
  m_type = ReadText("type");
  if (m_type.empty()) m_type = "basic";
  m_fileCreatedByBrindale = ReadInt("fileCreatedByBrindale");
  // The count bounds the tempFileN keys read below, so a damaged value cannot make the loop run
  // without end.
  size_t count = ReadCount(ReadInt("numberTempFiles"));
  m_numberPlayableTempFiles = ReadInt("numberPlayableTempFiles");
  for (size_t number = 1; number <= count; ++number) {
    char key[32];
    snprintf(key, sizeof key, "tempFile%u", static_cast<unsigned>(number));
    m_tempFiles.push_back(ReadText(key));
  }
  m_previewFileName = ReadText("previewFileName");
  m_previewFileType = ReadText("previewFileType");
  m_errorHint = ReadText("errorHint");
  m_description = ReadText("description");
  m_selectedItem = ReadInt("selectedItem");
  // Only extension is lowercased; currentExtension is kept as it was read.
  m_extension = ToLower(ReadText("extension"));
  m_currentExtension = ReadText("currentExtension");
  return 1;
}

int CDataItem::Save() {
  // Once a main key fails, the later main keys are skipped, while the other keys are still written
  // and their results ignored. For example, if "link" fails, "localFileName" and "itemStatus" are
  // not written, but "startDownload" is.
  bool written = true;  // the main keys, up to the first failed write
  auto mainKey = [&](const char* key, const std::string& value) {
    if (written) written = WriteKey(key, value.c_str(), false) != 0;
  };
  auto mainNumber = [&](const char* key, int32_t value) {
    if (written) written = WriteKey(key, value, false) != 0;
  };
  mainNumber("requestId", m_requestId);
  mainNumber("creationTime", m_creationTime);
  mainKey("link", m_link);
  WriteKey("startDownload", m_startDownload, false);
  WriteKey("finishDownload", m_finishDownload, false);
  WriteKey("lengthBytes", m_lengthBytes, false);
  mainKey("localFileName", m_localFileName);
  WriteKey("startPlay", m_startPlay, false);
  WriteKey("finishPlay", m_finishPlay, false);
  WriteKey("lengthSeconds", m_lengthSeconds, false);
  mainNumber("itemStatus", m_itemStatus);
  mainNumber("recStatus", m_recStatus);
  mainKey("type", m_type);
  mainNumber("fileCreatedByBrindale", m_fileCreatedByBrindale);
  // The count written is the list's size, so it matches the tempFile1..N keys written below.
  WriteKey("numberTempFiles", static_cast<int32_t>(m_tempFiles.size()), false);
  WriteKey("numberPlayableTempFiles", m_numberPlayableTempFiles, false);
  for (size_t i = 0; i < m_tempFiles.size(); ++i)
    WriteKey(TempFileKey(i + 1).c_str(), m_tempFiles[i].c_str(), false);
  WriteKey("previewFileName", m_previewFileName.c_str(), false);
  WriteKey("previewFileType", m_previewFileType.c_str(), false);
  WriteKey("errorHint", m_errorHint.c_str(), false);
  WriteKey("description", m_description.c_str(), false);
  return written ? 1 : 0;
}

std::string CDataItem::GetDescription() { return m_description; }

void CDataItem::SetRecStatus(int32_t status) {
  m_recStatus = status;
  // Written with a trace, so each status change shows in the report window.
  if (m_autoSave) WriteKey("recStatus", status);
}

int CDataItem::SetLocalFileName(const char* name, int write) {
  m_localFileName = name ? name : "";
  // Returns 0 when nothing was written; otherwise the result is that of the second write alone.
  if (!ShouldWrite(write)) return 0;
  WriteKey("localFileName", m_localFileName.c_str());
  return WriteKey("fileCreatedByBrindale", m_fileCreatedByBrindale);
}

int CDataItem::SetCurrentExtension(const char* extension) {
  m_currentExtension = extension ? extension : "";
  // Written whatever auto-save says, and with the caller's pointer, which may be null.
  return WriteKey("currentExtension", extension);
}

void CDataItem::SetDownloadTimes(int32_t start, int32_t finish, int32_t bytes) {
  m_startDownload = start;
  m_finishDownload = finish;
  m_lengthBytes = bytes;
  if (!m_autoSave) return;
  WriteKey("startDownload", start);
  WriteKey("finishDownload", finish);
  WriteKey("lengthBytes", bytes);
}

void CDataItem::SetPlayTimes(int32_t start, int32_t finish, int32_t seconds) {
  m_startPlay = start;
  m_finishPlay = finish;
  m_lengthSeconds = seconds;
  if (!m_autoSave) return;
  WriteKey("startPlay", start);
  WriteKey("finishPlay", finish);
  WriteKey("lengthSeconds", seconds);
}

// An empty text is written as no value.
static const char* ValueOrNone(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

void CDataItem::SetPreview(const char* file, const char* type, int write) {
  // Both parts or neither: a file with an empty type clears both.
  const bool both = file && *file && type && *type;
  m_previewFileName = both ? file : "";
  m_previewFileType = both ? type : "";
  if (!ShouldWrite(write)) return;
  WriteKey("previewFileName", ValueOrNone(m_previewFileName));
  WriteKey("previewFileType", ValueOrNone(m_previewFileType));
}

void CDataItem::SetErrorHint(const char* text, int write) {
  m_errorHint = text ? text : "";
  if (ShouldWrite(write)) WriteKey("errorHint", ValueOrNone(m_errorHint));
}

void CDataItem::SetDescription(const char* text, int write) {
  m_description = text ? text : "";
  if (ShouldWrite(write)) WriteKey("description", ValueOrNone(m_description));
}

void CDataItem::SetRecordFile(int recordToFile, const char* waveFile) {
  m_recordToFile = recordToFile;
  m_recordWaveFile = waveFile ? waveFile : "";
}

int CDataItem::GetExtension(std::string& extension) const {
  extension = !m_currentExtension.empty() ? m_currentExtension : m_extension;
  return extension.empty() ? 0 : 1;
}

int CDataItem::GetPreview(std::string& file, std::string& type, int reload) {
  // A reload replaces the members even when the keys are missing and read as empty.
  if (reload) {
    m_previewFileName = ReadText("previewFileName");
    m_previewFileType = ReadText("previewFileType");
  }
  const bool both = !m_previewFileName.empty() && !m_previewFileType.empty();
  file = both ? m_previewFileName : "";
  type = both ? m_previewFileType : "";
  return both ? 1 : 0;
}

void CDataItem::GetErrorHint(std::string& text, int reload) {
  if (reload) m_errorHint = ReadText("errorHint");
  text = m_errorHint;
}

void CDataItem::GetDisplayName(std::string& name) const {
  // The first non-empty one of description, link and local file name wins; otherwise the channel
  // and number are used, e.g. channel "News" with item 3 gives "News 3".
  if (!m_description.empty()) {
    name = m_description;
  } else if (!m_link.empty()) {
    name = m_link;
  } else if (!m_localFileName.empty()) {
    name = m_localFileName;
  } else {
    char text[64];
    if (!m_channel.empty()) {
      name = m_channel;
      snprintf(text, sizeof text, " %ld", m_itemNumber);
    } else {
      snprintf(text, sizeof text, "Brindale item %ld", m_itemNumber);
    }
    name += text;
  }
  size_t separator = name.find_last_of("\\/");
  // Keeps what follows the last '/' or '\\', e.g. "C:\\m\\a.mp3" gives "a.mp3". A separator at
  // index 0 is kept, so "/x" stays "/x", and a name ending in a separator comes out empty.
  if (separator != std::string::npos && separator > 0) name.erase(0, separator + 1);
}

int CDataItem::GetValue(const char* name, std::string& value) {
  // A null name is looked up as the empty name.
  std::string* known = m_values.Find(name ? name : "");
  value = known ? *known : "";
  return known ? 1 : 0;
}

void CDataItem::SetValue(const char* name, const char* value, int replace) {
  std::string key = name ? name : "";
  std::string text = value ? value : "";
  std::string* known = m_values.Find(key);
  // Without replace, an existing value grows: "a" and then "b" give "a&b".
  if (known && !replace)
    *known += "&" + text;
  else
    m_values.Set(key, text);
}

void CDataItem::RemoveValue(const char* name) { m_values.Remove(name ? name : ""); }

void CDataItem::WriteLog(FILE* file, const char* firstText, const char* secondText) {
  if (!file) return;
  std::string values;
  m_values.Walk([&values](const std::string& name, const std::string& value) {
    // Pairs come out as name?value joined by '#', so both characters are escaped in names and
    // values.
    if (!values.empty()) values += "#";
    values += LogField(name, "#?") + "?" + LogField(value, "#?");
    return false;
  });
  const std::string first = LogField(firstText ? firstText : "");
  const std::string link = LogField(m_link);
  const std::string localFile = LogField(m_localFileName);
  const std::string second = LogField(secondText ? secondText : "");
  const std::string hint = LogField(m_errorHint);
  // Fifteen fields; the 0/1 flag before the hint text tells whether a hint is set.
  const char* format = "%s,%d,%d,%s,%d,%d,%d,%s,%d,%d,%d,%s,%d,%s,%s\r\n";
  auto print = [&](char* out, size_t size) {
    return snprintf(out, size, format, first.c_str(), m_requestId, m_creationTime, link.c_str(),
                    m_startDownload, m_finishDownload, m_lengthBytes, localFile.c_str(),
                    m_startPlay, m_finishPlay, m_lengthSeconds, second.c_str(),
                    m_errorHint.empty() ? 0 : 1, hint.c_str(), values.c_str());
  };
  // Measured first, then printed into a buffer of that size plus the terminator.
  int length = print(nullptr, 0);
  if (length < 0) return;
  std::string line(static_cast<size_t>(length) + 1, '\0');
  print(&line[0], line.size());
  line.resize(static_cast<size_t>(length));
  // errno is cleared so that a failure which leaves it unset is reported as EIO and not as an
  // older error.
  errno = 0;
  // Seeking to the end first puts the line after all present content, even if the file position
  // was moved.
  if (fseek(file, 0, SEEK_END) != 0 || fwrite(line.data(), 1, line.size(), file) != line.size() ||
      fflush(file) != 0) {
    Report("Log error : %.255s", strerror(errno ? errno : EIO));
    // Clears the stream's error flag, so the next log line can be tried again.
    clearerr(file);
  }
}
