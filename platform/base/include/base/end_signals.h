// The signals that ask a process to end: SIGTERM (a service stop, a
// shutdown), SIGHUP (a logout, a closed terminal) and SIGINT (Ctrl+C).
//
// A program with exit steps of its own catches them instead of dying: the
// handler only marks the request on a descriptor (a self-pipe), and the
// program's event loop, which watches that descriptor, ends through its
// normal path. Each signal is caught once; the same signal again takes the
// system's default action and ends the process at once, so a program that
// is stuck in a long wait can still be stopped.
#pragma once

namespace platform::base {

// Catches the three signals from now on and returns the descriptor that
// becomes readable once one of them arrived, and stays readable. Later
// calls return the same descriptor and catch again. -1 when the pipe cannot
// be made; the signals then keep their default action.
int catchEndSignals();

}  // namespace platform::base
