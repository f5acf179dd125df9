#pragma once

#include "VirtualDriver.h"

#include <string>

namespace qcsim {

// The driver instance of this process, created on first use from the scenario file named by
// QC_SIM_SCENARIO (the default scenario when unset).
VirtualDriver& Instance();

// The scenario of QC_SIM_SCENARIO, or the default one. Throws ScenarioError.
Scenario ScenarioFromEnvironment();

}  // namespace qcsim
