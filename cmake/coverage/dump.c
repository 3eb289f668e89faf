/* Linked into the programs and the tests of a coverage build, and only
   there: cmake/coverage/coverage.cmake links each of them with
   -Wl,--wrap=_exit,--wrap=execve,--wrap=raise, which sends those calls
   here. gcov writes a process's counts when it returns from main or calls
   exit; the programs mostly end by _exit or by an exec, and the front end
   can end by raising a signal it caught, and those counts would be lost.
   Each wrapper writes them first. When the call comes back (an exec that
   failed, a signal caught or ignored), the counts just written are cleared
   and the process counts on from zero: its next dump adds only what came
   after, and nothing is counted twice. (gcc already routes execve through
   its own __gcov_execve, which writes the counts but leaves them marked as
   written after a failed exec: every later dump of the process would then
   be skipped.) */
#include <errno.h>

void __gcov_dump(void);
void __gcov_reset(void);

_Noreturn void __real__exit(int status);
int __real_execve(char const* file, char* const argv[], char* const envp[]);
int __real_raise(int sig);

_Noreturn void __wrap__exit(int status) {
  __gcov_dump();
  __real__exit(status);
}

int __wrap_execve(char const* file, char* const argv[], char* const envp[]) {
  __gcov_dump();
  int const r = __real_execve(file, argv, envp);
  int const e = errno;
  __gcov_reset();
  errno = e;
  return r;
}

int __wrap_raise(int sig) {
  __gcov_dump();
  int const r = __real_raise(sig);
  int const e = errno;
  __gcov_reset();
  errno = e;
  return r;
}
