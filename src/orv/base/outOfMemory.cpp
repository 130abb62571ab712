/*
 * Installs a terminate handler that rethrows the current exception to learn its type, reports
 * std::bad_alloc, then falls through to the replaced handler or abort.
 */
#include "orv/base/outOfMemory.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace orv {

namespace {

void (*reportOutOfMemory)() = nullptr;
std::terminate_handler previous = nullptr;

[[noreturn]] void onTerminate() {
  try {
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    if (reportOutOfMemory) reportOutOfMemory();
  } catch (...) {
  }
  if (previous) previous();
  std::abort();
}

}  // namespace

void onUncaughtOutOfMemory(void (*report)()) {
  reportOutOfMemory = report;
  std::terminate_handler replaced = std::set_terminate(onTerminate);
  // On a repeated call, saving onTerminate as its own predecessor would make it recurse.
  if (replaced != onTerminate) previous = replaced;
}

}  // namespace orv
