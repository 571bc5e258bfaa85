#pragma once
// Counts the program's heap allocations, so a benchmark can show that a path makes none.

namespace bench {

// Allocations made with operator new since the program started.
long long allocationCount();

}  // namespace bench
