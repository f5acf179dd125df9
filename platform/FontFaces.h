#pragma once

#include <chrono>
#include <functional>
#include <string>

// Interface descriptions name Windows typefaces. Each one that Linux lacks maps to the
// installed face with the same metrics (Liberation, from fonts-liberation); any other name
// comes back unchanged.
namespace Tarvel::Platform
{

std::string MapWindowsFaceName(const std::string& faceName);

// The folders that hold the faces the programs draw with (Inter, Font Awesome, the
// replacements of the Windows faces, and the desktop's sans-serif, serif and monospace faces),
// as fontconfig finds them, joined by ';'. Empty when fontconfig finds none.
std::string ProgramFontFolders();

// JUCE reads every font file of every folder fontconfig knows, with FreeType, the first time a
// program asks for a system face: 50 ms here, seconds on a desktop with many fonts, before the
// window shows. Unless the user set JUCE_FONT_PATH, points it at ProgramFontFolders(), so that
// JUCE reads only the folders of the faces the programs use. Call before the first font, on the
// thread that makes it; takes the folders FindProgramFontFoldersAhead found when it was called.
// Waits for fontconfig at most kFontLookupLimit (its configuration a FIFO holds it for good):
// past it, says so on standard error and points JUCE at the folders Debian puts those faces in.
void LimitToolkitFontScan();
inline constexpr std::chrono::milliseconds kFontLookupLimit{5000};

// LimitToolkitFontScan for a scan that takes the folders one at a time, which then goes on while
// fontconfig looks for the next: with JUCE_FONT_PATH naming the first folder it finds, start()
// (JUCE's first look at its faces reads that folder), then add(folder) for each further one, in
// the order fontconfig found them. JUCE_FONT_PATH ends as LimitToolkitFontScan leaves it, and
// the folders read are the same; what a fontconfig that gave no answer in time had named by
// then stays read beside the folders Debian puts the faces in. A JUCE_FONT_PATH the user set is
// kept and read by start() alone, and so is no folder at all (JUCE then reads fontconfig's file).
void ScanToolkitFontFoldersAsFound(const std::function<void()>& start,
                                   const std::function<void(const std::string&)>& add);

// Starts ProgramFontFolders() on a thread of its own (fontconfig's configuration takes a few
// milliseconds to load), so that the program's start goes on meanwhile; LimitToolkitFontScan
// then waits for its answer. Once a process, before its first font; later calls do nothing.
void FindProgramFontFoldersAhead();

// Adds JUCE_FONT_PATH to the environment, empty (which JUCE and LimitToolkitFontScan take as
// unset), where it is not there: LimitToolkitFontScan then sets its value in place, which other
// threads may read meanwhile, while a new variable moves glibc's array of them under such
// threads. Call while no other thread reads or writes the environment.
void ReserveToolkitFontPath();

} // namespace Tarvel::Platform
