// The precompiled header of the test programs: the programs' one and GoogleTest.
#pragma once

#include "ProgramPch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
