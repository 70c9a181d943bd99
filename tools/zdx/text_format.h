// Small text helpers for zdx output: compression names, human-readable sizes, and
// file names made safe to print on a terminal.
#pragma once

#include <cstdint>
#include <string>

// "None", "Huffman", "LZ1", "Huffman on LZ1 servers"; "unknown (N)" for other codes.
std::string CompressionName(uint16_t code);

// Bytes as "12.3 KB", "4.0 MB", "1.5 GB" (one decimal, rounded, 1024-based); sizes under
// 1 KB as "300 B", since "0.3 KB" would hide small differences.
std::string HumanSize(uint64_t bytes);

// The name with control bytes (below 0x20, and 0x7f) and backslashes written as \xNN,
// so a stored name cannot move the cursor or break a line of the listing. Bytes from
// 0x80 up pass unchanged: stored names are UTF-8 in practice.
std::string PrintableName(const std::string& name);
