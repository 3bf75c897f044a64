#include "romlib/rom_temp_names.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The list a signal handler reads: fixed storage, a slot's name written before it is marked
// used and read only while marked. It is the process's own by nature (a handler has no other
// way to find it), and so the one piece of process-wide state in this library.
struct Slot {
    std::atomic<bool> used{false};
    char path[4096] = {};
};

struct SignalList {
    Slot slots[8];
    // Set while a listed name is being given to a file or taken from it: a signal that comes
    // then (on any thread) waits in `deferred` until the step is done, so that no file gets
    // a name after the handler has looked for it.
    std::atomic<bool> stepping{false};
    std::atomic<int> deferred{0};
    std::mutex change;  // between threads that list and unlist; the handler takes no lock
    bool installed = false;
};

SignalList& List() {
    static SignalList list;
    return list;
}

// Removes the listed files and folders, then ends the program by `signal` as its default
// action would. Only async-signal-safe calls.
void RemoveListedAndDie(SignalList& list, int signal) {
    // Files first, then folders (which are empty only once their files are gone).
    for (Slot& slot : list.slots)
        if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
    for (Slot& slot : list.slots)
        if (slot.used.load(std::memory_order_acquire)) ::rmdir(slot.path);
    // Then as the signal would have ended the program without the handler.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

extern "C" void RemoveListedAndRaise(int signal) {
    SignalList& list = List();
    if (list.stepping.load(std::memory_order_acquire)) {
        list.deferred.store(signal, std::memory_order_release);
        return;
    }
    RemoveListedAndDie(list, signal);
}

void Install(SignalList& list) {
    if (list.installed) return;
    list.installed = true;
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;  // ignored, or handled by the program itself
        struct sigaction action {};
        action.sa_handler = RemoveListedAndRaise;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

bool RomRemoveOnSignal(const std::string& path) {
    SignalList& list = List();
    if (path.size() >= sizeof list.slots[0].path) return false;
    std::lock_guard<std::mutex> lock(list.change);
    Install(list);
    for (const Slot& slot : list.slots)
        if (slot.used.load(std::memory_order_relaxed) && path == slot.path) return true;
    for (Slot& slot : list.slots) {
        if (slot.used.load(std::memory_order_relaxed)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void RomWithoutInterruption(const std::function<void()>& step) {
    SignalList& list = List();
    list.stepping.store(true, std::memory_order_release);
    step();
    list.stepping.store(false, std::memory_order_release);
    if (const int signal = list.deferred.exchange(0)) RemoveListedAndDie(list, signal);
}

void RomKeepOnSignal(const std::string& path) {
    SignalList& list = List();
    std::lock_guard<std::mutex> lock(list.change);
    for (Slot& slot : list.slots)
        if (slot.used.load(std::memory_order_relaxed) && path == slot.path)
            slot.used.store(false, std::memory_order_release);
}
