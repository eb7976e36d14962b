// The user's channels as stored in TezData.inx: up to 20 numbered slots
// and the three special lists Deleted, Pending and Rejected (numbers 40,
// 41, 42), each with its item file and its optional outside libraries.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "ContentSection.h"
#include "TezApi.h"

// Entries of a channel configuration library.
typedef BOOL(TEZAPI* TInitConfiguration)(HWND parent, const char* dataFile, const char* section,
                                          void* context);
typedef BOOL(TEZAPI* TCloseConfiguration)(int mode);
typedef BOOL(TEZAPI* TSetActiveState)(int active, int kind);

class TTezMMBut;

class TChannelObj : public TObject {
 public:
  // The channel named by [Data Types] key, or, when section is given, the
  // channel of that section.
  TChannelObj(const std::string& key, const std::string& fileName, const std::string& folder,
              const std::string& knownSection = "");
  ~TChannelObj() override;
  TChannelObj(const TChannelObj&) = delete;
  TChannelObj& operator=(const TChannelObj&) = delete;

  // Writes workingDir, iniFile, active and imgNum into the channel's section.
  void Save(const std::string& fileName);
  void ReadRecordState();

  std::string section, dataFilePath, folder;
  std::string name, hint, workingDir, iniFile, butBitmap;
  int32_t active = 1;
  int32_t recordState = 1;
  std::string bitmapLibraryPath, configLibraryPath;
  HMODULE bitmapLibrary = nullptr;
  HMODULE configLibrary = nullptr;
  TInitConfiguration initConfiguration = nullptr;
  TCloseConfiguration closeConfiguration = nullptr;
  TSetActiveState setActiveState = nullptr;
  std::unique_ptr<TObject> picture;
  std::unique_ptr<TContentSection> contents;
  uint8_t doNotSave = 0;

 private:
  void LoadConfigLibrary();
};

class TChannelList : public TObject {
 public:
  static constexpr int MaxChannels = 20;
  static constexpr int DeletedList = 40, PendingList = 41, RejectedList = 42;

  TChannelList(const std::string& folder, const std::string& fileName);
  ~TChannelList() override;
  TChannelList(const TChannelList&) = delete;
  TChannelList& operator=(const TChannelList&) = delete;

  int Count() const { return numberTypes_; }
  int ActiveCount() const;
  static std::string TypeKey(int n);
  std::string GetSection(int n) const;
  std::string GetName(int n) const;
  int GetActive(int n) const;
  TObject* GetPicture(int n) const;
  TContentSection* GetContents(int n) const;
  int IndexOfName(const std::string& text) const;
  int IndexOfSection(const std::string& text) const;
  void Exchange(int a, int b);
  void SetActive(int n, int value);
  int64_t StoredSize(int n) const;
  // The stored bytes of the three special lists and every channel.
  int64_t TotalStoredSize() const;
  // The channel's five button pictures, butBitmap + "1_BMP" ... "3_BMP",
  // from its bitmap library when it has one loaded.
  void LoadButtonBitmaps(int n, TTezMMBut* button);
  // Empties list n whole or not at all: the files its items name are
  // deleted once the emptied list is written. False when the write is
  // refused or the file cannot be read: the list keeps its items and the
  // items their files, and why says why.
  bool EmptyContents(int n, std::string& why);
  // Channel n made again from its section (the one the slot holds). A
  // list whose changes could not be written is written first; while it
  // still cannot be, its items are kept (they are not read from the file).
  void ReloadChannel(int n);
  // The items of channel n read again from its item file, the channel
  // object and its libraries kept; a list whose changes could not be
  // written as for ReloadChannel.
  void ReloadContents(int n);
  // Writes again every list whose changes could not be written (the
  // channels only while doNotSave is 0); false with the first refusal's
  // text in why when one still refuses.
  bool SaveUnsaved(std::string& why);
  // Lists whose changes are still not written, taken out of this list
  // before it is freed, and put in place of their fresh copies in the
  // list made after it.
  struct TKept {
    int n;  // the channel number, or DeletedList, PendingList, RejectedList
    std::string section;
    std::unique_ptr<TContentSection> contents;
  };
  std::vector<TKept> TakeUnsaved();
  void PutBack(std::vector<TKept>& kept);
  // The data file and every item file could be read.
  bool Readable() const;
  void ReloadRecordStates();
  bool ShowConfiguration(int n, HWND parent, void* context);
  bool CloseConfiguration(int n, int mode);
  // The channel object of slot n (1..20), or none.
  TChannelObj* Channel(int n) const;

  const std::string& DefaultChannel() const { return defaultChannel_; }
  const std::string& Folder() const { return folder_; }
  std::string DataFilePath() const { return folder_ + fileName_; }
  uint8_t doNotSave = 0;

 private:
  // The object of a list number (a channel or a special list), or none.
  TChannelObj* Object(int n) const;
  std::string folder_, fileName_;
  TIniFile file_;
  bool read_ = false;  // [Data Types] was read
  int numberTypes_ = 0;
  std::string defaultChannel_;
  std::unique_ptr<TChannelObj> slots_[MaxChannels];
  std::unique_ptr<TChannelObj> deleted_, pending_, rejected_;
};
