#include "talvane/interrupt_cleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace talvane {

namespace {

// A handler may only call async-signal-safe functions, so the paths live in plain buffers.
constexpr std::size_t slotCount = 8;
std::array<std::array<char, PATH_MAX>, slotCount> paths{};
std::array<std::atomic<bool>, slotCount> used{};

sigset_t caughtSignals() {
    sigset_t set;
    sigemptyset(&set);
    // Every signal whose default action ends the program, real-time ones included; the faults
    // too, since another program can send them.
    for (const int s : {SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,
                        SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT,
                        SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGTRAP, SIGSYS}) {
        sigaddset(&set, s);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        sigaddset(&set, s);
    }
    return set;
}

extern "C" void onSignal(int signal, siginfo_t* info, void*) {
    // Exceeding the file-size limit comes back as a write error, which the run reports; the
    // kernel sends that SIGXFSZ in the program's own name. Only one another program sent ends it.
    if (signal == SIGXFSZ && info != nullptr && info->si_pid == ::getpid()) {
        struct sigaction again {};
        again.sa_sigaction = onSignal;
        again.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_RESTART;
        again.sa_mask = caughtSignals();
        ::sigaction(SIGXFSZ, &again, nullptr);
        return;
    }
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (used[i].load()) {
            ::unlink(paths[i].data());
        }
    }
    // SA_RESETHAND has restored the default action; the signal is blocked inside its handler,
    // so it is raised again and unblocked to end the program as the sender meant.
    ::raise(signal);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, signal);
    ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
}

} // namespace

void installInterruptCleanup() {
    const sigset_t caught = caughtSignals();
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_RESTART;
    action.sa_mask = caught; // one cleanup at a time
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&caught, s) != 1) {
            continue;
        }
        // An ignored signal stays ignored; one a sanitizer or debugger handles stays theirs.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && (before.sa_flags & SA_SIGINFO) == 0 &&
            before.sa_handler == SIG_DFL) {
            ::sigaction(s, &action, nullptr);
        }
    }
}

int registerTemporary(const std::string& path) {
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (!used[i].load() && path.size() < paths[i].size()) {
            std::memcpy(paths[i].data(), path.c_str(), path.size() + 1);
            used[i].store(true);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregisterTemporary(int slot) {
    if (slot >= 0) {
        used[static_cast<std::size_t>(slot)].store(false);
    }
}

SignalsHeld::SignalsHeld() {
    const sigset_t caught = caughtSignals();
    ::pthread_sigmask(SIG_BLOCK, &caught, &m_previous);
}

SignalsHeld::~SignalsHeld() {
    if (!m_taken) {
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
}

int SignalsHeld::take() {
    m_taken = true;
    const sigset_t caught = caughtSignals();
    const timespec now{};
    int first = 0;
    for (;;) {
        siginfo_t info{};
        const int s = ::sigtimedwait(&caught, &info, &now);
        if (s < 0) {
            if (errno == EINTR) {
                continue;
            }
            return first; // EAGAIN: none is left
        }
        // The kernel's own SIGXFSZ came with a write that failed, which is reported as such.
        if (s == SIGXFSZ && info.si_pid == ::getpid()) {
            continue;
        }
        if (first == 0) {
            first = s;
        }
    }
}

std::string signalName(int signal) {
    if (const char* abbreviation = ::sigabbrev_np(signal)) {
        return std::string("SIG") + abbreviation;
    }
    return "signal " + std::to_string(signal);
}

} // namespace talvane
