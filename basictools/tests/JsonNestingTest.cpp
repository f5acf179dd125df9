#include <gtest/gtest.h>

#include <string>

#include "JsonNesting.h"

TEST(JsonNesting, CountsOnlyBracketsOutsideStrings)
{
    struct Case
    {
        std::string text;
        size_t limit;
        bool within;
    };
    const Case cases[] = {
        {"", 0, true},
        {"{}", 1, true},
        {"{}", 0, false},
        {R"({"a":[1,{"b":2}]})", 3, true},
        {R"({"a":[1,{"b":2}]})", 2, false},
        {"[][][]", 1, true},              // siblings do not add up
        {R"(["[[[[", "{{{{"])", 1, true}, // brackets inside strings
        {R"(["\"[[[["])", 1, true},       // an escaped quote does not end the string
        {R"(["\\", [[]]])", 2, false},    // an escaped backslash does
        {"]]]][[[[", 2, false},           // stray closers do not buy depth
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonNestingWithin(c.text, c.limit), c.within) << c.text << " / " << c.limit;
}
