// How far a long operation on a movie has got, told as it goes: `done` of `total` bytes
// (`total` 0 when it is not known). An operation tells where it starts and where it ends, and
// in between at most once for each chunk of its work (megabytes), never for each byte.
#pragma once

#include <cstdint>
#include <functional>

using SwfProgress = std::function<void(uint64_t done, uint64_t total)>;
