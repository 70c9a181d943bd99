// Whether the file given to -a is an indirect file (a list of data files) or a data
// file. The rule errs on the side of the data file, since a data file taken for a list
// reads each of its records as a file name:
//  - a name ending in ".ind", in any letter case, is a list;
//  - a name holding ".ind" elsewhere (servers.ind.txt) is a list unless the file's first
//    line is a data record (jakarta.indonesia.csv, written by -c, is a data file);
//  - any other name is a data file.
#pragma once

#include <cstdio>

enum class AnalyzerInputKind { DataFile, List, ListUnlessDataRecord };

// What the name alone says.
AnalyzerInputKind AnalyzerInputKindOfName(const char* name);

// True when the file's first line begins with a record type of the data file (HEADR,
// DBASE, ATTMT or FOOTR, then '*'). Reads from the start and rewinds the file; a file
// that cannot be rewound (a pipe) is not looked into and gives false.
bool StartsWithDataRecord(FILE* file);
