// Message boxes of the player. A host (a test) can turn them off, through
// SetUserMessagesEnabled or the environment variable BRINDALE_NO_MESSAGE_BOXES;
// only then are the texts kept, the last few, for the host to take.
#pragma once

#include <windows.h>

#include <string>

void ShowUserMessage(HWND owner, const char* text, const char* caption, UINT flags);
void SetUserMessagesEnabled(bool enabled);
// "caption: text" of each message kept since the last call, one a line.
std::string TakeUserMessages();
// Asks every box that `thread` shows to close, as its close button does.
void CloseUserMessages(DWORD thread);
