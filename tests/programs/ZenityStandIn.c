// Stands in for zenity, the program SDL shows its message box through where its own X11 box cannot
// be shown, in the tests of the "Error" box: put first on the program's PATH, it makes the tests'
// verdict the same whether zenity is installed or not. It tells the test that it was started by
// writing its pid to the FIFO named by TESSALINES_TEST_ZENITY_FIFO, then waits as a box waits for
// its reader: SIGUSR1 is its button pressed (zenity prints the button and exits with 0), SIGUSR2
// its window closed (zenity exits with 1). It has no window and no timer of its own: only the box's
// end ends it, or the kernel's parent-death signal, which is what the tests look at.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static volatile sig_atomic_t answer = -1;

static void pressed(int number) { answer = number == SIGUSR1 ? 0 : 1; }

int main(void) {
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGUSR2);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = pressed;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, NULL);
    sigaction(SIGUSR2, &action, NULL);
    // Handlers first, then the word that it runs: a test may answer as soon as it reads it.
    const char* fifo = getenv("TESSALINES_TEST_ZENITY_FIFO");
    if (fifo) {
        int fd = open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            char line[24];
            int length = snprintf(line, sizeof line, "%ld\n", (long)getpid());
            if (write(fd, line, (size_t)length) != length) return 120;
            close(fd);
        }
    }
    sigdelset(&waiting, SIGUSR1);
    sigdelset(&waiting, SIGUSR2);
    while (answer < 0) sigsuspend(&waiting);
    if (answer == 0) printf("OK\n");
    return answer;
}
