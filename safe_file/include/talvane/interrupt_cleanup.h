#pragma once

#include <csignal>
#include <string>

namespace talvane {

// Catches every signal that would end the program and can be caught, removes the temporary files
// still registered, then ends the program by that same signal, as it would have ended anyway.
// A signal the program was started ignoring (nohup, a shell's trap) stays ignored. Exceeding the
// file-size limit comes back as a write error to report; a SIGXFSZ sent by another program ends
// the program like the others.
void installInterruptCleanup();

// Registers a temporary file for removal on a signal; returns its slot, or -1 if the path does
// not fit (then it is still removed on every ordinary exit path, just not on a signal).
int registerTemporary(const std::string& path);
void unregisterTemporary(int slot);

// Holds back the caught signals while files are put in place: once a file's commit has begun it
// is completed. Held for the whole program, whichever thread a signal comes to; holds may be
// nested. A signal that arrives meanwhile takes effect once the outermost hold is destroyed,
// unless take() has taken it first: a run that put every file in place takes it and ends as a
// success, saying which signal came, so that its status tells the files changed. A fault of the
// program's own (a crash) is not held: it ends the program at once, leaving what was kept
// aside of a file for the next run to find.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // The first signal that came while held, now taken so that it no longer ends the program,
    // with any others that came; 0 if none did. Called once every file is in place: from then
    // on the signals stay held, also after this is destroyed, so that one coming while the run
    // says so and ends cannot make its status tell otherwise.
    int take();

private:
    sigset_t m_previous{};
    bool m_taken = false;
};

// "SIGTERM" for SIGTERM; "signal 40" for one without a name.
std::string signalName(int signal);

} // namespace talvane
