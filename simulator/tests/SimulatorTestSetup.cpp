#include "TestMain.h"

#include <cstdlib>

namespace
{

// The tests choose their scenarios themselves.
const TestMain::Step kSimulatorOwnScenarios(TestMain::Stage::Start, [] { ::unsetenv("QC_SIM_SCENARIO"); });

} // namespace
