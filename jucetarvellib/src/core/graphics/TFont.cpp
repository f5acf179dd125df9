#include "core/graphics/TFont.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "core/graphics/text/ScriptFallbackTypeface.h"
#include "platform/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Tarvel::JuceTarvelLib
{

const std::string InterRegularFontFile = "Inter-Regular.ttf";
const std::string InterSemiBoldFontFile = "Inter-SemiBold.ttf";
const std::string FontAwesomeFontFile = "fontawesome-webfont.ttf";
const std::string TarvelIconFontFile = "Tarvel.ttf";

namespace
{

// JUCE hands memory fonts to FreeType without checking that a face was made, and then picks
// a character map that may not exist: bytes that are no font would crash it. Ask FreeType first.
bool HoldsUsableFace(const std::vector<char>& bytes)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool usable = false;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()),
                           0, &face) == 0)
    {
        usable = face->num_charmaps > 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return usable;
}

std::mutex g_aheadMutex;
std::future<void> g_readAhead;

// The read started ahead, waited for; nothing when none was started (or it was taken).
void WaitForFacesReadAhead()
{
    std::future<void> started;
    {
        std::lock_guard<std::mutex> lock(g_aheadMutex);
        started = std::move(g_readAhead);
    }
    if (started.valid())
        started.wait();
}

} // namespace

void TFont::ReadInstalledFacesAhead()
{
    // The variable is there before the thread sets its value: a new variable makes glibc move
    // the environment's array, under threads that read it meanwhile; a value is set in place.
    Platform::ReserveToolkitFontPath();
    Platform::FindProgramFontFoldersAhead();
    std::promise<void> read;
    std::future<void> done = read.get_future();
    try
    {
        std::thread([read = std::move(read)]() mutable {
            // JUCE reads each folder as fontconfig names it, while fontconfig looks for the next.
            Platform::ScanToolkitFontFoldersAsFound(
                [] { juce::Font::findAllTypefaceNames(); },
                [](const std::string& folder) { juce::Typeface::scanFolderForFonts(juce::File(folder)); });
            read.set_value();
        }).detach();
    }
    catch (const std::system_error&)
    {
        return; // no thread: the instance reads them
    }
    std::lock_guard<std::mutex> lock(g_aheadMutex);
    g_readAhead = std::move(done);
}

void TFont::EndReadAhead()
{
    WaitForFacesReadAhead();
}

TFont::TFont()
{
    // JUCE reads the font folders the first time it is asked for names: only those of the
    // faces the programs use.
    WaitForFacesReadAhead();
    Platform::LimitToolkitFontScan();
    m_systemTypefaceNames = juce::Font::findAllTypefaceNames();
    m_systemTypefaceNames.add(juce::Font::getDefaultSansSerifFontName());
    m_systemTypefaceNames.add(juce::Font::getDefaultSerifFontName());
    m_systemTypefaceNames.add(juce::Font::getDefaultMonospacedFontName());
}

juce::Font TFont::GetFont(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto cached = m_fontCache.find(name); cached != m_fontCache.end())
        return cached->second;

    juce::Font font;
    const std::string faceName = Platform::MapWindowsFaceName(name);
    if (m_systemTypefaceNames.contains(juce::String(faceName), false))
    {
        font.setTypefaceName(juce::String(faceName));
    }
    else
    {
        TLOG("gui", CLog::Info, "Font " << name << " not available on the system");
        const juce::Typeface::Ptr typeface = LoadFont(name);
        if (typeface == nullptr)
        {
            TLOG("gui", CLog::Error, "Font " << name << " could not be loaded.");
            return juce::Font();
        }
        font = juce::Font(typeface);
    }

    m_requestedNames.try_emplace(font.getTypefaceName().toStdString(), name);
    m_fontCache.emplace(name, font);
    return font;
}

juce::Typeface::Ptr TFont::LoadFont(const std::string& fileName)
{
    const std::string relative = "fonts/" + fileName;
    std::string folder;
    if (!Resources::GetInstance()->FindFile(relative, folder))
        throw CException("Font " + fileName + " not existing on folder fonts/",
                         "Tarvel::JuceTarvelLib::TFont::LoadFont", __LINE__);

    const std::string path = folder + relative;
    CheckPathCase(path);

    // Only a regular file holds a face: a folder (an empty font name names "fonts/" itself)
    // opens as a stream whose end lies at the largest offset.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error))
        return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CException("Failed to open file " + path, "Tarvel::JuceTarvelLib::TFont::LoadFont", __LINE__);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size <= 0)
        return nullptr;
    std::vector<char> bytes(static_cast<size_t>(size));
    file.read(bytes.data(), size);
    if (file.gcount() != size)
        return nullptr;
    file.close();

    if (!HoldsUsableFace(bytes))
        return nullptr;
    // FreeType keeps its own copy of the bytes; a typeface without a name holds no face.
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    // Names in any script: what the font lacks comes from fontconfig's fallback faces.
    return ScriptFallbackTypeface::Around(typeface, {path, 0});
}

std::string TFont::GetFontName(const juce::Font& font) const
{
    const std::string typefaceName = font.getTypefaceName().toStdString();
    if (const auto found = m_requestedNames.find(typefaceName); found != m_requestedNames.end())
        return found->second;
    return typefaceName;
}

} // namespace Tarvel::JuceTarvelLib
