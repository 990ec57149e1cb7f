/*
 * Forks an Xvfb child that writes its display number into a pipe. The parent reads that number and
 * keeps ":" plus it as the display name. On destruction it ends the child with SIGTERM and reaps
 * it.
 */
#include "VirtualDisplay.h"

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Xvfb picks the number itself and reports it through a pipe, so parallel
// test programs never race for one.
VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_t const child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The child gets SIGTERM when the test program dies, so a crashed test leaves no server
        // running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        std::string const fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // This is reached only when execlp fails; _exit skips the stdio buffers and exit handlers
        // copied from the parent.
        _exit(127);
    }
    pid = child;
    // The parent closes its write end, so read sees end of file if the child exits without
    // writing.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // The number is empty when the pipe closed before any digit arrived.
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    display = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace testing_support
