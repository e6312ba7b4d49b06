// Included first by every file of the posix check. libstdc++ on glibc is
// built for glibc's GNU declarations, and its C++20 headers (<memory>'s
// atomic waits, the timed locks of <mutex>, <shared_mutex> and
// <condition_variable>) call these few of them; the check declares them
// here, as glibc does, and no other.
#pragma once

#include <pthread.h>
#include <time.h>

extern "C" {
long syscall(long number, ...) noexcept;
int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                           clockid_t clock, const struct timespec* until);
int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                            const struct timespec* until) noexcept;
int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock,
                               const struct timespec* until) noexcept;
int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock,
                               const struct timespec* until) noexcept;
}
