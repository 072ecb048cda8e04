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

// How the caught signals are taken, by every thread at once: with no hold, the first ends the
// program after the cleanup; held (a count in the low bits), the first that comes is kept in
// the bits above for the end of the hold; `ending` once one is ending the program. One word, so
// that a signal never slips between a hold ending and what it came to.
constexpr unsigned holdBits = 8;
constexpr unsigned holdCount = (1U << holdBits) - 1;
constexpr unsigned ending = ~0U;
std::atomic<unsigned> handling{0};

// A fault the program made itself, which returning from the handler would only repeat.
bool isOwnFault(int signal, const siginfo_t* info) {
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                       signal == SIGILL || signal == SIGTRAP || signal == SIGSYS;
    return fault && info != nullptr && info->si_code > 0;
}

void restoreDefault(int signal) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, nullptr);
}

// Removes the temporary files still registered and ends the program by the signal, as the
// sender meant. Async-signal-safe.
[[noreturn]] void endBy(int signal) {
    for (std::size_t i = 0; i < slotCount; ++i) {
        if (used[i].load()) {
            ::unlink(paths[i].data());
        }
    }
    restoreDefault(signal);
    ::raise(signal);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
    for (;;) {
        ::pause(); // the signal has ended the program by now
    }
}

// Another thread is ending the program: nothing more may begin here.
[[noreturn]] void awaitTheEnd() {
    for (;;) {
        ::pause();
    }
}

extern "C" void onSignal(int signal, siginfo_t* info, void*) {
    // Exceeding the file-size limit comes back as a write error, which the run reports; the
    // kernel sends that SIGXFSZ in the program's own name. Only one another program sent ends it.
    if (signal == SIGXFSZ && info != nullptr && info->si_pid == ::getpid()) {
        return;
    }
    unsigned now = handling.load();
    for (;;) {
        if (now == ending) {
            awaitTheEnd();
        }
        if ((now & holdCount) == 0) {
            if (handling.compare_exchange_weak(now, ending)) {
                endBy(signal);
            }
            continue;
        }
        if (isOwnFault(signal, info)) {
            // Ended at once, without the cleanup: what is kept aside of a file being put in
            // place stays beside it for the next run to find.
            restoreDefault(signal);
            return;
        }
        const unsigned kept = (now >> holdBits) != 0 ? now : now | (unsigned(signal) << holdBits);
        if (handling.compare_exchange_weak(now, kept)) {
            return; // taken when the hold ends
        }
    }
}

} // namespace

void installInterruptCleanup() {
    const sigset_t caught = caughtSignals();
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    // Not reset on entry: a signal held by one thread must not find the default action in
    // another meanwhile.
    action.sa_flags = SA_SIGINFO | SA_RESTART;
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
    // The other threads still take signals: their handler keeps the first for the hold's end.
    unsigned now = handling.load();
    while (true) {
        if (now == ending) {
            awaitTheEnd();
        }
        if (handling.compare_exchange_weak(now, now + 1)) {
            break;
        }
    }
}

SignalsHeld::~SignalsHeld() {
    if (m_taken) {
        return;
    }
    // Those that came to this thread meanwhile reach the handler now, the hold still on.
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    unsigned now = handling.load();
    while (true) {
        const int signal = static_cast<int>(now >> holdBits);
        const unsigned next = (now & holdCount) > 1 ? now - 1 : signal != 0 ? ending : 0;
        if (handling.compare_exchange_weak(now, next)) {
            if (next == ending) {
                endBy(signal);
            }
            return;
        }
    }
}

int SignalsHeld::take() {
    m_taken = true;
    // One another thread took while held.
    unsigned now = handling.load();
    while (!handling.compare_exchange_weak(now, now & holdCount)) {
    }
    int first = static_cast<int>(now >> holdBits);
    const sigset_t caught = caughtSignals();
    const timespec none{};
    for (;;) {
        siginfo_t info{};
        const int s = ::sigtimedwait(&caught, &info, &none);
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
