// The banner, the usage text, the version line and the completion line.
#include "report/banner.h"

#include "common/version.h"

namespace {

// The leading newline and the %d.%d pair, filled from kVersionMajor and kVersionMinor, are shared
// by the console and report copies.
constexpr const char* kTitle =
    "\nArvene Pellin Corvid Attachment and Object Service Estimator, Version %d.%d\n";
constexpr const char* kRights =
    "Copyright (c) 2026 the velkest developers. Provided as is, without warranty.\n";
constexpr int kVersionMajor = VELKEST_VERSION_MAJOR;
constexpr int kVersionMinor = VELKEST_VERSION_MINOR;
constexpr int kDefaultPercent = 50;

}  // namespace

void PrintBanner(ReportOutput& out, const char* reportFilePath, const char* dataFilePath) {
  if (reportFilePath != nullptr) {
    ConsolePrintf(out, kTitle, kVersionMajor, kVersionMinor);
    // kRights already ends in a newline, so this extra one leaves a blank line before the file
    // name on the console.
    ConsolePrintf(out, "%s\n", kRights);
    ConsolePrintf(out, "\tWriting output to file %s\n\n", reportFilePath);
  }
  if (dataFilePath != nullptr) {
    ConsolePrintf(out, "Writing attachment data to file, %s, for post processing\n",
                  dataFilePath);
  }
  // ReportPrintf writes to the report file when one is open, else to the console, so without -o
  // the title appears once, on the console.
  ReportPrintf(out, kTitle, kVersionMajor, kVersionMinor);
  ReportPrintf(out, "%s", kRights);
}

void PrintBanner(Run& run) {
  // A path is passed only while its file is open; a null path makes the banner leave that line
  // out.
  PrintBanner(run.out, run.files.outputFile != nullptr ? run.files.outputPath : nullptr,
              run.files.dataFile != nullptr ? run.files.dataFilePath : nullptr);
}

void PrintUsage(Run& run) {
  // The banner comes first, so with -o the usage text goes to the report file after the title.
  PrintBanner(run);
  ReportPrintf(run.out, "\nvelkest <directory or filename> [OPTIONS]\n");
  ReportPrintf(run.out, "    -a <filename>   Analyze .csv file created with the -c option.\n");
  ReportPrintf(
      run.out,
      "                    If the file ext is .ind then file is a list of .csv files.\n");
  ReportPrintf(
      run.out,
      "    -c              Output attachment data to a .csv file to be analyzed later.\n");
  ReportPrintf(run.out, "    -h              Display this message.\n");
  ReportPrintf(run.out,
               "    -i <filename>   Process a text file containing a list of databases.\n");
  ReportPrintf(run.out, "    -o <filename>   Output to file.\n");
  ReportPrintf(
      run.out,
      "    -p <percent>    Estimate the estimate, analyzing a percentage of databases.\n");
  // %% prints a literal percent sign: with kDefaultPercent 50 the line reads "50% is the default."
  ReportPrintf(run.out, "                    %d%% is the default.\n", kDefaultPercent);
  ReportPrintf(run.out, "    -v              Verbose, display's file information.\n");
  ReportPrintf(run.out, "\nNote: Default input path is data directory.\n");
  ReportPrintf(run.out, "\n");
}

void PrintVersion(Run& run) { ConsolePrintf(run.out, "velkest %s\n", VELKEST_VERSION_TEXT); }

void PrintCompletion(Run& run) {
  // Keyed on outputFileOpened, set during option parsing, not on whether the file is still open
  // now.
  if (run.files.outputFileOpened)
    ConsolePrintf(run.out, "\t\nArvene VELK Estimator Complete.\n\n");
}
