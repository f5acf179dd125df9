#pragma once

// The helper lives with the popups it finds; this name stays for the views that include it here.
#include "widgets/windows/PopupsHelper.h"
