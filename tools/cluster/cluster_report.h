// Prints the report of `velkest -a` from the figures the cluster computed, through the
// report code velkest itself prints with (banner, table rows, error line, summary,
// histogram and minimum-size table), so the two are the same byte for byte.
//
// Inputs are tab-separated files (texts escaped as in tsv_text.h):
//   figures: one line per fact, its first field naming it:
//     input NAME            the name the analysis was given
//     match RULE            name or content: the identity rule the figures were made by
//     header FIELDS PERCENT one per header record, in run order (RunHeaderRule decides)
//     files BROKEN FOOTER_ERRORS RECORD_ERRORS  database records too damaged to name
//                           one, the footers' error counts, malformed records but headers
//     databases ANALYSED_COUNT SKIPPED_COUNT ANALYSED_KB SKIPPED_KB
//     bucket ROW COMPRESSION COUNT KB   ROW 1..11; the attachments of that size bucket
//                           and compression type (the run's totals are their sums)
//     unique_bucket ROW GROUPS UNIQUE_KB  distinct attachments by their first stored
//                           size's bucket
//   events: KIND SLOT NAME SIZE_KB ANALYSED, in run order (kind 1 a table row, 2 a
//     listed file that could not be opened)
//   slots:  SLOT COUNT STORED_KB, ascending slot
//   groups: SLOT DISTINCT UNIQUE_KB, ascending slot
// Counters are reduced modulo 2^32 where velkest keeps 32 bits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ClusterReportFiles {
  std::string figures;
  std::string events;
  std::string slots;
  std::string groups;
};

struct ClusterReportOptions {
  bool noHistogram = false;  // -Z
  bool sampled = false;      // -p: the extrapolation is printed
  uint16_t percent = 0;      // -p's percentage; a header's takes its place
};

// Prints the report on stdout. False (with a message on stderr) when an input is
// missing or malformed, or stdout could not be written.
bool PrintClusterReport(const ClusterReportFiles& files, const ClusterReportOptions& options);
