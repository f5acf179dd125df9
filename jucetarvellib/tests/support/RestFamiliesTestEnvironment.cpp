// Linked into the test programs that build the framework's rest: registers its families with the
// builder before the first test, on the message thread that the programs' main has set up.
#include <gtest/gtest.h>

#include "rest/builder/RestFamilies.h"

namespace
{

class RestFamiliesTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { Tarvel::JuceTarvelLib::RegisterRestFamilies(); }
};

[[maybe_unused]] ::testing::Environment* const kRestFamiliesTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new RestFamiliesTestEnvironment);

} // namespace
