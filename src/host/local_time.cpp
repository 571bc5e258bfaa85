/*
 * Reads the machine's clock once, so the time and date strings it returns always describe the same
 * moment.
 */
#include "host/local_time.h"

#include <ctime>

namespace bg {

LocalTime realLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::strftime(date, sizeof date, "%m-%d-%Y", &local);
    return {time, date};
}

}  // namespace bg
