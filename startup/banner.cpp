// The banner, the usage text and the completion line.
#include "output/report_output.h"
#include "output/run_files.h"
#include "startup/driver.h"

namespace {

constexpr const char* kTitle =
    "\nArvene Pellin Corvid Attachment and Object Service Estimator, Version %d.%d\n";
constexpr const char* kRights =
    "Copyright (c) 2026 the velkest developers. Provided as is, without warranty.\n";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 5;
// Used here only in the usage text, which prints it with a literal percent sign ("%%").
constexpr int kDefaultPercent = 50;

}  // namespace

// With an output file, the title, rights and file path also go to the console; the report always
// starts with the title and rights. kTitle takes the two version integers.
void PrintBanner() {
  if (gRunFiles.outputFile != nullptr) {
    ConsolePrintf(kTitle, kVersionMajor, kVersionMinor);
    ConsolePrintf("%s\n", kRights);
    ConsolePrintf("\tWriting output to file %s\n\n", gRunFiles.outputPath);
  }
  if (gRunFiles.dataFile != nullptr) {
    ConsolePrintf("Writing attachment data to file, %s, for post processing\n",
                  gRunFiles.dataFilePath);
  }
  ReportPrintf(kTitle, kVersionMajor, kVersionMinor);
  ReportPrintf("%s", kRights);
}

// The banner comes first, so the usage text also goes to the console when an output file is open.
void PrintUsage() {
  PrintBanner();
  ReportPrintf("\nvelkest <directory or filename> [OPTIONS]\n");
  ReportPrintf("    -a <filename>   Analyze .csv file created with the -c option.\n");
  ReportPrintf(
      "                    If the file ext is .ind then file is a list of .csv files.\n");
  ReportPrintf(
      "    -c              Output attachment data to a .csv file to be analyzed later.\n");
  ReportPrintf("    -h              Display this message.\n");
  ReportPrintf("    -i <filename>   Process a text file containing a list of databases.\n");
  ReportPrintf("    -o <filename>   Output to file.\n");
  ReportPrintf(
      "    -p <percent>    Estimate the estimate, analyzing a percentage of databases.\n");
  ReportPrintf("                    %d%% is the default.\n", kDefaultPercent);
  ReportPrintf("    -v              Verbose, display's file information.\n");
  ReportPrintf("\nNote: Default input path is data directory.\n");
  ReportPrintf("\n");
}

// The completion line is printed only when an output file was opened.
void PrintCompletion() {
  if (gRunFiles.outputFileOpened) ConsolePrintf("\t\nArvene VELK Estimator Complete.\n\n");
}
