#pragma once

#include <string>

// "where: message" on standard error.
void Report(const std::string& where, const std::string& message);

// The failure in flight (call it in a catch block), in FailureLine's words.
void ReportFailure(const std::string& where);

// What korvex-cli offers for a movie whose header is damaged.
inline constexpr char kRepairAdvice[] = "--repair may mend it";
