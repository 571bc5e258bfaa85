#include "display/machine.h"

namespace bg {

std::string Machine::pollKey() {
    const Picture& picture = screen_.settled().picture();
    if (auto key = host_.nextKey()) return std::move(*key);
    // An empty poll: the game waits for a person, who should see the picture.
    host_.show(picture);
    host_.idle();
    return {};
}

}  // namespace bg
