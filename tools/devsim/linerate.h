#pragma once
// The rate the program set on its end of a pseudo-terminal, so that a
// simulated instrument can ignore what it sends at a rate the instrument
// does not listen at. (Kept apart: the kernel's termios2 header clashes with
// <termios.h>.)

namespace devsim {

// The output rate of the terminal behind fd; 0 when it cannot be read.
int SlaveLineRate(int fd);

}  // namespace devsim
