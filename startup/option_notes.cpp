// OptionNotes: the standard-error lines for options taken in a surprising way.
#include "startup/option_notes.h"

#include <cstring>

namespace {

// Wraps the word in double quotes as given, so a name in a note stands apart from the sentence
// around it.
std::string quoted(const char* word) { return std::string("\"") + word + "\""; }

std::string option(char letter) { return std::string("-") + letter; }

// True when word is the plain decimal number value, as a user means a percentage.
bool isPlainNumber(const char* word, uint16_t value) {
  // Compares against the canonical decimal text of value, so "50" matches 50 but "050" or "+50" do
  // not.
  return std::strcmp(word, std::to_string(value).c_str()) == 0;
}

}  // namespace

void OptionNotes::percentTaken(const char* word, uint16_t value, uint16_t percent) {
  // An accepted percentage (1 to 100) needs a note only when its word was spelled some other way,
  // such as "+7" read as 7; plain "7" adds nothing.
  if (value == percent) {
    if (!isPlainNumber(word, percent)) {
      add("-p " + quoted(word) + " was read as " + std::to_string(percent) +
          "% (a whole percentage from 1 to 100 is expected)");
    }
    return;
  }
  // The first character alone picks the wording: a sign or digit means a number outside 1 to 100,
  // anything else means no number at all.
  const bool number = word[0] == '+' || (word[0] >= '0' && word[0] <= '9');
  if (!number) {
    // Said outright that the word was not taken as the path, since parsing consumed it as -p's
    // argument.
    add("-p took " + quoted(word) + " as its percentage: it is not a number, so " +
        std::to_string(percent) + "% is used (and it is not taken as the path)");
  } else {
    add("-p " + quoted(word) + " is not a percentage from 1 to 100, so " +
        std::to_string(percent) + "% is used");
  }
}

void OptionNotes::nameLooksLikeOption(char letter, const char* word) {
  add(option(letter) + " took " + quoted(word) + " as its file name, not as an option");
}

void OptionNotes::nameMissing(char letter) {
  add(option(letter) + " is the last word and names no file: it is ignored");
}

void OptionNotes::pathReplaced(const char* earlier, const char* later) {
  add("two paths given: " + quoted(later) + " is used, " + quoted(earlier) + " is ignored");
}

void OptionNotes::fileReplaced(char letter, const char* earlier, const char* later) {
  add(option(letter) + " given twice: " + quoted(later) + " is used, " + quoted(earlier) +
      " is ignored");
}

void OptionNotes::dataFileRepeated() { add("-c given twice: one data file is written"); }

void OptionNotes::unknownOption(const char* word) {
  add("unknown option " + quoted(word) + ": the usage follows");
}

void OptionNotes::analyzerIgnored(const char* analyzerName) {
  add("-i and -a both given: the -i list is scanned, -a " + quoted(analyzerName) +
      " is ignored");
}

void OptionNotes::pathIgnored(const char* path, char letter) {
  add("the path " + quoted(path) + " is ignored: " + option(letter) + " says what is read");
}

void OptionNotes::outputFileFailed(const char* name, int error) {
  // error is the errno from the failed open, or ENAMETOOLONG when the name was refused before
  // opening; strerror gives its text.
  add("the report file " + std::string(name) + " could not be created (" +
      std::strerror(error) + "): the report went to standard output instead");
}
