// One run at a time per start directory: a mail program's event and a timer
// can start the program twice over the same BBS.
#pragma once

namespace qv {

/// Takes the current directory for this process, trying again for up to
/// `waitSeconds` while another running process holds it; `beforeWaiting` is
/// called once, when the wait begins. False when the other still holds it.
/// The hold ends when this process and the programs it hands off to have
/// ended, however they end, so a run killed by a crash or a power cut never
/// blocks the next one. Where the host cannot lock, every run may go on.
bool holdCurrentDirectoryWaiting(int waitSeconds, void (*beforeWaiting)());

}  // namespace qv
