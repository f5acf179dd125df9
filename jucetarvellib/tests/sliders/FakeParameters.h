// The shared fake parameter registry lives beside the other test helpers.
#pragma once

#include "../support/FakeParameters.h"
