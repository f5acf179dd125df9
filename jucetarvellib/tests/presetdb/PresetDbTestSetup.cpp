#include "TestMain.h"

#include "CLog.h"

namespace
{

// Every statement is logged at notice level; the tests look at those lines.
const TestMain::Step kPresetDbStatementNotices(TestMain::Stage::Start,
                                               [] { CLog::GetInstance()->SetCategoryLevel("database", CLog::Notice); });

} // namespace
