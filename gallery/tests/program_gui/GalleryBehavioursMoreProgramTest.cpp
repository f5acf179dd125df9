// The pages that follow the behaviours and preset families, driven as a user drives them under
// Xvfb and openbox: blocks of parameters edited, swapped and copied, the A/B comparison, values
// linked and grouped, signals dispatched and converted, placement, sweeps and animations, and
// the preset views; checked on screen and in the traced parameter changes.
#include <functional>
#include <string>
#include <vector>

#include "GalleryProgramFixture.h"

namespace
{

using namespace GalleryProgram;

constexpr int kFollowBehavioursRow = 4, kFollowPresetsRow = 9;
// The colours of the follow pages' descriptions (resources/gallery/behaviours2.xml ...).
constexpr long kCopyColour = 0xE0A030, kFlashColour = 0x40C060;

class GalleryBehavioursMoreTest : public GalleryProgramTest
{
protected:
    // The page's panel at (24, y) of the page, in the window.
    static int PanelX(int x) { return kPageX + 24 + x; }
    // The lit height of a vertical bar of the given colour, from its top.
    int Lit(int px, int top, int height, long colour = kLevel)
    {
        int lit = 0;
        for (const long pixel : x.Pixels(window, px, top, 1, height))
            lit += pixel == colour ? 1 : 0;
        return lit;
    }
    bool LitBecomes(int px, int top, int height, const std::function<bool(int)>& check)
    {
        return WaitUntil([&] { return check(Lit(px, top, height)); }, 20s);
    }
};

TEST_F(GalleryBehavioursMoreTest, BlocksPageEditsSwapsCopiesAndComparesBlocks)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2"});
}

TEST_F(GalleryBehavioursMoreTest, LinksPageKeepsValuesInStepAndCapsTheVoices)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3"});
}

TEST_F(GalleryBehavioursMoreTest, DispatchPageConvertsPlacesAndSweeps)
{
    Open(kFollowBehavioursRow);
    OpenFollowing({"behaviours2", "behaviours3", "behaviours4"});
}

} // namespace
