// The progress line on standard error: when it is drawn, how often, and what it says.
#include "output/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "output/run_files.h"

ProgressState gProgress;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr uint32_t kCountsBetweenClockChecks = 256;
constexpr size_t kDefaultWidth = 80;

struct Drawing {
  Clock::time_point start{};
  Clock::time_point lastDraw{};
  bool drawnOnce = false;
  size_t shownWidth = 0;     // characters of the line now on the terminal (0: none)
  bool analysing = false;    // a data file was read: records, not databases
  FILE* dataFile = nullptr;  // the data file being read now, if any
  long long dataFileBytes = -1;
};

Drawing gDrawing;

bool sameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Usable width: the terminal's columns less one, so the line never wraps.
size_t lineWidth() {
  struct winsize size {};
  size_t columns = kDefaultWidth;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
  return columns - 1;
}

std::string sizeText(long long bytes) {
  char text[32];
  double value = static_cast<double>(bytes);
  if (bytes >= (1LL << 30)) {
    std::snprintf(text, sizeof text, "%.1f GB", value / (1 << 30));
  } else if (bytes >= (1LL << 20)) {
    std::snprintf(text, sizeof text, "%.1f MB", value / (1 << 20));
  } else {
    std::snprintf(text, sizeof text, "%.1f KB", value / 1024);
  }
  return text;
}

std::string progressText(double seconds) {
  unsigned whole = static_cast<unsigned>(seconds);
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%u:%02u", whole / 60, whole % 60);
  char text[256];
  if (gDrawing.analysing) {
    double rate = seconds > 0 ? gProgress.records / seconds : 0;
    std::string where;
    if (gDrawing.dataFile != nullptr) {
      long position = std::ftell(gDrawing.dataFile);
      if (position < 0) position = 0;
      where = ", " + sizeText(position);
      if (gDrawing.dataFileBytes > 0) {
        long long percent = position * 100LL / gDrawing.dataFileBytes;
        if (percent > 100) percent = 100;
        where +=
            " of " + sizeText(gDrawing.dataFileBytes) + " (" + std::to_string(percent) + "%)";
      }
    }
    std::snprintf(text, sizeof text, "velkest: %u records read%s, %.0f records/s, %s",
                  gProgress.records, where.c_str(), rate, elapsed);
  } else {
    double rate = seconds > 0 ? gProgress.attachments / seconds : 0;
    std::snprintf(text, sizeof text,
                  "velkest: %u databases done, %u attachments counted, %.0f attachments/s, %s",
                  gProgress.databases, gProgress.attachments, rate, elapsed);
  }
  return text;
}

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void draw(Clock::time_point now) {
  std::string line = progressText(std::chrono::duration<double>(now - gDrawing.start).count());
  size_t width = lineWidth();
  if (line.size() > width) line.resize(width);
  // Blanks over what is left of a longer earlier line.
  size_t earlier = gDrawing.shownWidth < width ? gDrawing.shownWidth : width;
  if (earlier > line.size()) line.append(earlier - line.size(), ' ');
  writeError("\r" + line);
  gDrawing.shownWidth = line.size();
  gDrawing.lastDraw = now;
  gDrawing.drawnOnce = true;
}

uint32_t currentCount() {
  return gDrawing.analysing ? gProgress.records : gProgress.attachments;
}

}  // namespace

void ProgressStart() {
  resetProgress();
  if (!isatty(STDERR_FILENO)) return;
  // The report on the console must not share the terminal with the progress line.
  if (gRunFiles.outputFile == nullptr && sameFile(fileno(gConsole), STDERR_FILENO)) return;
  gProgress.active = true;
  gProgress.nextCheck = 1;
  gDrawing.start = Clock::now();
}

void progressTick() {
  if (!gProgress.active) return;
  gProgress.nextCheck = currentCount() + kCountsBetweenClockChecks;
  Clock::time_point now = Clock::now();
  if (!gDrawing.drawnOnce || now - gDrawing.lastDraw >= kRedrawInterval) draw(now);
}

void ProgressDatabaseDone() {
  if (!gProgress.active) return;
  ++gProgress.databases;
  progressTick();
}

void ProgressDataFile(FILE* file) {
  if (!gProgress.active) return;
  gDrawing.analysing = true;
  gDrawing.dataFile = file;
  struct stat info {};
  gDrawing.dataFileBytes =
      (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
          ? static_cast<long long>(info.st_size)
          : -1;
  gProgress.nextCheck = gProgress.records + 1;
}

void ProgressClear() {
  if (!gProgress.active || gDrawing.shownWidth == 0) return;
  // Built in place: GCC 12 warns (-Wrestrict, falsely) on "\r" + std::string at -O3.
  std::string blank(gDrawing.shownWidth + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  writeError(blank);
  // The line comes back at the next timed redraw, below the console text.
  gDrawing.shownWidth = 0;
}

void ProgressEnd() {
  ProgressClear();
  gProgress.active = false;
  gDrawing.dataFile = nullptr;
}

void resetProgress() {
  gProgress = ProgressState{};
  gDrawing = Drawing{};
}
