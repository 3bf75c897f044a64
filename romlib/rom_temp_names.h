// Names of temporary files that an interrupting signal must not leave behind. A file written
// where the system gives no unnamed temporary file (O_TMPFILE) has a name from its creation to
// its publication; while it is listed here, SIGINT, SIGTERM, SIGHUP and SIGPIPE remove it (a
// folder listed here is removed too, once empty) before the signal ends the program as it would
// have. The handlers are put in place at the first listing, and only for signals the program
// leaves at their default action. SIGKILL cannot be caught: what it interrupts stays.
#pragma once

#include <functional>
#include <string>

// Lists `path` for removal by a signal; false when the list is full (8 names) or the name
// too long to keep.
bool RomRemoveOnSignal(const std::string& path);
// Runs `step`, which gives a listed name to a file or takes it away (creates, links, renames or
// removes it), with those signals held back until it is done: a signal that comes meanwhile,
// on any thread, is acted on (listed files removed, the program ended) right after it.
void RomWithoutInterruption(const std::function<void()>& step);
// Takes `path` off the list (it was published under another name, or removed).
void RomKeepOnSignal(const std::string& path);
