#include "BasicTools.h"

#include <gtest/gtest.h>

namespace
{

struct PathCase
{
    const char* path;
    const char* expected;
};

TEST(BasicToolsPaths, GetParentFolder)
{
    const PathCase cases[] = {
        {"C:/a/b/file.txt", "C:/a/b"}, {"C:\\a\\b\\", "C:/a"}, {"C:/a/b/", "C:/a"}, {"file.txt", ""},
        {"C:\\file", "C:"},            {"/", ""},              {"/usr/bin", "/usr"}, {"/a//b//", "/a/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolder(c.path), c.expected) << c.path;
}

} // namespace
