// For the test programs that read the widgets' and menus' notices: the "gui" category logs at
// notice level.
#include "TestMain.h"

#include "CLog.h"

namespace
{

const TestMain::Step kGuiNoticesTestSetup(TestMain::Stage::Start,
                                          [] { CLog::GetInstance()->SetCategoryLevel("gui", CLog::Notice); });

} // namespace
