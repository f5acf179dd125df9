#pragma once

// The short wait that follows each parameter write made by the mixer strips and the parameter
// linker: it gives the parameter sender room between the writes of one gesture, so that a
// group of writes reaches the unit as separate requests. It blocks the calling thread (the
// message thread). Tests set it to zero; the real length is the default.

#include <chrono>

namespace Tarvel::Baltaro
{

inline constexpr std::chrono::microseconds kDefaultWritePause{5000};

// Waits for the current pause length (nothing at zero).
void PauseAfterWrite();

// The pause length for every later write; returns the previous one.
std::chrono::microseconds SetWritePause(std::chrono::microseconds pause);

} // namespace Tarvel::Baltaro
