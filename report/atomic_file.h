// Writing a whole file so that readers see either the old file or the complete new one:
// the content goes to a fresh temporary name in the same folder, then is renamed over the
// target. Used by the HTML and JSON reports.
#pragma once

#include <string>
#include <string_view>

// Writes content to path. On failure returns false, leaves no temporary file behind,
// leaves an existing file at path untouched, and sets *error (when given) to a message
// naming path and the reason. The new file's permissions follow the umask.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error);
