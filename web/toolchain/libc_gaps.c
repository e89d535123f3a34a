/* What the browser build's C library (emscripten 3.1.6's musl) leaves out and the code
 * reaches: the CPU affinity calls. The page has one thread on one CPU as far as the game
 * is concerned, so the affinity call fails (ENOSYS) and callers fall back on their default. */
#define _GNU_SOURCE
#include <errno.h>
#include <sched.h>

int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set)
{
    (void)pid;
    (void)size;
    (void)set;
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(size_t size, const cpu_set_t* set)
{
    (void)size;
    (void)set;
    return 1;
}
