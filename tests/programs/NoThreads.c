// Preloaded (LD_PRELOAD) into a program by the tests of a process that cannot start threads: every
// thread it asks for is refused as the system refuses one when a process is out of threads or of
// address space for their stacks.
#include <errno.h>
#include <pthread.h>

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    (void)thread;
    (void)attributes;
    (void)start;
    (void)argument;
    return EAGAIN;
}
