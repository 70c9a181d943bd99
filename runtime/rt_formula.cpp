// Selection formulas: only "@Attachments" is understood.
#include <cctype>
#include <cstring>

#include "runtime/rt.h"
#include "runtime/rt_state.h"

RtStatus RtFormulaCompile(const char* text, uint16_t length, RtFormula* formula,
                          RtStatus* compileError) {
  if (formula) *formula = 0;
  if (compileError) *compileError = 0;
  RtStatus status = 0;
  if (!rt::State().initialised) {
    status = RT_ERR_NOT_INITIALISED;
  } else if (formula == nullptr || (text == nullptr && length > 0)) {
    status = RT_ERR_BAD_ARGUMENT;
  } else {
    // @-functions are case-insensitive; blanks around the formula do not matter.
    const char* begin = text;
    const char* end = text + length;
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
    static const char kAttachments[] = "@Attachments";
    size_t n = static_cast<size_t>(end - begin);
    // The terminating NUL is left out, so exactly 12 characters must remain after trimming,
    // compared case-insensitively.
    bool match = n == sizeof kAttachments - 1;
    for (size_t i = 0; match && i < n; ++i) {
      match = std::tolower(static_cast<unsigned char>(begin[i])) ==
              std::tolower(static_cast<unsigned char>(kAttachments[i]));
    }
    if (match) {
      *formula = rt::AddHandle(rt::FormulaObject{});
      return 0;
    }
    status = RT_ERR_FORMULA;
  }
  // On every failure path, including the not-initialised one, compileError repeats the returned
  // status; success returns early and leaves it 0.
  if (compileError) *compileError = status;
  return status;
}

RtStatus RtMemFree(RtFormula formula) {
  if (!rt::State().initialised) return RT_ERR_NOT_INITIALISED;
  if (!rt::Find<rt::FormulaObject>(formula)) return RT_ERR_BAD_HANDLE;
  rt::Tables().handles.Remove(formula);
  return 0;
}
