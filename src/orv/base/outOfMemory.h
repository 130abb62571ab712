// Memory that runs out where nothing catches it (a thread of a translation): reported by the front
// end as out of memory, instead of the abort that std::terminate would be.
#pragma once

namespace orv {

// From now on, std::terminate for an uncaught std::bad_alloc calls `report`, which ends the
// program (write its message without allocating, clean up, _exit). Any other cause of terminate
// ends the program as before.
void onUncaughtOutOfMemory(void (*report)());

}  // namespace orv
