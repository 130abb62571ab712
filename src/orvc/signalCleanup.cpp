/*
 * Turns asynchronous signals into an ordinary wait on a detached thread, so the cleanup may take
 * locks, which a signal handler must not.
 */
#include "orvc/signalCleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "orvc/report.h"
#include "orvc/temporaryFiles.h"

namespace orv::orvc {

void watchSignals(bool interruptIsTheEnd) {
  // Static, since the detached thread still reads it after this function has returned.
  static sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([interruptIsTheEnd] {
    int signal = 0;
    while (::sigwait(&signals, &signal) != 0) {
    }
    removeTemporariesForGood();
    if (signal == SIGINT && interruptIsTheEnd) ::_exit(finalStatus(kAllTranslated));
    ::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }).detach();
}

}  // namespace orv::orvc
