#pragma once

// Decimal text to 32-bit numbers the way the programs' stored texts have always been read:
// leading blanks skipped, an optional sign, then digits up to the first other character. The
// errors carry the same texts on every platform.

#include <cstdint>
#include <string_view>

// std::invalid_argument "invalid stoi argument" without digits; std::out_of_range
// "stoi argument out of range" beyond 32 bits.
int32_t DecimalToInt32(std::string_view text);
// std::invalid_argument "invalid stoul argument" without digits; std::out_of_range
// "stoul argument out of range" above 4294967295. A minus sign negates modulo 2^32.
uint32_t DecimalToUnsigned32(std::string_view text);
// std::stof's reading (leading blanks, a sign, a number, the rest ignored): std::invalid_argument
// "invalid stof argument" without a number; std::out_of_range "stof argument out of range"
// beyond float.
float DecimalToFloat(std::string_view text);
