// Tab-separated text as the cluster's tables take and give it: every byte of a name
// crosses unchanged. Backslash, tab, newline and CR are escaped (\\ \t \n \r); every
// other byte, NUL aside (names never hold one), is written as it is, including
// quotes, blanks at either end and bytes that are not UTF-8.
#pragma once

#include <string>
#include <string_view>

// Appends text, escaped, to out.
void AppendTsvText(std::string& out, std::string_view text);

// The text an escaped field stands for: \\ \t \n \r \0 \b \f \' and \N's backslash
// are undone as the server writes them; an unknown escape keeps the character after
// the backslash.
std::string UnescapeTsvText(std::string_view field);

// Splits one line (without its newline) at tabs; fields stay escaped.
void SplitTsvLine(std::string_view line, std::string_view* fields, size_t capacity,
                  size_t* count);
