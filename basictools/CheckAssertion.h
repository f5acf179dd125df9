#pragma once

#include <string_view>

// A checked condition of the device state code: a false one is logged (category "internal",
// error) with its text and place, and raised as std::logic_error when the log configuration
// enables "internal" at the except level. Otherwise the caller carries on.
void CheckAssertion(bool condition, std::string_view conditionText, const char* fileName, int line,
                    std::string_view extra = {});
