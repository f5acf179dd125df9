// The selector, file navigator and log view tags built from a description by the UI builder.
#include <gtest/gtest.h>

#include <sstream>

#include "BuilderTestSupport.h"
#include "CLog.h"
#include "rest/widgets/displays/LoggerOutputView.h"
#include "rest/widgets/files/FileNavigator.h"
#include "rest/widgets/selectors/KeyboardSelector.h"
#include "rest/widgets/selectors/RangeSelector.h"

namespace
{
using namespace BuilderTestSupport;

// Builds widgets from XML descriptions and finds them again by title. The first test puts two
// parameter values in place, builds one tree of four widgets, then casts each found component to
// its class and exercises it. The second builds single incomplete elements and compares the whole
// error text, which starts with the element's title.
TEST_F(BuilderTest, SelectorTagsBuildTheirWidgets)
{
    builder->parameters[3] = {"low", {}, 0, 0.25f};
    builder->parameters[4] = {"high", {}, 0, 0.75f};
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <keyboardselector title="kb" x="0" y="0" w="700" h="100" nb-keys="12" white-inactive="#FF404040"
            white-active="#FFF0F0F0" black-inactive="#FF000000" black-active="#FF0000C0">
          <multiple_params title="FirstNote" param="3"/><multiple_params title="LastNote" param="4"/>
        </keyboardselector>
        <rangeselector title="rs" x="0" y="100" w="201" h="50" param-id-start="3" param-id-stop="4">
          <component title="rs_Child" x="0" y="0" w="201" h="50"/>
        </rangeselector>
        <file_navigator title="fn" x="0" y="200" w="100" h="20" selector-name="open">
          <component title="open" x="0" y="0" w="100" h="20"/>
        </file_navigator>
        <logger_output title="log" x="0" y="300" w="400" h="200"/>
        </components></rootnode>)"));

    // The cast gives null both for an unknown title and for a component of another class, so the
    // assertion has to come before the pointer is used.
    auto* keyboard = dynamic_cast<KeyboardSelector*>(builder->FindComponent("kb"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetParamIdFromIdx(size_t{KeyboardSelector::LastNote}), 4);
    // Twelve keys hold seven white ones, each about 100 pixels wide; key 11 is the last of them
    // and its right edge is 699, not 700.
    EXPECT_EQ(keyboard->GetKeyBounds(11).getRight(), 699);

    auto* range = dynamic_cast<RangeSelector*>(builder->FindComponent("rs"));
    ASSERT_NE(range, nullptr);
    ASSERT_NE(range->GetKeyboard(), nullptr);
    // A width of 201 leaves 200 pixels of travel: 0.75 * 200 = 150.
    EXPECT_EQ(range->MarkerPosition(0.75f), 150);

    auto* navigator = dynamic_cast<FileNavigator*>(builder->FindComponent("fn"));
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(navigator->GetSelector(), nullptr);
    int dialogs = 0;
    // The runner replaces the real dialog, which would wait for a user. Its empty optional carries
    // no list at all, which differs from an empty list.
    navigator->SetDialogRunner([&](const FileNavigator::DialogRequest&) {
        ++dialogs;
        return std::optional<juce::Array<juce::File>>();
    });
    Click(*navigator->GetSelector());
    EXPECT_EQ(dialogs, 1) << "a click on the selector opens the file dialog";

    auto* log = dynamic_cast<LoggerOutputView*>(builder->FindComponent("log"));
    ASSERT_NE(log, nullptr);
    std::ostringstream message;
    message << "seen by the view";
    CLog::GetInstance()->Write("gui", CLog::Info, message);
    // Brings the written line into the document here, as this test runs no message loop to do it.
    log->FlushPending();
    EXPECT_TRUE(log->GetDocument().getAllContent().contains("seen by the view"));
    EXPECT_EQ(log->GetEditor().getBounds(), juce::Rectangle<int>(0, 0, 400, 200));
}

TEST_F(BuilderTest, SelectorCreationErrorsNameTheWidget)
{
    EXPECT_EQ(ElementError(R"(<keyboardselector title="kb" x="0" y="0" w="70" h="10" nb-keys="12"/>)"),
              "kb: Attribute (white-inactive) required not defined");
    EXPECT_EQ(ElementError(R"(<rangeselector title="rs" x="0" y="0" w="70" h="10" param-id-start="3"/>)"),
              "rs: Attribute (param-id-stop) required not defined");
}

} // namespace
