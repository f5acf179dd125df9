#pragma once

#include "../core/VirtualDriver.h"
#include "../daemon/RemoteDriver.h"

#include <string>

namespace qcsim
{

// The driver instance of this process, created on first use from the scenario file named by
// QC_SIM_SCENARIO (the default scenario when unset).
VirtualDriver& Instance();

// The simulator daemon's client when QC_SIM_DAEMON is set (a socket path, or 1 for the
// default one), else null: the in-process driver serves.
daemon::RemoteDriver* Remote();

// The scenario of QC_SIM_SCENARIO, or the default one. Throws ScenarioError.
Scenario ScenarioFromEnvironment();

} // namespace qcsim
