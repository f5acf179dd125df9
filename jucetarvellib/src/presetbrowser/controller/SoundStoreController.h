#pragma once

// The sound store's controller, as the preset browser reaches it.

#include "soundstore/SoundStoreController.h"
