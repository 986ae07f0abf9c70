// DOS's pending results and the critical-error path, shared by the DOS services; the
// programs never include this.
#pragma once

#include <cstdint>

namespace platform {

// Sets the pending I/O result (0 clears it) and the find error variable.
void SetIoResult(std::uint16_t result);
void SetDosError(int error);
// Raises critical error `code` through the critical-error vector and gives the handler's
// answer (dos::kAnswerFail or dos::kAnswerIgnore).
std::uint8_t RaiseCriticalError(std::uint8_t code);

}  // namespace platform
