// Name pools for generated documents.
#include "tools/zdx/gen_names.h"

#include <vector>

namespace {

// A function-local static is built on the first call and shared afterwards, so the references
// returned by AttachmentName stay valid for the rest of the run.
const std::vector<std::string>& Names() {
  // One entry is written as two adjacent literals because a hex escape would otherwise swallow the
  // hex-digit letter after it; the two literals join into a single name.
  static const std::vector<std::string> names = {
      "report.pdf",
      "budget-2026.xlsx",
      "minutes-2025-11-04.docx",
      "presentation.pptx",
      "IMG_2043.JPG",
      "photo_0012.jpg",
      "scan0001.pdf",
      "contract_signed.pdf",
      "invoice-10443.pdf",
      "logo.png",
      "notes.txt",
      "meeting notes.docx",
      "Q3 results.xlsx",
      "project-plan.mpp",
      "backup.zip",
      "archive-2019.zip",
      "setup.exe",
      "training-video.mp4",
      "recording.wav",
      "database-dump.sql.gz",
      "\xc3\x9c"
      "bersicht.pdf",
      "r\xc3\xa9sum\xc3\xa9.docx",
      "agenda.ics",
      "diagram.vsdx",
      "drawing.dwg",
      "data.csv",
      "travel-expenses.xlsx",
      "handbook-v2.pdf",
      "specs.docx",
      "screenshot 2024-05-01.png",
      "price list.xls",
      "newsletter.html",
      "signature.gif",
      "README.md",
      "install-guide.pdf",
      "mailbox-export.pst",
      "disk-image.iso",
      "vm-snapshot.vmdk",
      "customer-list.xlsx",
      "memo.rtf",
      "letter.doc",
      "forecast 2026.xlsx",
      "org chart.pdf",
      "floor-plan.pdf",
      "brochure.pdf",
      "training.pptx",
      "audit-log.txt",
      "certificate.p7s",
  };
  return names;
}

const char* const kSubjects[] = {
    "Quarterly report", "Re: budget for next year",
    "Meeting notes",    "Fwd: photos from the trip",
    "Contract draft",   "Travel expenses",
    "Project plan",     "Invoice",
    "Weekly status",    "Re: Re: install guide",
};

}  // namespace

uint32_t AttachmentNameCount() { return static_cast<uint32_t>(Names().size()); }

// The index wraps modulo the pool size, so any value is accepted: with the 48 names here, index 49
// gives the same name as index 1.
const std::string& AttachmentName(uint32_t index) { return Names()[index % Names().size()]; }

std::string AttachmentVariantName(uint32_t index, uint32_t variant) {
  const std::string& base = AttachmentName(index);
  if (variant == 0) return base;
  // The shown number is variant plus one, widened to 64 bits so that the largest variant cannot
  // wrap to 0. Variant 1 on report.pdf gives report (2).pdf.
  std::string suffix = " (" + std::to_string(static_cast<uint64_t>(variant) + 1) + ")";
  // The suffix goes before the first dot, so database-dump.sql.gz with variant 2 becomes
  // database-dump (3).sql.gz. A name with no dot, or one that starts with a dot, gets the suffix
  // at the end.
  size_t dot = base.find('.');
  if (dot == std::string::npos || dot == 0) return base + suffix;
  return base.substr(0, dot) + suffix + base.substr(dot);
}

uint32_t SubjectCount() { return sizeof kSubjects / sizeof kSubjects[0]; }

// Wraps like AttachmentName, over the ten subjects.
const char* Subject(uint32_t index) { return kSubjects[index % SubjectCount()]; }
