#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

// One source of a "for" node: a list of values or a range of integers or letters. While the
// loop runs, its current value is published as a text constant and, when numeric and asked
// for, as a double constant of the same name.
// Threads: message thread only, as the builder that reads descriptions.
class ForLoopVariable
{
public:
    // A list variable; values must not be empty.
    ForLoopVariable(std::string variableName, std::vector<std::string>&& listValues);
    // A range variable from first to last (both integers, or both single letters).
    ForLoopVariable(std::string variableName, std::string firstValue, std::string lastValue, bool isDescending,
                    bool isInclusive, int32_t stepSize, bool isNumeric);

    // Moves to the next value and publishes it; false once the variable is exhausted, its
    // constants then removed. The first call adds the constants: an existing name is an error.
    bool Advance(BasicShared& context, bool publishDoubles);
    // Removes the constants this variable published, if any are still there.
    void Withdraw(BasicShared& context);

    std::string name;
    std::string first;
    std::string last;
    std::string current;
    bool descending = false;
    bool inclusive = true;
    int32_t step = 1;
    bool numeric = false;
    std::vector<std::string> values;
    size_t index = 0;

private:
    bool IsList() const { return !values.empty(); }
    void Publish(BasicShared& context, bool publishDoubles, bool firstTime);

    int64_t m_currentNumber = 0;
    bool m_publishedText = false;
    bool m_publishedDouble = false;
};

// The variables of a "for" node, in source order; throws Tarvel::CException on a malformed node.
// Steps below 1, ranges that are not a whole number of steps and empty lists are refused, so
// that every loop ends.
std::vector<ForLoopVariable> ExpandForNode(const rapidxml::xml_node<>& forNode, BasicShared& context);

// Runs body once per pass of the "for" node, with every variable's current value published.
// All the loop's constants are removed when it ends, whether normally or by an exception.
// Each pass counts against the context's expansion budget.
void RunForLoop(const rapidxml::xml_node<>& forNode, DeclarativeUI::SShared& context, bool publishDoubles,
                const std::function<void()>& body);

} // namespace Tarvel::JuceTarvelLib
