// Report and console printing: formatting into a message buffer, choosing the
// destination, and remembering write failures.
#include "output/report_output.h"

#include <cstdarg>
#include <cstdlib>

#include "output/progress.h"

namespace {

constexpr size_t MESSAGE_CAPACITY = 256;

void writeText(ReportOutput& out, FILE* stream, const char* text, size_t length) {
  if (stream == nullptr || length == 0) return;
  size_t written = fwrite(text, 1, length, stream);
  if (written != length || ferror(stream)) out.writeFailed = true;
}

// Formats into the message buffer; a longer message is formatted again into a heap
// buffer of its exact size so it is written whole, never cut and never overrun.
void formatAndWrite(ReportOutput& out, FILE* stream, const char* format, va_list args) {
  char buffer[MESSAGE_CAPACITY];
  va_list again;
  va_copy(again, args);
  int needed = vsnprintf(buffer, sizeof buffer, format, args);
  if (needed < 0) {
    va_end(again);
    return;  // nothing sensible to write for a malformed conversion
  }
  size_t length = static_cast<size_t>(needed);
  if (length < sizeof buffer) {
    writeText(out, stream, buffer, length);
    va_end(again);
    return;
  }
  char* large = static_cast<char*>(malloc(length + 1));
  if (large == nullptr) {
    // Without memory for the whole text, the first part is still better than nothing.
    writeText(out, stream, buffer, sizeof buffer - 1);
    va_end(again);
    return;
  }
  int second = vsnprintf(large, length + 1, format, again);
  va_end(again);
  if (second >= 0)
    writeText(out, stream, large,
              static_cast<size_t>(second) < length ? static_cast<size_t>(second) : length);
  free(large);
}

}  // namespace

void ReportPrintf(ReportOutput& out, const char* format, ...) {
  FILE* stream = out.file != nullptr ? out.file : out.console;
  va_list args;
  va_start(args, format);
  formatAndWrite(out, stream, format, args);
  va_end(args);
}

void ConsolePrintf(ReportOutput& out, const char* format, ...) {
  if (out.progress != nullptr) out.progress->clear();
  va_list args;
  va_start(args, format);
  formatAndWrite(out, out.console, format, args);
  va_end(args);
}

void ReportFlush(ReportOutput& out) {
  if (out.file == nullptr) return;
  if (fflush(out.file) != 0) out.writeFailed = true;
}
