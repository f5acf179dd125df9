#include <gtest/gtest.h>

#include <string>

#include "NameCharacterSets.h"

TEST(NameCharacterSetsTest, ContentsAndLengths)
{
    const std::string names = AllowedNameCharacters;
    const std::string extra = AdditionalTextCharacters;
    EXPECT_EQ(names.size(), 74u);
    EXPECT_EQ(names.substr(62), "._- (){}[]&'");
    EXPECT_EQ(extra, "+,;:!?=<>#/\\\"");
    EXPECT_EQ(extra.size(), 13u);

    for (char c : names + extra)
    {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20u);
        EXPECT_LT(static_cast<unsigned char>(c), 0x7fu);
    }
    for (char c : {'"', '/', '\\'})
    {
        EXPECT_EQ(names.find(c), std::string::npos) << c;
        EXPECT_NE(extra.find(c), std::string::npos) << c;
    }
    // No character twice, so their concatenation is a set too.
    const std::string all = names + extra;
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all.find(all[i]), i) << all[i];
}
