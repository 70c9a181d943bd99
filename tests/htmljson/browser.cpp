// Headless Chromium runs for the HTML report's tests.
#include "tests/htmljson/browser.h"

#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

// The "120" and kChromium lead the list because /usr/bin/timeout takes its limit in seconds, then
// the command, so Chromium runs as timeout's child; the profile TempDir stays in scope until
// RunProgram returns, and the caller's arguments follow the fixed flags.
RunResult RunChromium(const std::vector<std::string>& arguments) {
  TempDir profile;
  RunSpec spec;
  spec.args = {"120",
               kChromium,
               "--headless",
               "--no-sandbox",
               "--disable-gpu",
               "--disable-quic",
               "--no-first-run",
               "--disable-background-networking",
               "--disable-component-update",
               "--disable-sync",
               "--disable-dev-shm-usage",
               "--hide-scrollbars",
               "--force-device-scale-factor=1",
               "--user-data-dir=" + profile.path().string()};
  spec.args.insert(spec.args.end(), arguments.begin(), arguments.end());
  return RunProgram("/usr/bin/timeout", spec);
}

std::string DumpDom(const std::string& path, std::string* log) {
  const RunResult result = RunChromium({"--dump-dom", "file://" + path});
  if (log != nullptr) *log = "exit " + std::to_string(result.exitCode) + ": " + result.err;
  // Any nonzero exit, timeout's own when it stopped Chromium included, gives "" rather than
  // partial output.
  return result.exitCode == 0 ? result.out : "";
}

bool Screenshot(const std::string& path, const std::string& png, int width, int height,
                std::string* log) {
  // An old file is removed first, so that exists() afterwards shows this run wrote it.
  std::filesystem::remove(png);
  const RunResult result =
      RunChromium({"--window-size=" + std::to_string(width) + "," + std::to_string(height),
                   "--screenshot=" + png, "file://" + path});
  if (log != nullptr) *log = "exit " + std::to_string(result.exitCode) + ": " + result.err;
  return result.exitCode == 0 && std::filesystem::exists(png);
}

std::string ChromiumUnavailable() {
  // Checking for the binary first gives a plain reason instead of a failed launch.
  if (access(kChromium, X_OK) != 0) {
    return std::string(kChromium) + " is not installed (make deps installs it)";
  }
  TempDir dir;
  dir.write("probe.html", "<!DOCTYPE html><title>probe</title><p id=probe>ok</p>");
  std::string log;
  const std::string dom = DumpDom(dir.file("probe.html"), &log);
  // Chromium writes the attribute back quoted, so finding id="probe" shows the page was parsed,
  // not merely that Chromium exited 0.
  if (dom.find("id=\"probe\"") == std::string::npos) {
    return "chromium does not start here: " + log.substr(0, 2000);
  }
  return "";
}
