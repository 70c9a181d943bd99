// The server log: RtLogEvent appends one time-stamped line per call.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "runtime/rt.h"
#include "runtime/rt_paths.h"
#include "runtime/rt_state.h"

namespace {

std::string TimeStamp() {
  RtTimeDate now;
  RtTimeNow(&now);
  char text[32];
  uint16_t length = 0;
  if (RtTimeText(nullptr, nullptr, &now, text, sizeof text, &length) != 0) return "-";
  return text;
}

bool AppendLine(const std::string& file, const std::string& line) {
  FILE* f = std::fopen(file.c_str(), "a");
  if (!f) return false;
  bool ok = std::fputs(line.c_str(), f) >= 0;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

namespace {

RtStatus LogEvent(const char* text, uint32_t status) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (text == nullptr) return RT_ERR_BAD_ARGUMENT;

  std::string line = TimeStamp() + " " + text;
  if ((status & 0xffff) != 0) {
    char statusText[256];
    uint32_t error = RtStatusText(status, statusText, sizeof statusText);
    char suffix[320];
    std::snprintf(suffix, sizeof suffix, " (status 0x%x: %s)", error, statusText);
    line += suffix;
  }
  line += "\n";

  const char* setting = std::getenv("ZDX_LOG");
  if (setting && std::string(setting) == "-") {
    std::fputs(line.c_str(), stderr);
    return 0;
  }
  if (setting && *setting) {
    errno = 0;
    if (AppendLine(setting, line)) return 0;
    // A log that could not be opened for want of memory is not a log that cannot be
    // written: say what ran out.
    return errno == ENOMEM ? RT_ERR_NO_MEMORY : RT_ERR_LOG;
  }

  // Without a setting the log lives in the data directory; a read-only server must
  // still be scannable, so the line then goes to standard error.
  std::string dir;
  if (rt::State().logToStandardError || rt::DataDirectory(&dir) != 0 ||
      !AppendLine(dir + "/server.log", line)) {
    std::fputs(line.c_str(), stderr);
  }
  return 0;
}

}  // namespace

void RtLogToStandardError() { rt::State().logToStandardError = true; }

RtStatus RtLogEvent(const char* text, void*, uint32_t status, uint32_t) {
  if (RtStatus s = rt::TakeInjectedFailure("RtLogEvent")) return s;
  try {
    return LogEvent(text, status);
  } catch (const std::bad_alloc&) {
    return RT_ERR_NO_MEMORY;
  }
}
