// What a program test starts its programs with and watches them through: the child processes,
// the private folders and simulator daemon, and the X server. Includes Xlib: a source that
// includes Poco or JUCE headers includes ProgramChild.h and ProgramSession.h first and
// ProgramXServer.h after them.
#pragma once

#include "ProgramChild.h"
#include "ProgramSession.h"
#include "ProgramXServer.h"
