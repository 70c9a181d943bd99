// The program's version, as the banner and the reports show it.
#pragma once

constexpr int VELKEST_VERSION_MAJOR = 1;
constexpr int VELKEST_VERSION_MINOR = 5;
constexpr const char* VELKEST_VERSION_TEXT = "1.5";
