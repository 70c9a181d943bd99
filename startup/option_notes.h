// OptionNotes: what the command line took in a way the user may not expect, said on
// standard error. The options keep their meaning (a percentage that is not one still
// means 50, the last path wins, -i wins over -a); the notes only say what was taken and
// what was ignored, so the report and the exit status never depend on them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OptionNotes {
 public:
  // -p WORD was read as the number value and taken as the percentage percent.
  void percentTaken(const char* word, uint16_t value, uint16_t percent);
  // An option that names a file (-a, -i, -o) took a word beginning with '-'.
  void nameLooksLikeOption(char option, const char* word);
  // An option that names a file was the last word, with nothing to name.
  void nameMissing(char option);
  // A second positional path replaced the first.
  void pathReplaced(const char* earlier, const char* later);
  // A second -a, -i or -o replaced the first.
  void fileReplaced(char option, const char* earlier, const char* later);
  // -c was given again: the one data file already created is kept.
  void dataFileRepeated();
  // An option the program does not know: the usage text follows.
  void unknownOption(const char* word);
  // The run's mode left these out: an -a file when -i is given, a path with -i or -a.
  void analyzerIgnored(const char* analyzerName);
  void pathIgnored(const char* path, char option);
  // The report file asked for could not be created; the report goes to the console.
  void outputFileFailed(const char* name, int error);

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void add(std::string line) { lines_.push_back("velkest: " + std::move(line)); }
  std::vector<std::string> lines_;
};
