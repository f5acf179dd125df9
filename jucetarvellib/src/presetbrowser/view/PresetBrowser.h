#pragma once

// The preset browser view lives with the other browser views.
#include "presetbrowser/views/PresetBrowser.h"
