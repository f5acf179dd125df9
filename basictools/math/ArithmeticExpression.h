#pragma once

#include <string>
#include <string_view>

#include <tsl/robin_map.h>

// Evaluates the small arithmetic and logical expressions of interface descriptions
// over named values supplied by the caller, in double precision.
// Throws Tarvel::CException on any error, with a caret line pointing at the position.
class ArithmeticExpression
{
public:
    using ConstantMap = tsl::robin_map<std::string, double>;

    static double Evaluate(std::string_view text, const ConstantMap& constants);
};
