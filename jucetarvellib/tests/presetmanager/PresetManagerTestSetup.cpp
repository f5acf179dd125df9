#include "TestMain.h"

#include "CLog.h"

namespace
{

// The current preset's path is logged at info level; the tests look for it.
const TestMain::Step kPresetManagerPathInfo(TestMain::Stage::Start,
                                            [] { CLog::GetInstance()->SetCategoryLevel("preset", CLog::Info); });

} // namespace
