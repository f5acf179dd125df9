/*
 * Works out the machine's special modes from marker files, looking in the user's folder before the
 * system one. The version without arguments finds the folders and hands them to the one that does
 * the work. Nothing is cached, so a changed file takes effect on the next call.
 */
#include "SoundDesignModes.h"

#include "platform/PlatformFolders.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The file in the first folder that has it; empty when neither has.
std::filesystem::path SoundDesignModesFind(const std::string& userFolder, const std::string& systemFolder,
                                           const char* name)
{
    std::error_code error;
    for (const std::string& folder : {userFolder, systemFolder})
    {
        if (folder.empty())
            continue;
        // The first match wins, so a user file starting with "0" switches off a mode that the
        // system file enables.
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        if (std::filesystem::exists(path, error))
            return path;
    }
    return {};
}

} // namespace

SoundDesignModes GetSoundDesignModes(const std::string& userFolder, const std::string& systemFolder)
{
    SoundDesignModes modes;
    const bool validatorFile = !SoundDesignModesFind(userFolder, systemFolder, "validatormode.txt").empty();
    const std::filesystem::path soundDesign = SoundDesignModesFind(userFolder, systemFolder, "sounddesignmode.txt");
    if (soundDesign.empty())
    {
        // Validator mode needs the sound-design file to be absent; a file that merely says "0"
        // still suppresses it.
        modes.validatorMode = validatorFile;
        return modes;
    }
    modes.soundDesignFile = true;
    // An empty or unreadable file counts as enabled.
    std::ifstream file(soundDesign);
    char first = '\0';
    modes.soundDesignEnabled = !(file.get(first) && first == '0');
    return modes;
}

SoundDesignModes GetSoundDesignModes()
{
    std::string configHome;
    const std::string userFolder = Platform::GetConfigHome(configHome) ? configHome + "/Tarvel" : std::string();
    return GetSoundDesignModes(userFolder, "/etc/Tarvel");
}

} // namespace Tarvel::JuceTarvelLib
