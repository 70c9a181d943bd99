// Runs Debian's Chromium headless on a page, for the HTML report's browser tests: the DOM
// after the page's scripts ran, or a screenshot. Each run gets a fresh profile folder and
// every background service that would reach the network switched off.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_binary.h"

constexpr const char* kChromium = "/usr/bin/chromium";

// Chromium with the given arguments after the fixed headless ones, stopped after two minutes.
RunResult RunChromium(const std::vector<std::string>& arguments);

// The serialised DOM of the page at path once it has loaded ("" when Chromium failed;
// the reason is in *log).
std::string DumpDom(const std::string& path, std::string* log);

// A screenshot of the page at path in a window of width x height, written to png.
bool Screenshot(const std::string& path, const std::string& png, int width, int height,
                std::string* log);

// Why Chromium cannot run here, or "" when it starts and loads a trivial page.
std::string ChromiumUnavailable();
