// The default mapping name, the rounding remainder and the expression error line.
#include <gtest/gtest.h>

#include "BasicToolsTestSupport.h"
#include "CLog.h"
#include "core/actions/values/Expression.h"
#include "core/widgets/MappingTexts.h"

namespace
{
using namespace Tarvel::JuceTarvelLib;

TEST(MappingTexts, DefaultNameIsOneSharedLinear)
{
    EXPECT_EQ(DefaultMappingName(), "linear");
    // Equal addresses mean that both calls return a reference to one and the same string, not two
    // strings of equal text.
    EXPECT_EQ(&DefaultMappingName(), &DefaultMappingName());
}

TEST(MappingTexts, RoundingRemainderIsTheHoldersFineDelta)
{
    Tarvel::MappingTools::PotardMappingHolder holder;
    holder.precision = 1;
    holder.precisionFinetune = 3;
    // The expected 0.035 is the gap between 1.235, the value at three decimals, and 1.2, the value
    // at one.
    EXPECT_NEAR(RoundingRemainder(holder, 1.2345f), 0.035f, 1e-6);
}

TEST(ExpressionLog, WritesTheErrorLineOnlyWhenErrorsAreOn)
{
    TestSupport::LogCapture capture;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Error);
    Expression::LogEvaluationError("gui", "Gain", "1+", "Missing operand");
    EXPECT_TRUE(capture.Contains("gui", CLog::Error,
                                 "[Expression]GainFailed to evaluate expression 1+. Error returned: Missing operand"));
    // Drops the line of the first call, so the check below sees only what the second call writes.
    capture.lines.clear();
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Except);
    Expression::LogEvaluationError("gui", "Gain", "1+", "Missing operand");
    EXPECT_TRUE(capture.lines.empty());
    // The logger is one shared instance. Left at Except, it would silence "gui" errors in later
    // tests.
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
}

} // namespace
