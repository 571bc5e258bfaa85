/*
 * Waits by the host's clock and passes on its local time.
 */
#include "display/machine.h"

namespace bg {

void Machine::waitFor(Nanos deadline) {
    // waitUntil can return early on a key, hence the loop.
    host_.show(screen_.settled().picture());
    while (host_.now() < deadline) host_.waitUntil(deadline);
}

void Machine::pause(int count) {
    waitFor(host_.now() + std::chrono::milliseconds(count));
}

std::string Machine::timeString() {
    return host_.localTime().time;
}
std::string Machine::dateString() {
    return host_.localTime().date;
}

}  // namespace bg
