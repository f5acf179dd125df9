#pragma once

#include <ostream>
#include <string>
#include <vector>

// The updater's command line (its external interface):
//   quillet-updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG ...]
// Pure text handling, no display needed: a bad command line is answered before JUCE starts.
namespace Tarvel::Updater
{

// Threads: a value, parsed on the updater's main thread (its message thread) before the window
// starts, then only read there.
struct UpdaterCommandLine
{
    bool valid = false;
    bool help = false;    // "--help" or "-h" before "--": the usage is asked for
    bool version = false; // "--version" or "-V" before "--": the version is asked for
    std::string sku;
    std::string server;   // empty: the "server" of the user's update settings
    std::string affinity; // empty: no update channel is sent
    // What follows "--", kept exactly as given: an argument vector needs no quoting. The first
    // names the program to start again.
    std::vector<std::string> relaunchArguments;
};

inline constexpr const char* kUsageLine = "Usage: quillet-updater --product-sku SKU [--server URL] [--affinity "
                                          "AFFINITY] [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]";
inline constexpr const char* kExampleLine = "Example: quillet-updater --product-sku myproduct --affinity staging -- "
                                            "\"/opt/Tarvel/My Product/my-product\" myarg1 "
                                            "myarg2";
// Appended to the relaunch arguments unless the install completed.
inline constexpr const char* kDisableAutoUpdate = "--disable-auto-update";

// arguments: the process's argument vector without its element 0. Option words are exact and
// case-sensitive; a value is taken as it is, even when it begins with "--"; a repeated option
// replaces the earlier value; "--help" and "-h" ask for the usage, "--version" and "-V" for the
// version; other words before "--" are ignored. Invalid when an option lacks its value or the SKU is empty.
UpdaterCommandLine ParseUpdaterCommandLine(const std::vector<std::string>& arguments);

// The usage and example lines, each ended and flushed.
void WriteUsage(std::ostream& out);

// What the relaunch starts with, as the end of the program decides it: the given arguments,
// then "--disable-auto-update" unless the install completed.
void AddRelaunchFlag(std::vector<std::string>& relaunchArguments, bool installComplete);

// Whether the end of the program starts something: every ending of a run does, when there is
// a program to start.
bool ShouldRelaunch(const std::vector<std::string>& relaunchArguments);

} // namespace Tarvel::Updater
