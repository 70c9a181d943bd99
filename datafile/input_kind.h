// Whether the file given to -a is an indirect file (a list of data files) or a data
// file. The rule errs on the side of the data file, since a data file taken for a list
// reads each of its records as a file name:
//  - a name holding ".ind" in lower case (servers.ind, servers.ind.txt) is a list unless
//    the file's first line is a data record (jakarta.indonesia.csv, written by -c, and a
//    data file someone named data.ind are data files);
//  - a name ending in ".ind" in another letter case (DATA0.IND, Servers.Ind) is a list
//    only when its first line holds no '*' at all: a line of a data file always has one;
//  - any other name is a data file.
// The analyzer and the cluster's loader both ask AnalyzerInputIsList.
#pragma once

#include <cstdio>
#include <string_view>

enum class AnalyzerInputKind { DataFile, ListUnlessDataRecord, ListUnlessStarred };

// What the name alone says.
AnalyzerInputKind AnalyzerInputKindOfName(const char* name);

// Whether a first line (without its line end) is a data record: its first non-empty
// '*'-field is HEADR, DBASE, ATTMT or FOOTR (the reader skips empty fields too).
bool IsDataRecordLine(std::string_view line);

// True when the file's first line is a data record (see IsDataRecordLine), or, with
// `anyStar`, when it merely holds a '*'. Reads from the start and rewinds the file; a
// file that cannot be rewound (a pipe) is not looked into and gives false.
bool FirstLineMatches(FILE* file, bool anyStar);

// The whole rule: whether the file opened as `file` under `name` is read as a list.
bool AnalyzerInputIsList(const char* name, FILE* file);
