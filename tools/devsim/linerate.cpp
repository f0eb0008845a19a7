/*
 * Asks the kernel for a terminal's numeric output speed; any failure gives 0.
 */
#include "devsim/linerate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace devsim {

int SlaveLineRate(int fd) {
    termios2 t{};
    if (fd < 0 || ioctl(fd, TCGETS2, &t) != 0) return 0;
    return int(t.c_ospeed);
}

}  // namespace devsim
