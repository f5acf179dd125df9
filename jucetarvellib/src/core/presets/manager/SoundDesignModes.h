#pragma once

// The machine's switches of the internal sound-design and validator modes: the marker files
// "sounddesignmode.txt" and "validatormode.txt" in the user's configuration folder
// ($XDG_CONFIG_HOME/Tarvel/) or, failing that, in /etc/Tarvel/. Read on each call; any thread.

#include <string>

namespace Tarvel::JuceTarvelLib
{

struct SoundDesignModes
{
    bool soundDesignFile = false;    // "sounddesignmode.txt" exists
    bool soundDesignEnabled = false; // it exists and its first character is not "0"
    bool validatorMode = false;      // "validatormode.txt" exists and the other does not
};

SoundDesignModes GetSoundDesignModes();
// The same, with the two folders given (the user's first).
SoundDesignModes GetSoundDesignModes(const std::string& userFolder, const std::string& systemFolder);

} // namespace Tarvel::JuceTarvelLib
