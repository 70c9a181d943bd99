// Entry points of the zdx subcommands. Each takes the words after the subcommand name
// and returns the process exit status (exit_codes.h); errors go to standard error.
#pragma once

#include <string>
#include <vector>

int RunCreate(const std::vector<std::string>& args);
int RunAttach(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunStat(const std::vector<std::string>& args);
int RunGen(const std::vector<std::string>& args);
int RunImport(const std::vector<std::string>& args);

// Prints "zdx <command>: <message>" on standard error.
void PrintError(const char* command, const std::string& message);
// Prints the message and the hint to use --help; returns kExitUsage.
int UsageError(const char* command, const std::string& message);
