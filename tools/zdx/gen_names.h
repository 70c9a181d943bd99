// File names and subjects for generated documents: a pool of everyday names, and numbered
// variants ("report (2).pdf") when two different files would otherwise look the same.
#pragma once

#include <cstdint>
#include <string>

uint32_t AttachmentNameCount();
const std::string& AttachmentName(uint32_t index);
// The pool name itself for variant 0; otherwise the name with " (variant+1)" before its
// extension.
std::string AttachmentVariantName(uint32_t index, uint32_t variant);

uint32_t SubjectCount();
const char* Subject(uint32_t index);
