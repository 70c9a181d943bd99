// The analyzer's table of malformed and unusual data files with what a reading of each
// must find. Shared by the analyzer's tests and the cluster's, which read the same
// files through its rows sink.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// The second field is the name length plus the file size: 5 + 9 = 14 and 6 + 9 = 15. The names
// differ, so one of each makes no duplicate.
inline const std::string kAttA = "ATTMT*14*a.doc*5*9*2048*1\n";
inline const std::string kAttB = "ATTMT*15*bb.doc*6*9*4096*2\n";

// These are the expected results of one reading. Rows take the fixture's "name|files|duplicates"
// or "name|SKIPPED" form.
struct MalformedCase {
  const char* label;
  std::string content;
  // In empty_line, the blank line is the one error, and reading goes on to count the attachment
  // after it.
  uint32_t errors = 0;
  // In database_missing_a_field_after_a_complete_one, "DBASE*db2*20" has three fields and prints
  // "|SKIPPED" with an empty name. Its two kAttB records still add 2 attachments and 1 duplicate.
  std::vector<std::string> rows = {};
  // attachment_without_any_database shows that the run-wide count needs no DBASE: one attachment
  // and no row.
  uint32_t attachments = 0;  // counted run-wide
  uint32_t duplicates = 0;   // run-wide
  uint32_t considered = 0;   // DBASE records seen
  // In nul_ends_the_text_but_not_the_line the footers give 1 + 2 + 4 = 7. The first piece fills
  // 399 bytes, so "FOOTR*2" starts a record of its own, and "*junk" after the last nul is dropped.
  uint32_t footerCount = 0;  // reportedErrorCount: the footers' counts
  // In header_of_three_fields_then_complete_ones, the three-field header is an error, and the
  // first complete header's 40 is kept over the later 60.
  uint16_t percent = 0;
};

// This lets gtest print a failing case by its label rather than as raw bytes.
inline void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

// The table is built once on first call and shared by reference. Each label also names a generated
// test, so labels must stay unique and use only letters, digits and underscores.
inline const std::vector<MalformedCase>& MalformedCases() {
  static const std::vector<MalformedCase> cases = {
      MalformedCase{.label = "empty_line",
                    .content = "DBASE*db1*10*1\n\n" + kAttA,
                    .errors = 1,
                    .rows = {"db1|1|0"},
                    .attachments = 1,
                    .considered = 1},
      MalformedCase{.label = "unknown_type_and_type_with_more_letters",
                    .content = "HELLO*1*2\nATTMTS*14*a.doc*5*9*2048*1\nDBASE*db1*10*1\n",
                    .errors = 2,
                    .rows = {"db1|0|0"},
                    .considered = 1},
      MalformedCase{
          .label = "type_alone_keeps_its_line_end", .content = "FOOTR\nDBASE\n", .errors = 2},
      MalformedCase{.label = "only_asterisks", .content = "***\n****", .errors = 2},
      MalformedCase{.label = "header_of_three_fields_then_complete_ones",
                    .content = "HEADR* *0*30\nHEADR* *0*40*8\nHEADR* *0*60*8\n",
                    .errors = 1,
                    .percent = 40},
      MalformedCase{.label = "database_missing_a_field_after_a_complete_one",
                    .content = "DBASE*db1*10*1\n" + kAttA + "DBASE*db2*20\n" + kAttB + kAttB,
                    .errors = 1,
                    .rows = {"db1|1|0", "|SKIPPED"},
                    .attachments = 3,
                    .duplicates = 1,
                    .considered = 2},
      MalformedCase{.label = "attachment_before_the_first_database",
                    .content = kAttA + "DBASE*db1*10*1\n" + kAttA,
                    .rows = {"db1|2|1"},
                    .attachments = 2,
                    .duplicates = 1,
                    .considered = 1},
      MalformedCase{
          .label = "attachment_without_any_database", .content = kAttA, .attachments = 1},
      MalformedCase{.label = "attachment_with_empty_name_misses_a_field",
                    .content = "ATTMT*5**5*0*0*0\n",
                    .errors = 1},
      // 6 + 392 + 1 characters make the first piece; "2\n" is a second record.
      MalformedCase{.label = "line_longer_than_399_characters",
                    .content = "FOOTR*" + std::string(392, ' ') + "12\n",
                    .errors = 1,
                    .footerCount = 1},
      MalformedCase{.label = "line_of_450_characters",
                    .content = "DBASE*db1*10*1*" + std::string(434, 'y') + "\n",
                    .errors = 1,
                    .rows = {"db1|0|0"},
                    .considered = 1},
      MalformedCase{.label = "nul_ends_the_text_but_not_the_line",
                    .content = std::string("FOOTR*1\0", 8) + std::string(391, 'x') +
                               "FOOTR*2\n" + std::string("FOOTR*4\0*junk\n", 14),
                    .footerCount = 7},
      MalformedCase{.label = "crlf_line_ends_and_no_newline_at_the_end",
                    .content = "DBASE*db1*10*1\r\nATTMT*14*a.doc*5*9*2048*1\r\nFOOTR*3",
                    .rows = {"db1|1|0"},
                    .attachments = 1,
                    .considered = 1,
                    .footerCount = 3},
      MalformedCase{.label = "numbers_without_digits_are_zero_not_errors",
                    .content = "DBASE*db1*size*yes\n",
                    .rows = {"db1|SKIPPED"},
                    .considered = 1}};
  return cases;
}
