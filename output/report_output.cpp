// Report and console printing: formatting into a message buffer, choosing the
// destination, and remembering write failures.
#include "output/report_output.h"

#include <cstdarg>
#include <cstdlib>

#include "output/run_files.h"

namespace {

constexpr size_t MESSAGE_CAPACITY = 256;

bool gWriteFailed = false;

void writeText(FILE* stream, const char* text, size_t length) {
  if (stream == nullptr || length == 0) return;
  size_t written = fwrite(text, 1, length, stream);
  if (written != length || ferror(stream)) gWriteFailed = true;
}

// Formats into the message buffer; a longer message is formatted again into a heap
// buffer of its exact size so it is written whole, never cut and never overrun.
void formatAndWrite(FILE* stream, const char* format, va_list args) {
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
    writeText(stream, buffer, length);
    va_end(again);
    return;
  }
  char* large = static_cast<char*>(malloc(length + 1));
  if (large == nullptr) {
    // Without memory for the whole text, the first part is still better than nothing.
    writeText(stream, buffer, sizeof buffer - 1);
    va_end(again);
    return;
  }
  int second = vsnprintf(large, length + 1, format, again);
  va_end(again);
  if (second >= 0)
    writeText(stream, large,
              static_cast<size_t>(second) < length ? static_cast<size_t>(second) : length);
  free(large);
}

}  // namespace

void ReportPrintf(const char* format, ...) {
  FILE* stream = gRunFiles.outputFile != nullptr ? gRunFiles.outputFile : gConsole;
  va_list args;
  va_start(args, format);
  formatAndWrite(stream, format, args);
  va_end(args);
}

void ConsolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatAndWrite(gConsole, format, args);
  va_end(args);
}

void ReportFlush() {
  if (gRunFiles.outputFile == nullptr) return;
  if (fflush(gRunFiles.outputFile) != 0) gWriteFailed = true;
}

bool reportWriteFailed() { return gWriteFailed; }

void noteWriteFailure() { gWriteFailed = true; }

void resetReportOutput() { gWriteFailed = false; }
