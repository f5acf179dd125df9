// Evaluates arbitrary text over a few constants; errors must come as Tarvel::CException.
// Both constant-table kinds must agree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "CException.h"
#include "math/ArithmeticExpression.h"

namespace
{

// Turns the library's exception into false and leaves value untouched in that case. An exception
// of any other type passes through and ends the run as a failure.
template <class Constants>
bool Evaluate(std::string_view text, const Constants& constants, double& value)
{
    try
    {
        value = ArithmeticExpression::Evaluate(text, constants);
        return true;
    }
    catch (const Tarvel::CException&)
    {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ArithmeticExpression::ConstantMap hashConstants{
        {"PW", 400.0}, {"PH", 30.0}, {"FILL", 1.0}, {"x", -2.5}, {"A${B}", 3.0}, {"or", 0.0},
    };
    // Filled from the first table, so both hold the same names and values and a differing result
    // can only come from the evaluation.
    static const ArithmeticExpression::OrderedConstantMap orderedConstants(hashConstants.begin(), hashConstants.end());

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double fromHash = 0.0;
    double fromOrdered = 0.0;
    const bool hashOk = Evaluate(text, hashConstants, fromHash);
    const bool orderedOk = Evaluate(text, orderedConstants, fromOrdered);
    // The numbers must match exactly, without a tolerance. NaN never equals itself, so two NaN
    // results are accepted explicitly; when both evaluations fail, the values are not compared.
    if (hashOk != orderedOk ||
        (hashOk && fromHash != fromOrdered && !(std::isnan(fromHash) && std::isnan(fromOrdered))))
    {
        std::abort();
    }
    return 0;
}
