// BlankLine and PlaceField: alignment, cutting, terminators and fields beyond the line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/report_output.h"

namespace {

constexpr int32_t WIDTH = 80;

std::string blank(int32_t width) {
  std::string line(static_cast<size_t>(width) + 8, '#');  // guard bytes after the line
  BlankLine(line.data(), width);
  return line;
}

TEST(BlankLine, FillsWidthMinusOneBlanksAndTerminates) {
  std::string line = blank(WIDTH);
  EXPECT_EQ(std::string(line.c_str()), std::string(79, ' '));
  EXPECT_EQ(line[WIDTH], '#');
}

struct FieldCase {
  const char* name;
  const char* text;
  int32_t column;
  int32_t width;
  uint16_t align;
  int32_t expectedAt;  // -1: the line stays blank
  const char* expected;
};

TEST(PlaceField, AlignsAndCutsTexts) {
  const FieldCase cases[] = {
      {"right", "12", 48, 12, ALIGN_RIGHT, 58, "12"},
      {"centre even", "17", 1, 6, ALIGN_CENTRE, 3, "17"},
      {"centre odd rounds down", "abc", 0, 6, ALIGN_CENTRE, 1, "abc"},
      {"left", "Total", 5, 40, ALIGN_LEFT, 5, "Total"},
      {"unknown code acts as left", "xy", 10, 6, 9, 10, "xy"},
      {"right, too long keeps first", "1023.0 KB", 14, 8, ALIGN_RIGHT, 14, "1023.0 K"},
      {"centre, too long keeps first", "Huffman on LZ1 servers", 49, 10, ALIGN_CENTRE, 49,
       "Huffman on"},
      {"rightmost keeps last", "/data/mail/archive.zdx", 0, 13, ALIGN_RIGHTMOST, 0,
       "l/archive.zdx"},
      {"rightmost short stands from column", "a.zdx", 0, 13, ALIGN_RIGHTMOST, 0, "a.zdx"},
      {"exact fit", "abcdef", 70, 6, ALIGN_RIGHT, 70, "abcdef"},
      {"field beyond the line", "12", 75, 6, ALIGN_RIGHT, -1, ""},
      {"empty text", "", 10, 6, ALIGN_RIGHT, -1, ""},
  };
  for (const FieldCase& c : cases) {
    std::string line = blank(WIDTH);
    PlaceField(line.data(), WIDTH, c.text, c.column, c.width, false, c.align);
    std::string expected(79, ' ');
    if (c.expectedAt >= 0) expected.replace(c.expectedAt, strlen(c.expected), c.expected);
    EXPECT_EQ(std::string(line.c_str()), expected) << c.name;
  }
}

TEST(PlaceField, TerminatesAfterTheTextWhenAsked) {
  std::string line = blank(WIDTH);
  PlaceField(line.data(), WIDTH, "Total DB's analyzed:", 5, 40, false, ALIGN_LEFT);
  PlaceField(line.data(), WIDTH, "7", 45, 12, true, ALIGN_RIGHT);
  EXPECT_EQ(std::string(line.c_str()),
            "     Total DB's analyzed:" + std::string(31, ' ') + "7");

  // With nothing to copy the terminator goes at the column itself.
  line = blank(WIDTH);
  PlaceField(line.data(), WIDTH, "", 10, 6, true, ALIGN_RIGHT);
  EXPECT_EQ(std::string(line.c_str()), std::string(10, ' '));
}

TEST(PlaceField, BeyondTheLineWritesNotEvenATerminator) {
  std::string line = blank(WIDTH);
  PlaceField(line.data(), WIDTH, "x", 79, 2, true, ALIGN_LEFT);
  PlaceField(line.data(), WIDTH, "x", -1, 2, true, ALIGN_LEFT);
  PlaceField(line.data(), WIDTH, "x", 0x7FFFFFFF, 2, true, ALIGN_LEFT);
  EXPECT_EQ(std::string(line.c_str()), std::string(79, ' '));
}

TEST(PlaceField, NeverOverwritesTheLinesTerminator) {
  // A field ending exactly at the line's width would otherwise remove the terminator
  // BlankLine put in the last byte, and the printed line would run on past the buffer.
  std::string line = blank(10);
  PlaceField(line.data(), 10, "abcdef", 4, 6, true, ALIGN_LEFT);
  EXPECT_EQ(line[9], '\0');
  EXPECT_EQ(std::string(line.c_str()), "    abcde");
  EXPECT_EQ(line[10], '#');
}

}  // namespace
