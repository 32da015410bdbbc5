// How a host hands what happens on the machine to the rooms above it: the
// hosts call these; the window system answers the first group
// (platform/window/host_messages.cpp, drop_files.cpp), turning each host
// event into the messages the library expects, addressed to the shown
// top-level window (or the focus window for keys), and the input method
// answers the texts (platform/ime/text_bridge.cpp). Keys, pad notices and
// the input method's texts are also kept here for the input half
// (host_input.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_input.h"

namespace platform::host_events {

void CloseButton();                 // WM_SYSCOMMAND SC_CLOSE, as the close box
void Focus(bool gained);            // activation of the whole program
void Key(const HostKeyEvent& key);  // kept; WM_(SYS)KEYDOWN / WM_(SYS)KEYUP
void Text(const char* sjis);        // WM_CHAR per byte (typed text the keys did not give)
void TextBatchEnd();                // the poll is done: see text_bridge::EndBatch
void MouseMove(int clientX, int clientY);
void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
void MouseWheel(int steps);               // +1 away from the user
void DropFiles(const std::vector<std::string>& utf8Names, int clientX, int clientY);
void DesktopChanged(int width, int height, int bitsPerPixel);

// Kept for the input half (Key keeps its event here too; so do the input
// method's edits and commits, which also become IME messages or typed
// text, a poll's events making one batch).
void KeepKeyEvent(const HostKeyEvent& key);
void KeepTextEvent(HostTextEvent event);
void PadNotice(int32_t instanceId, bool added);
void PadChanged(int32_t instanceId);  // a held pad's axes or buttons moved
void ReleaseHostKeys();               // focus left: every key up
void TextEdit(const std::string& utf8, int start, int length);
void TextCommit(const std::string& utf8);

}  // namespace platform::host_events
