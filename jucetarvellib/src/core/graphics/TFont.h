#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include <juce_graphics/juce_graphics.h>

#include "CSingleton.h"
#include "core/graphics/CaseChecker.h"

namespace Tarvel::JuceTarvelLib
{

// Font files shipped in the resources' "fonts/" folder.
extern const std::string InterRegularFontFile;  // "Inter-Regular.ttf": the interface's text font
extern const std::string InterSemiBoldFontFile; // "Inter-SemiBold.ttf"
extern const std::string FontAwesomeFontFile;   // "fontawesome-webfont.ttf": arrows and symbols
extern const std::string TarvelIconFontFile;    // "Tarvel.ttf": the framework's own icons

// Turns a font name into a juce::Font: an installed typeface name (Windows face names map to
// their installed stand-ins first) or the name of a file of the resources' "fonts/" folder,
// which is read once into an in-memory typeface. Every font made is cached under the name it
// was asked for, and the first name asked for each typeface is remembered, so that a font can
// be written back into a description under that name.
// The caches belong to the message thread; only the creation of the instance is guarded.
class TFont : public CSingleton<TFont>, public CaseChecker
{
    friend class CSingleton<TFont>;

public:
    // A copy of the cached font of the name, made on first request. A name that is neither an
    // installed typeface nor a file of "fonts/" throws CException (nothing is cached, so a
    // later request tries again); a file from which no typeface can be made gives JUCE's
    // default font, with an error logged.
    juce::Font GetFont(const std::string& name);

    // The typeface of the file "fonts/" + fileName found on the resource search path; null
    // when the file holds no font. Throws CException when the file is missing or unreadable.
    juce::Typeface::Ptr LoadFont(const std::string& fileName);

    // The name the font's typeface was first asked for, else its typeface name.
    std::string GetFontName(const juce::Font& font) const;

    // Starts the look-up of the font folders (Platform::FindProgramFontFoldersAhead) and JUCE's
    // read of their font files (LimitToolkitFontScan's folders) on threads of their own, so that
    // the program's start goes on meanwhile: the read takes milliseconds, and the instance made
    // next waits for its end. Call once, on the thread that makes the instance, while no other
    // thread reads or writes the environment, and before anything asks JUCE for a face (JUCE's
    // list of faces is made by the first thread that asks, unguarded). Without a thread the
    // instance reads them itself, as it would without this call.
    static void ReadInstalledFacesAhead();
    // Waits for the end of a read started ahead that no instance has waited for: JUCE's
    // shutdown deletes the list of faces it fills, and JUCE's desktop, as it is made, closes a
    // file number twice (its settings child's pipe), which can be one the read has open. The
    // program calls it before the desktop is made, at a start that ends before its window, and
    // at its quit.
    static void EndReadAhead();

private:
    TFont();

    std::map<std::string, juce::Font> m_fontCache;
    juce::StringArray m_systemTypefaceNames;
    std::unordered_map<std::string, std::string> m_requestedNames; // typeface name -> first requested name
};

} // namespace Tarvel::JuceTarvelLib
