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

// Holds back the caught signals while files are put in place, so that a run either puts every
// file in place or none; a signal that arrives meanwhile takes effect once this is destroyed.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_previous{};
};

} // namespace talvane
