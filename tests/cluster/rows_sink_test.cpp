// The cluster's reading of data files, without a server: the rows sink over the analyzer's
// table of malformed and unusual files must give, once the rows are counted as the
// cluster's queries count them, what the analyzer finds in each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datafile/header_rule.h"
#include "tests/datafile/malformed_cases.h"
#include "tools/cluster/data_file_rows.h"
#include "tools/cluster/tsv_text.h"

namespace {

// An in-memory output the sink writes its rows to.
struct Output {
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  ~Output() {
    if (file != nullptr) fclose(file);
    free(data);
  }
  // The rows, each split into its fields.
  std::vector<std::vector<std::string>> rows() {
    fflush(file);
    std::vector<std::vector<std::string>> out;
    std::string text(data, size);
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      std::string_view fields[12];
      size_t count = 0;
      const std::string line = text.substr(pos, end - pos);
      SplitTsvLine(line, fields, 12, &count);
      std::vector<std::string> row;
      for (size_t i = 0; i < count; ++i) row.push_back(UnescapeTsvText(fields[i]));
      out.push_back(row);
      pos = end + 1;
    }
    return out;
  }
};

class RowsOfAnalyzerCases : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RowsOfAnalyzerCases, CountAsTheAnalyzerCounts) {
  const MalformedCase& c = GetParam();
  FILE* input = tmpfile();
  ASSERT_NE(input, nullptr);
  fwrite(c.content.data(), 1, c.content.size(), input);
  rewind(input);
  Output attachments, events, headers;
  const DataFileCounts counts =
      WriteDataFileRows(input, 1, RowOutputs{attachments.file, events.file, headers.file});
  fclose(input);
  ASSERT_FALSE(counts.readError);
  ASSERT_FALSE(counts.writeError);

  // The header rows, by the run's rule.
  RunHeaderRule rule;
  uint32_t errors = counts.recordErrors;
  uint16_t percent = 0;
  for (const auto& h : headers.rows()) {
    const HeaderRecord record{static_cast<uint8_t>(std::stoul(h[2])),
                              static_cast<uint16_t>(std::stoul(h[3]))};
    const RunHeaderRule::Turn turn = rule.take(record);
    if (turn.error) ++errors;
    if (turn.tell) percent = record.percent;
  }
  // Attachments: per slot and run-wide, grouped by the name identity.
  std::map<std::string, std::pair<uint32_t, std::set<std::string>>> slots;
  std::set<std::string> identities;
  const auto attachmentRows = attachments.rows();
  for (const auto& a : attachmentRows) {
    const std::string identity = a[3] + '|' + a[4] + '|' + a[5] + '|' + a[6] + '|' + a[7];
    ++slots[a[2]].first;
    slots[a[2]].second.insert(identity);
    identities.insert(identity);
  }
  // Table rows: a database record passed over by sampling prints SKIPPED.
  std::vector<std::string> tableRows;
  uint32_t considered = counts.brokenDatabases;
  for (const auto& e : events.rows()) {
    if (e[7] == "1") ++considered;
    if (e[6] != "1") {
      tableRows.push_back(e[4] + "|SKIPPED");
      continue;
    }
    const auto& slot = slots[e[3]];
    tableRows.push_back(e[4] + '|' + std::to_string(slot.first) + '|' +
                        std::to_string(slot.first - slot.second.size()));
  }
  EXPECT_EQ(errors, c.errors);
  EXPECT_EQ(tableRows, c.rows);
  EXPECT_EQ(counts.attachments, c.attachments);
  EXPECT_EQ(attachmentRows.size(), c.attachments);
  EXPECT_EQ(attachmentRows.size() - identities.size(), c.duplicates);
  EXPECT_EQ(considered, c.considered);
  EXPECT_EQ(counts.footerErrors, c.footerCount);
  EXPECT_EQ(percent, c.percent);
}

INSTANTIATE_TEST_SUITE_P(Cluster, RowsOfAnalyzerCases, ::testing::ValuesIn(MalformedCases()),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) {
                           return info.param.label;
                         });

}  // namespace
