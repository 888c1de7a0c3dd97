#pragma once
#include <chrono>

namespace pg {

// When a wait for the server gives up.
using Deadline = std::chrono::steady_clock::time_point;

}  // namespace pg
