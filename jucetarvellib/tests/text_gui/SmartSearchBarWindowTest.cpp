// The search bar in a real window (Xvfb): keys typed with the focus reach the text through the
// component's key handling, and the search is announced once typing pauses, then Return's hook.
#include "GuiSupport.h"

#include <boost/signals2/signal.hpp>

#include "core/widgets/textbox/SmartSearchBar.h"

namespace TextGui
{
namespace
{

using Tarvel::JuceTarvelLib::SmartSearchBar;
using Tarvel::JuceTarvelLib::TextBoxAttribute;

// Both overrides append to one vector, so the test sees the order in which the two delays ran out
// as well as how often.
class RecordingBar : public SmartSearchBar
{
public:
    RecordingBar()
        : SmartSearchBar("search", Editable())
    {
    }
    // Static because the constructor calls it for the base class, before this object's own members
    // exist.
    static TextBoxAttribute Editable()
    {
        TextBoxAttribute settings;
        settings.editable = true;
        return settings;
    }
    void OnSearchDelayElapsed() override { hooks.push_back("search"); }
    void OnReturnDelayElapsed() override { hooks.push_back("return"); }
    std::vector<std::string> hooks;
};

class SearchBarWindow : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        bar.setBounds(10, 10, 200, 30);
        window.addAndMakeVisible(bar);
        bar.UpdateAfterChildrenLoading();
        bar.UpdateChildrenLayout();
        Tarvel::JuceTarvelLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(bar.GetSignal("SearchChangedString", entry));
        // The cast must name the signal's exact type, a pointer included: boost::any_cast throws
        // on a near match instead of converting.
        m_connection = boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.value)
                           ->connect([this](const std::string& text) { searches.push_back(text); });
        Settle();
    }

    RecordingBar bar;
    std::vector<std::string> searches;

private:
    // Declared last, so it is destroyed first: the slot writes to searches and must be
    // disconnected before that vector goes.
    boost::signals2::scoped_connection m_connection;
};

TEST_F(SearchBarWindow, TypedKeysSearchOnceThenReturnsHook)
{
    Click({60.0f, 25.0f});
    ASSERT_TRUE(WaitFor([&] { return bar.GetEditor().hasKeyboardFocus(true); }));
    // The slash is refused on entry, which leaves "pad".
    Type("pad/");
    EXPECT_EQ(bar.GetEditor().getText(), "pad");
    ASSERT_TRUE(WaitFor([&] { return !searches.empty(); })) << "announced after the pause";
    EXPECT_EQ(searches, std::vector<std::string>{"pad"});
    Key(juce::KeyPress(juce::KeyPress::returnKey));
    // The return hook also comes after a delay, so the test waits for a second entry; the first is
    // the search that the typing pause started.
    ASSERT_TRUE(WaitFor([&] { return bar.hooks.size() == 2; }));
    EXPECT_EQ(bar.hooks, (std::vector<std::string>{"search", "return"}));
    EXPECT_EQ(searches.size(), 1u) << "Return on an unchanged text searches nothing new";
}

} // namespace
} // namespace TextGui
