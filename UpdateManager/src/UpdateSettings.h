#pragma once

#include <string>
#include <vector>

namespace Tarvel::UpdateManager
{

// The user's update settings: "update.json" in the per-user settings folder of the program
// ($XDG_CONFIG_HOME/Tarvel/<product>/). Every address and header is empty unless the user
// sets it; with no server address no check is made. Read by the console's controller and by
// the updater program.
// Threads: a value; LoadUpdateSettings reads the file on the calling thread, any thread.
struct UpdateSettings
{
    std::string server;
    std::string alternativeServer1;
    std::string alternativeServer2;
    std::string headerName;
    std::string headerValue;
    std::string checkHeaderValue;
    // What of the file could not be used, one sentence each (also logged): a program with no
    // log of its own says them where its user reads.
    std::vector<std::string> notes;
};

inline constexpr const char* kUpdateSettingsFileName = "update.json";

// The settings folder; empty when no configuration folder is known.
std::string UpdateSettingsFolder(const std::string& product = "Quillet Console");
// Reads the settings file of the folder; missing keys, a missing file or a malformed one
// (logged) leave the fields empty.
UpdateSettings LoadUpdateSettings(const std::string& folder);

} // namespace Tarvel::UpdateManager
