// The store's entries bound by name from the real DLL, as its callers do.
#pragma once

#include "TezIniManager.h"

// Members are initialized in declaration order, so module is loaded before any Entry call uses it.
struct StoreBinding {
  HMODULE module = LoadLibraryA("TezIniManager.dll");
  template <typename T>
  T Entry(const char* name) {
    // GetProcAddress gives null for a null module or an unknown name, so an entry that is missing
    // leaves its member null.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  TezGetString_t GetString = Entry<TezGetString_t>("TezGetString");
  TezWriteString_t WriteString = Entry<TezWriteString_t>("TezWriteString");
  TezReloadFile_t ReloadFile = Entry<TezReloadFile_t>("TezReloadFile");
  TezGetSection_t GetSection = Entry<TezGetSection_t>("TezGetSection");
  TezWriteFile_t WriteFile = Entry<TezWriteFile_t>("TezWriteFile");
  TezCreateNewMail_t CreateNewMail = Entry<TezCreateNewMail_t>("TezCreateNewMail");
  TezSendMail_t SendMail = Entry<TezSendMail_t>("TezSendMail");
  TezGetMail_t GetMail = Entry<TezGetMail_t>("TezGetMail");
  TezGetMailCount_t GetMailCount = Entry<TezGetMailCount_t>("TezGetMailCount");
  TezCloseMail_t CloseMail = Entry<TezCloseMail_t>("TezCloseMail");
};
