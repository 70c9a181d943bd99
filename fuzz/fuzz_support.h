// Shared set-up of the fuzz targets: a private working directory, the program run
// in-process with a silent console, and the helpers the targets build inputs with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Creates, once per process, a private directory under $TMPDIR, makes it the current
// directory (files the program creates relative to it stay inside) and points
// standard output at /dev/null (the console of the in-process runs). Returns its
// absolute path. Callers name their inputs by absolute paths for that reason. The
// directory is removed when the process exits normally.
const std::string& FuzzWorkDir();

// Runs the whole program in-process, as `velkest args...`, with the given data
// directory and the server log thrown away. Returns the program's exit status.
int FuzzRunVelkest(const std::vector<std::string>& args, const std::string& dataDir);

// Writes bytes to path, replacing the file. False on failure.
bool FuzzWriteFile(const std::string& path, std::string_view bytes);
// The whole file ("" when missing).
std::string FuzzReadFile(const std::string& path);
// Removes everything in dir whose name is not in keep.
void FuzzClearDirectory(const std::string& dir, const std::vector<std::string>& keep);
// The names in dir, sorted.
std::vector<std::string> FuzzListDirectory(const std::string& dir);
// Splits bytes at every `separator` byte (empty pieces kept), at most maxPieces
// pieces; the last piece keeps the rest.
std::vector<std::string_view> FuzzSplit(std::string_view bytes, char separator,
                                        size_t maxPieces);
// Stops the fuzzer with a message when an invariant of the program does not hold.
[[noreturn]] void FuzzFail(const char* what, const std::string& detail);
