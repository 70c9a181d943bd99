// The progress line on standard error: when it is drawn, how often, and what it says.
#include "output/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr uint32_t kCountsBetweenClockChecks = 256;
constexpr size_t kDefaultWidth = 80;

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

// Minutes and seconds, "1:08".
std::string clockText(double seconds) {
  unsigned whole = seconds > 0 ? static_cast<unsigned>(seconds) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", whole / 60, whole % 60);
  return text;
}

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string Progress::text(double seconds) const {
  std::string elapsedText = clockText(seconds);
  const char* elapsed = elapsedText.c_str();
  char text[256];
  if (analysing_) {
    double rate = seconds > 0 ? records_ / seconds : 0;
    std::string where;
    if (dataFile_ != nullptr) {
      long position = std::ftell(dataFile_);
      if (position < 0) position = 0;
      where = ", " + sizeText(position);
      if (dataFileBytes_ > 0) {
        long long percent = position * 100LL / dataFileBytes_;
        if (percent > 100) percent = 100;
        where += " of " + sizeText(dataFileBytes_) + " (" + std::to_string(percent) + "%)";
      }
    }
    std::snprintf(text, sizeof text, "velkest: %u records read%s, %.0f records/s, %s", records_,
                  where.c_str(), rate, elapsed);
  } else {
    double rate = seconds > 0 ? attachments_ / seconds : 0;
    std::string done = std::to_string(databases_);
    std::string left;
    // A total that the walk outgrew (databases added meanwhile) is no longer shown.
    if (databasesTotal_ > 0 && databases_ <= databasesTotal_) {
      done += " of " + std::to_string(databasesTotal_);
      if (databases_ > 0) {
        double remaining = seconds * (databasesTotal_ - databases_) / databases_;
        left = ", about " + clockText(remaining) + " left";
      }
    }
    std::snprintf(text, sizeof text,
                  "velkest: %s %s done, %u attachments counted, %.0f attachments/s, %s%s",
                  done.c_str(), noun_, attachments_, rate, elapsed, left.c_str());
  }
  return text;
}

void Progress::draw(Clock::time_point now) {
  std::string line = text(std::chrono::duration<double>(now - start_).count());
  size_t width = lineWidth();
  if (line.size() > width) line.resize(width);
  // Blanks over what is left of a longer earlier line.
  size_t earlier = shownWidth_ < width ? shownWidth_ : width;
  if (earlier > line.size()) line.append(earlier - line.size(), ' ');
  writeError("\r" + line);
  shownWidth_ = line.size();
  lastDraw_ = now;
  drawnOnce_ = true;
}

void Progress::start(FILE* console, bool reportToFile) {
  *this = Progress{};
  if (!isatty(STDERR_FILENO)) return;
  // The report on the console must not share the terminal with the progress line.
  if (!reportToFile && sameFile(fileno(console), STDERR_FILENO)) return;
  active_ = true;
  nextCheck_ = 1;
  start_ = Clock::now();
}

void Progress::tick() {
  if (!active_) return;
  nextCheck_ = currentCount() + kCountsBetweenClockChecks;
  Clock::time_point now = Clock::now();
  if (!drawnOnce_ || now - lastDraw_ >= kRedrawInterval) draw(now);
}

void Progress::databaseDone() {
  if (!active_) return;
  ++databases_;
  tick();
}

void Progress::dataFile(FILE* file) {
  if (!active_) return;
  analysing_ = true;
  dataFile_ = file;
  struct stat info {};
  dataFileBytes_ = (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
                       ? static_cast<long long>(info.st_size)
                       : -1;
  nextCheck_ = records_ + 1;
}

void Progress::clear() {
  if (!active_ || shownWidth_ == 0) return;
  // Built in place: GCC 12 warns (-Wrestrict, falsely) on "\r" + std::string at -O3.
  std::string blank(shownWidth_ + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  writeError(blank);
  // The line comes back at the next timed redraw, below the console text.
  shownWidth_ = 0;
}

void Progress::end() {
  clear();
  active_ = false;
  dataFile_ = nullptr;
}
