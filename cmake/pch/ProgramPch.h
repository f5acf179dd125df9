// The headers that nearly every benchmark and fuzz program reads, compiled once for all of them
// (cmake/Precompiled.cmake; the test programs' header adds GoogleTest). Only third-party and standard headers: the project's own
// headers change too often to be worth it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml.hpp>
#include <tsl/robin_map.h>
