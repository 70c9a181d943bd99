// Report output and fixed-width line building, used by every report.
//
// ReportPrintf sends report text to exactly one place: the report file when one is
// open, the console otherwise. ConsolePrintf always writes to the console, after
// clearing a progress line drawn there. Neither cuts long messages. Write failures are
// remembered (writeFailed) so that the run can say so and end with a failing status
// instead of reporting success.
#pragma once

#include <cstdint>
#include <cstdio>

class Progress;

// Where one run's report text goes. The streams are not owned.
struct ReportOutput {
  FILE* console = stdout;        // lines that always go to the console
  FILE* file = nullptr;          // the report file (-o) while it is open
  Progress* progress = nullptr;  // cleared before console text, when there is one
  bool writeFailed = false;      // a write to the report or the console failed

  bool toFile() const { return file != nullptr; }
};

void ReportPrintf(ReportOutput& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ConsolePrintf(ReportOutput& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Flushes the report file when it is open (after each database of a walk).
void ReportFlush(ReportOutput& out);

// SizeUnit codes of FormatSize.
constexpr uint16_t SIZE_BYTES = 0;        // bytes, "%3.1f"
constexpr uint16_t SIZE_KILOBYTES = 1;    // kilobytes, "%3.1f"
constexpr uint16_t SIZE_BYTES_WHOLE = 3;  // bytes, "%2.0f"

// Writes "<number> <KB|MB|GB>" for value into out (terminated, cut to size-1).
void FormatSize(uint64_t value, char* out, size_t size, uint16_t unit);

// FieldAlign codes of PlaceField.
constexpr uint16_t ALIGN_RIGHT = 1;
constexpr uint16_t ALIGN_CENTRE = 2;
constexpr uint16_t ALIGN_LEFT = 3;
constexpr uint16_t ALIGN_RIGHTMOST = 4;

// Fills the first width bytes of line with blanks and terminates it at width-1.
void BlankLine(char* line, int32_t width);
// Places text in the field [column, column+fieldWidth) of a line of lineWidth bytes.
// Writes nothing when the field ends beyond lineWidth. Texts longer than the field are
// cut to their first fieldWidth characters (last ones with ALIGN_RIGHTMOST). The
// line's last byte (lineWidth-1) is reserved for the terminator BlankLine put there:
// no character is placed in it, so a field ending at lineWidth loses its last one.
// With terminate, a terminator follows the placed characters (at column when none).
void PlaceField(char* line, int32_t lineWidth, const char* text, int32_t column,
                int32_t fieldWidth, bool terminate, uint16_t align);
