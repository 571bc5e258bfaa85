#pragma once
// The local time and date as the game reads them, from the machine's clock.

#include "display/host.h"

namespace bg {

LocalTime realLocalTime();

}  // namespace bg
