// fontconfig's configuration is loaded once for the process: the program's font folders and
// the text layer's fallback faces both use the library's current one. Loading the whole
// configuration again costs the start a few tens of milliseconds each time, which no bench
// row shows, so this program counts the loads: its own definitions of fontconfig's loaders
// stand in front of the library's (the program's code links to them first) and pass on.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include "core/graphics/text/TextRuns.h"
#include "platform/FontFaces.h"

namespace
{

std::atomic<int> g_configurationsLoaded{0};

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" FcConfig* FcInitLoadConfigAndFonts()
{
    ++g_configurationsLoaded;
    static const auto next = Next<FcConfig* (*)()>("FcInitLoadConfigAndFonts");
    return next();
}

extern "C" FcConfig* FcInitLoadConfig()
{
    ++g_configurationsLoaded;
    static const auto next = Next<FcConfig* (*)()>("FcInitLoadConfig");
    return next();
}

extern "C" FcConfig* FcConfigCreate()
{
    ++g_configurationsLoaded;
    static const auto next = Next<FcConfig* (*)()>("FcConfigCreate");
    return next();
}

namespace
{

using namespace Tarvel;

// Each user, used again and again, loads no configuration of its own, and the current one
// stays the one the process had.
TEST(FontConfiguration, LoadedOnceForTheProcessWhateverUsesIt)
{
    FcConfig* current = FcConfigGetCurrent();
    ASSERT_NE(current, nullptr);
    const int before = g_configurationsLoaded;
    for (int use = 0; use < 3; ++use)
    {
        SCOPED_TRACE("use " + std::to_string(use));
        EXPECT_FALSE(Platform::ProgramFontFolders().empty());
        JuceTarvelLib::TextRuns::FaceFile inter;
        ASSERT_TRUE(JuceTarvelLib::TextRuns::FindInstalledFace("Inter", "Regular", inter)) << "run scripts/setup";
        const int face = JuceTarvelLib::TextRuns::FaceNumber(inter);
        // Hebrew and Chinese are not Inter's: their faces are found among fontconfig's.
        const auto runs =
            JuceTarvelLib::TextRuns::LayOut(U"Mic \u05e9\u05dc\u05d5\u05dd \u4f60\u597d", face, "Inter", "Regular");
        EXPECT_GE(runs.size(), 3u);
        EXPECT_EQ(g_configurationsLoaded - before, 0) << "a configuration of its own loaded";
    }
    EXPECT_EQ(FcConfigGetCurrent(), current);
}

} // namespace
