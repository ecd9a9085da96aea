// Waiting for what comes in its own time: a process that ends, a file another process writes,
// a timer or a reply handed to the main loop.
#pragma once

#include <chrono>
#include <thread>

namespace testutil {

// Asks `done` until it answers true or `limit` has passed, running `between` after each "not
// yet" (pumping events, draining a queue, or sleeping); `done`'s last answer. `done` is asked
// once more after the last `between`, so what that step delivered still counts.
template <typename Done, typename Between>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit, Between&& between) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    between();
  }
}

// The same, sleeping `step` between the questions.
template <typename Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  return WaitUntil(done, limit, [step] { std::this_thread::sleep_for(step); });
}

}  // namespace testutil
