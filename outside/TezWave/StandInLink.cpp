#include "StandInLink.h"

#include "OwnModule.h"

int CStandInLink::Initialize(HWND parent, const char* mailslotName, TezMailHook hook,
                             int useMappedMail, int useMailslot, const char* indexFile) {
  // Closing first releases any channel and settings from an earlier Initialize before they are
  // replaced.
  Close();
  m_params = CTezDllInitParams(parent, mailslotName && *mailslotName
                                           ? mailslotName
                                           : "\\\\.\\mailslot\\Brindale_Recorder_Mailslot",
                               hook, useMappedMail, useMailslot, indexFile ? indexFile : "");
  m_settings.reset(new CIniManager("TezIniManager.dll", 1));
  m_mail.reset(new CMailSlot());
  m_mail->SetUseMailslot(useMailslot);
  // On failure both objects are dropped and m_ready stays 0 from Close, so the link reports not
  // ready.
  if (!m_mail->Initialize(m_params.m_mailslotName.c_str(), m_category, 1, nullptr)) {
    m_mail.reset();
    m_settings.reset();
    return 0;
  }
  if (hook) m_mail->SetSendHook(hook);
  m_mail->EnableMappedMail(useMappedMail);
  if (m_category == TEZ_MAIL_ITEM_OPERATOR) m_mail->NameSender(OwnModule());
  m_ready = 1;
  return 1;
}

void CStandInLink::Close() {
  m_ready = 0;
  m_mail.reset();
  m_settings.reset();
}

void CStandInLink::SendEvent(int event) {
  if (m_mail) m_mail->SendMail(TEZ_MSG_EVENT, event);
}

void CStandInLink::SendStatus(int count, const int* values, const char* text) {
  if (m_mail) m_mail->SendMail(TEZ_MSG_STATUS, count, values, text);
}

void CStandInLink::SendError(const char* text) {
  if (m_mail) m_mail->SendMail(TEZ_MSG_ERROR, 0, text);
}

std::string CStandInLink::IndexPath(const char* fallback) const {
  // With no index file given at Initialize, the fallback name is used, and either is resolved
  // against the current directory.
  const std::string& name = m_params.m_indexFile.empty() ? std::string(fallback) : m_params.m_indexFile;
  return InCurrentDirectory(name.c_str());
}
