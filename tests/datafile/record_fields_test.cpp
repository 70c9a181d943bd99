// SplitRecordFields, the eight-bytes-at-a-time field splitter of the attachment
// records, gives exactly the fields FieldCursor gives one by one: on records with
// leading, repeated and trailing asterisks, short and long fields, and random bytes.
#include "datafile/record_fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string_view> byCursor(const std::string& text, size_t maxFields) {
  FieldCursor cursor(text.data(), text.size());
  std::vector<std::string_view> fields;
  std::string_view field;
  while (fields.size() < maxFields && cursor.next(&field)) fields.push_back(field);
  return fields;
}

std::vector<std::string_view> bySplitting(const std::string& text, size_t maxFields) {
  std::vector<std::string_view> fields(maxFields);
  fields.resize(SplitRecordFields(text.data(), text.size(), fields.data(), maxFields));
  return fields;
}

TEST(RecordFields, SplittingGivesTheCursorsFields) {
  const std::vector<std::string> records = {
      "",
      "*",
      "********",
      "ATTMT*1*a.doc*5*9*2048*1\n",
      "**ATTMT**1***a.doc*5*9*2048*1*extra*fields*here\n",
      "ATTMT*1*name with blanks and more than eight bytes*5*9*2048*1*",
      "A*B*C*D*E*F*G*H*I*J*K",
      "ATTMT*12345678*12345678*12345678*12345678*",
      std::string("ATTMT*1*\x2a\xaa\x2b\x29*3\r\n"),
  };
  for (const std::string& record : records) {
    for (size_t maxFields : {1u, 7u, 8u, 20u}) {
      EXPECT_EQ(bySplitting(record, maxFields), byCursor(record, maxFields))
          << "\"" << record << "\" max " << maxFields;
    }
  }
  // Random records over a small alphabet rich in asterisks, every length up to 100.
  std::mt19937 random(7);
  const char alphabet[] = {'*', '*', '*', 'a', '1', '\n', '\xaa', '\x2b', '\x29', '\xff'};
  for (int n = 0; n < 3000; ++n) {
    std::string record(random() % 101, ' ');
    for (char& c : record) c = alphabet[random() % sizeof alphabet];
    for (size_t maxFields : {7u, 8u}) {
      ASSERT_EQ(bySplitting(record, maxFields), byCursor(record, maxFields)) << record;
    }
  }
}

}  // namespace
