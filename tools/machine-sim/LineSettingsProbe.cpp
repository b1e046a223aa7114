// Only this file sees the kernel's termios2 structure; <asm/termbits.h>
// clashes with the C library's <termios.h>.
#include "machine-sim/LineSettingsProbe.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace machinesim {

namespace {

// Classic rate codes, for a program that set the speed the old way.
uint32_t ClassicRate(tcflag_t code) {
    static const struct {
        tcflag_t code;
        uint32_t rate;
    } rates[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
                 {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
                 {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& entry : rates) {
        if (entry.code == code) {
            return entry.rate;
        }
    }
    // Zero stands for a code that is not in the table, so such a line cannot pass for one at 76800
    // baud.
    return 0;
}

} // namespace

LineSettings ReadLineSettings(int fd) {
    LineSettings settings;
    struct termios2 tio {};
    if (fd < 0 || ::ioctl(fd, TCGETS2, &tio) != 0) {
        return settings;
    }
    settings.valid = true;
    const tcflag_t code = tio.c_cflag & CBAUD;
    // BOTHER marks a rate given as a plain number, which c_ospeed then holds; 76800 is not in the
    // classic table and comes this way.
    settings.baudRate = code == BOTHER ? tio.c_ospeed : ClassicRate(code);
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB)) {
        settings.parity = 'N';
    } else if (tio.c_cflag & CMSPAR) {
        // CMSPAR makes the parity bit a fixed one, so PARODD chooses between mark and space here,
        // not between odd and even.
        settings.parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
    } else {
        settings.parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
    }
    settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    // One translation left on in the local, output or input flags is enough to make the line not
    // raw. XON/XOFF is reported apart and does not count here.
    settings.raw = !(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(tio.c_oflag & OPOST) &&
                   !(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP));
    settings.softwareFlowControl = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return settings;
}

} // namespace machinesim
