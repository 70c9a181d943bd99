// Date and time: RtTimeNow takes the current time, RtTimeText shows it in local time.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/rt.h"

// The time is kept as whole seconds in an int64_t at the start of the opaque bytes, so it must fit
// there.
static_assert(sizeof(int64_t) <= sizeof(RtTimeDate::opaque));

// Only the first 8 bytes of opaque are written; any later bytes keep their old contents.
void RtTimeNow(RtTimeDate* now) {
  if (now == nullptr) return;
  int64_t seconds = static_cast<int64_t>(std::time(nullptr));
  std::memcpy(now->opaque, &seconds, sizeof seconds);
}

// The first two pointer arguments are ignored. The text "YYYY-MM-DD HH:MM:SS" is 19 bytes long, so
// size must be at least 20; a smaller size returns RT_ERR_BAD_ARGUMENT with buffer "".
RtStatus RtTimeText(const void*, const void*, const RtTimeDate* time, char* buffer,
                    uint16_t size, uint16_t* length) {
  if (length) *length = 0;
  if (buffer && size) buffer[0] = '\0';
  if (time == nullptr || buffer == nullptr) return RT_ERR_BAD_ARGUMENT;
  int64_t seconds = 0;
  std::memcpy(&seconds, time->opaque, sizeof seconds);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return RT_ERR_TIME;
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  if (n == 0) return RT_ERR_TIME;
  if (n >= size) return RT_ERR_BAD_ARGUMENT;
  std::memcpy(buffer, text, n + 1);
  if (length) *length = static_cast<uint16_t>(n);
  return 0;
}
