// The attachment data file (-c): HEADR, DBASE, ATTMT and FOOTR records, one per line,
// fields separated by '*', numbers as "%d" of their 32-bit values.
//
// Every writer writes only while gRunFiles.dataFile is open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "estimate/records.h"
#include "startup/run_options.h"

// "VELKEST_<date and time>.csv" with the characters ",*\/:; ?<>|" replaced by '_'.
void MakeDataFileName(char* out, size_t size);

void WriteHeaderRecord(const RunOptions& options);
void WriteDatabaseRecord(const char* path, uint32_t sizeKb, uint32_t analysed);
void WriteAttachmentRecord(const AttachmentEntry& entry);
void WriteFooterRecord(uint32_t errorCount);
