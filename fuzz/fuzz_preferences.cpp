// Reads an arbitrary file as the preferences file, saves what was read and reads it again.
// Loading must only ever report faults; saving never throws; what a successful save wrote
// must read back as the same entries in the same order (values holding a zero byte aside:
// the XML text cannot carry one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Controller/Preferences.h"

namespace
{

using namespace Tarvel::Baltaro;

const std::string& PreferencesPath()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz_prefs_XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            std::abort();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::filesystem::create_directories(folder + "/Tarvel/Quillet Console/tmp");
        return folder + "/Tarvel/Quillet Console/tmp/bt.pref.xml";
    }();
    return path;
}

bool HoldsZeroByte(const PreferenceEntries& entries)
{
    for (const auto& [name, value] : entries)
    {
        if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = PreferencesPath();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Preferences prefs(kControllerPreferencesFile);
    const bool loaded = prefs.Load();
    prefs.SetPref("LastConnectedDevice", "fuzz");
    const PreferenceEntries written = prefs.GetPrefs();
    if (!prefs.Save())
        return 0;

    Preferences again(kControllerPreferencesFile);
    if (!again.Load() && !HoldsZeroByte(written))
        std::abort();
    if (!HoldsZeroByte(written) && again.GetPrefs() != written)
        std::abort();
    (void)loaded;
    return 0;
}
