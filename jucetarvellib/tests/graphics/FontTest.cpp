/*
 * Checks how TFont turns a name into a JUCE font: from a file in the fonts folder, from an
 * installed typeface or its substitute, or as the default font when a file cannot be read. The
 * tests share TFont's single instance, which the fixture destroys before and after each one so
 * that typefaces and names kept by one test do not reach the next. Tests that need particular
 * files put them into a ScopedResources folder before asking for the font. The last test compares
 * the faces JUCE knows with fontconfig's own list of installed files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <fontconfig/fontconfig.h>

#include "ImageFixtures.h"
#include "core/graphics/TFont.h"

using namespace Tarvel::JuceTarvelLib;
using GraphicsTest::ScopedResources;
using TestSupport::LogCapture;
using TestSupport::MessageOf;

namespace
{

// The fonts folder the build assembled.
std::filesystem::path BuiltFontsFolder()
{
    // Only an unset variable falls back to the compiled-in folder; an empty one gives the relative
    // path "fonts".
    const char* folder = std::getenv("QC_RESOURCE_DIR");
    return std::filesystem::path(folder != nullptr ? folder : QC_DEFAULT_RESOURCE_DIR) / "fonts";
}

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test needs a fresh instance, and the "gui" category is set to Debug so that the Info
        // message about a missing font is not filtered out before LogCapture sees it.
        TFont::DestroyInstance();
        CLog::GetInstance()->SetCategoryLevel("gui", CLog::Debug);
        // The icon font stands for the whole folder here. A skip in SetUp passes over the test's
        // body, but TearDown still runs.
        if (!std::filesystem::exists(BuiltFontsFolder() / TarvelIconFontFile))
            GTEST_SKIP() << "QC_RESOURCE_DIR does not hold the built fonts";
    }
    void TearDown() override { TFont::DestroyInstance(); }

    void CopyBuiltFont(const ScopedResources& resources, const std::string& name, const std::string& as)
    {
        std::filesystem::create_directories(resources.Resources() / "fonts");
        // The copy may bear another name than its source, which lets a good font take the place of
        // a broken one. copy_file throws if the target already exists, so a test has to remove the
        // old file first.
        std::filesystem::copy_file(BuiltFontsFolder() / name, resources.Resources() / "fonts" / as);
    }
};

} // namespace

TEST_F(FontTest, ShippedFontsLoadUnderTheirFileNames)
{
    // The test program sits one folder below the build folder: its search list reaches the
    // build's resource folder.
    for (const std::string& name :
         {InterRegularFontFile, FontAwesomeFontFile, TarvelIconFontFile, InterSemiBoldFontFile})
    {
        SCOPED_TRACE(name);
        const juce::Font font = TFont::GetInstance()->GetFont(name);
        ASSERT_NE(font.getTypefacePtr(), nullptr);
        // A file that cannot be loaded yields the default sans-serif font and not a null typeface,
        // so only this comparison shows that the file itself was used.
        EXPECT_NE(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
        EXPECT_FLOAT_EQ(font.getHorizontalScale(), 1.0f);
        EXPECT_FALSE(font.isUnderlined());
    }
    // GetFontName goes the opposite way to GetFont and must return the name that was asked for.
    // The icon font's typeface, for example, is called Tarvel, yet the file name comes back.
    EXPECT_EQ(TFont::GetInstance()->GetFontName(TFont::GetInstance()->GetFont(InterRegularFontFile)),
              InterRegularFontFile);
    EXPECT_EQ(TFont::GetInstance()->GetFontName(TFont::GetInstance()->GetFont(TarvelIconFontFile)), TarvelIconFontFile);
    // A font TFont never made is named by its typeface.
    EXPECT_EQ(TFont::GetInstance()->GetFontName(juce::Font("Some Face", 10.0f, juce::Font::plain)), "Some Face");
}

TEST_F(FontTest, IconFontHasAGlyphForEveryCodePointOfItsTable)
{
    const char* fromEnvironment = std::getenv("QC_SOURCE_DIR");
    const char* source = fromEnvironment != nullptr ? fromEnvironment : QC_DEFAULT_SOURCE_DIR;
    const juce::var table = juce::JSON::parse(juce::File(std::string(source) + "/resources/glyphs/Tarvel.json"));
    const juce::Array<juce::var>* glyphs = table["glyphs"].getArray();
    ASSERT_NE(glyphs, nullptr);
    ASSERT_FALSE(glyphs->isEmpty());

    const juce::Font font = TFont::GetInstance()->GetFont(TarvelIconFontFile);
    juce::Typeface* typeface = font.getTypefacePtr().get();
    ASSERT_NE(typeface, nullptr);
    for (const juce::var& glyph : *glyphs)
    {
        const juce::String code = glyph["code"].toString();
        SCOPED_TRACE(code.toStdString());
        // The table holds each code point as hexadecimal text, which becomes the one character of
        // the string laid out below.
        const juce::juce_wchar character = static_cast<juce::juce_wchar>(code.getHexValue32());
        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        typeface->getGlyphPositions(juce::String::charToString(character), glyphNumbers, offsets);
        // JUCE returns one offset more than there are glyphs, so a single glyph has its start in
        // offsets[0] and its end, the advance, in offsets[1].
        ASSERT_EQ(glyphNumbers.size(), 1);
        juce::Path outline;
        ASSERT_TRUE(typeface->getOutlineForGlyph(glyphNumbers[0], outline));
        EXPECT_FALSE(outline.isEmpty());
        EXPECT_GT(offsets[1], 0.0f); // an advance: the glyph is not the empty fallback
    }
}

TEST_F(FontTest, FontFileIsReadOnceAndItsFontsShareOneTypeface)
{
    ScopedResources resources("fonttest");
    CopyBuiltFont(resources, TarvelIconFontFile, TarvelIconFontFile);

    const juce::Font first = TFont::GetInstance()->GetFont(TarvelIconFontFile);
    // With the file gone, the second request can only be met from what the instance kept in
    // memory; equal typeface pointers show that nothing was loaded twice.
    std::filesystem::remove(resources.Resources() / "fonts" / TarvelIconFontFile);
    const juce::Font second = TFont::GetInstance()->GetFont(TarvelIconFontFile);
    EXPECT_EQ(first.getTypefacePtr(), second.getTypefacePtr());
    EXPECT_EQ(second.getTypefaceName(), "Tarvel");
}

TEST_F(FontTest, SystemTypefaceNeedsNoFileAndWindowsFacesMapToInstalledOnes)
{
    if (!juce::Font::findAllTypefaceNames().contains("Liberation Sans"))
        GTEST_SKIP() << "fonts-liberation is not installed";
    LogCapture log;
    const juce::Font system = TFont::GetInstance()->GetFont("Liberation Serif");
    EXPECT_EQ(system.getTypefaceName(), "Liberation Serif");
    EXPECT_FLOAT_EQ(system.getHeight(), 14.0f);

    const juce::Font arial = TFont::GetInstance()->GetFont("Arial");
    // Arial is answered with the installed Liberation Sans, so the font's own typeface name no
    // longer tells what was requested. TFont has to remember that for GetFontName.
    EXPECT_EQ(arial.getTypefaceName(), "Liberation Sans");
    // Written back under the name the description used.
    EXPECT_EQ(TFont::GetInstance()->GetFontName(arial), "Arial");
    EXPECT_EQ(TFont::GetInstance()->GetFontName(
                  TFont::GetInstance()->GetFont(juce::Font::getDefaultMonospacedFontName().toStdString())),
              juce::Font::getDefaultMonospacedFontName().toStdString());
    // The messages for a missing file and for an unreadable one both begin with "Font ", so this
    // rules out either complaint for the names above.
    EXPECT_FALSE(log.Contains("Font "));
}

TEST_F(FontTest, MissingFontFileIsReportedOnEveryRequest)
{
    ScopedResources resources("fonttest");
    // The second round shows that a failure is not remembered: the request must throw again, and
    // the new LogCapture must see the message logged again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        // rfind with position 0 returns 0 only if the message starts with this text, so whatever
        // follows "LoadFont:" is left open.
        EXPECT_EQ(MessageOf([] {
                      TFont::GetInstance()->GetFont("Missing.ttf");
                  }).rfind("Font Missing.ttf not existing on folder fonts/(Tarvel::JuceTarvelLib::TFont::LoadFont:", 0),
                  0u);
        EXPECT_TRUE(log.Contains("gui", CLog::Info, "Font Missing.ttf not available on the system"));
    }
}

TEST_F(FontTest, FileWithoutAFontGivesTheDefaultFontAndIsTriedAgainLater)
{
    ScopedResources resources("fonttest");
    GraphicsTest::WriteFile(resources.Resources() / "fonts" / "Broken.ttf", std::string("not a font at all"));
    {
        LogCapture log;
        const juce::Font font = TFont::GetInstance()->GetFont("Broken.ttf");
        EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_TRUE(log.Contains("gui", CLog::Error, "Font Broken.ttf could not be loaded."));
    }
    // The same name now gets a real font. If the default font from the failed attempt had been
    // kept under Broken.ttf, the last check would still see it instead of Tarvel.
    std::filesystem::remove(resources.Resources() / "fonts" / "Broken.ttf");
    CopyBuiltFont(resources, TarvelIconFontFile, "Broken.ttf");
    EXPECT_EQ(TFont::GetInstance()->GetFont("Broken.ttf").getTypefaceName(), "Tarvel");
}

TEST_F(FontTest, AFolderInPlaceOfAFontFileGivesTheDefaultFont)
{
    ScopedResources resources("fonttest");
    // A folder does exist under the requested path, so the request does not throw as it does for a
    // missing file; it ends like an unreadable file, with the default font.
    std::filesystem::create_directories(resources.Resources() / "fonts" / "Folder.ttf");
    // An empty name names the fonts folder itself.
    for (const char* name : {"Folder.ttf", ""})
        EXPECT_EQ(TFont::GetInstance()->GetFont(name).getTypefaceName(), juce::Font::getDefaultSansSerifFontName())
            << name;
}

// The font files read ahead, on a thread of their own, are those of the programs' folders
// alone, as when the instance reads them: every face JUCE then knows has a file there, and
// each of those folders gave JUCE a face.
TEST_F(FontTest, FacesReadAheadAreThoseOfTheProgramsFoldersAlone)
{
    ::unsetenv("JUCE_FONT_PATH");
    // JUCE_FONT_PATH is cleared before this call, so the value found below was set by this process
    // during the reading and not inherited from the environment.
    TFont::ReadInstalledFacesAhead();
    // A font is requested before the variable and JUCE's list of faces are examined, as the
    // reading runs on another thread and its result has to be in use by then.
    EXPECT_NE(TFont::GetInstance()->GetFont("Inter").getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    const char* path = std::getenv("JUCE_FONT_PATH");
    ASSERT_NE(path, nullptr);
    // A separator at both ends lets every folder be sought as ";folder;". Without it /a/fonts
    // would also match inside /a/fonts/inter. An empty path becomes ";;", which the next check
    // rejects.
    const std::string folders = std::string(";") + path + ";";
    ASSERT_NE(folders, ";;");
    // The families of the installed files in those folders, by every name fontconfig knows.
    std::set<std::string> inFolders;
    std::map<std::string, std::set<std::string>> byFolder;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    // The null argument stands for fontconfig's current configuration. The result may be null as
    // well, which the loop's condition and the guard before the destroy call allow for.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i)
    {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        const std::string folder = std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path().string();
        // The file's immediate parent folder has to be listed; a font in a subfolder of a listed
        // folder does not count.
        if (folders.find(";" + folder + ";") == std::string::npos)
            continue;
        FcChar8* family = nullptr;
        // One face can carry several family names, for instance in different languages, so the
        // index runs on until fontconfig has no more.
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        {
            // The strings belong to the pattern and are freed with the font set, so they are
            // copied into the sets here.
            inFolders.insert(reinterpret_cast<const char*>(family));
            byFolder[folder].insert(reinterpret_cast<const char*>(family));
        }
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    const juce::StringArray known = juce::Font::findAllTypefaceNames();
    for (const juce::String& family : known)
        EXPECT_EQ(inFolders.count(family.toStdString()), 1u) << family << " is read from outside " << path;
    // Two folders a and b give ";a;b;" with three separators, and one less is the number of
    // folders. Equality means that each listed folder holds at least one installed face.
    EXPECT_EQ(byFolder.size(), static_cast<size_t>(std::count(folders.begin(), folders.end(), ';') - 1)) << path;
    // This is the other direction: each folder must have given JUCE something. One known name per
    // folder is enough, because JUCE need not list a face under all the names fontconfig has for
    // it.
    for (const auto& [folder, families] : byFolder)
        EXPECT_TRUE(std::any_of(
            families.begin(), families.end(),
            [&](const std::string& family) { return known.contains(juce::String::fromUTF8(family.c_str())); }))
            << "no face of " << folder << " was read";
}
