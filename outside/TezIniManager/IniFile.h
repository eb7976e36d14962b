// Ini files on disk, shared between processes: every change holds a named
// mutex of the file, and a write replaces the file by a complete new one, so
// that neither a second writer nor a writer that dies halfway corrupts it.
// Each process keeps the parsed text of the files it uses. A read parses a
// file again only when its stamp has moved: its size and times, and a
// generation count per file, shared by all processes, that every write
// moves. A change reads the file again under the lock whatever its stamp,
// and parses it again when its bytes are not those of the copy. A file
// larger than the store reads (16 MiB) is never written, and a new file that
// a writer which ended halfway left beside the file is removed by the next
// write.
#pragma once

#include <functional>
#include <string>

#include "IniText.h"

// Lets use() look at the file as it now is (a missing file reads as empty).
// False when the file cannot be read; use() is not called then.
bool ReadIniFile(const char* path, const std::function<void(const IniText&)>& use);

// Loads the file under its lock, lets change() edit it, and writes it back
// when change() returns true. False when the file could not be read or written.
bool ChangeIniFile(const char* path, const std::function<bool(IniText&)>& change);

// Puts text in place of the whole file, under its lock. False when not written.
bool ReplaceIniFile(const char* path, IniText text);

// Forgets this process's parsed copy of the file.
void ForgetIniFile(const char* path);
