// The framed text box over discrete device parameters: what it shows, what the editor holds,
// and what a committed text writes.
#include <gtest/gtest.h>

#include <map>

#include "ViewFixture.h"
#include "gui/view/BaltaroUIBuilder.h"
#include "gui/widgets/AppendedTextBox.h"

namespace
{

using namespace ViewTest;
using Tarvel::Baltaro::AppendedTextBox;

// Gives the texts "0" to count - 1. A choice is written as its index over count - 1, so with 8
// items index 3 is 3/7.
std::vector<std::string> Items(int count)
{
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back(std::to_string(i));
    return items;
}

class FramedBox : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // The parameters are added before any box is built, because a description naming an
        // unknown parameter does not build.
        ASSERT_TRUE(BuildBase());
        ids["Channel"] = AddParam({"Channel", Items(8)}).id;
        ids["Slot"] = AddParam({"Slot", Items(40)}).id;
    }

    // Returns null if the build fails or the component is of another type, so each caller asserts
    // the pointer before using it. The attributes are pasted into the element as they stand.
    AppendedTextBox* Build(const std::string& attributes)
    {
        if (!BuildDevice(R"(<appended-textbox title="Box" x="0" y="0" w="200" h="30" editable="1" )" + attributes +
                         "/>"))
            return nullptr;
        return dynamic_cast<AppendedTextBox*>(view->GetDeviceBuilder()->FindComponent("Box"));
    }

    USBParameter& Param(const std::string& name) { return Registry().deviceParams[ids.at(name)]; }

    // Sets the parameter directly and then tells the box, as an update coming from the device side
    // would. Without the second step the box is not told of the new value.
    void Show(AppendedTextBox& box, const std::string& name, float value)
    {
        Param(name).value.SetNumber(value);
        box.UpdateViewFromModel(static_cast<int32_t>(ids.at(name)));
    }

    std::map<std::string, uint32_t> ids;
};

TEST_F(FramedBox, ShowsTheValueFramedAndEditsItBare)
{
    AppendedTextBox* box = Build(R"(param="Channel" data-type="dec" discrete-offset="1" text-to-display-before="Ch ")");
    ASSERT_NE(box, nullptr);
    Show(*box, "Channel", 0.3f); // 2.4: index 2, plus 1
    EXPECT_EQ(box->GetValueText(), "3");
    EXPECT_EQ(box->GetText(), "Ch 3");
    EXPECT_EQ(box->GetEditor().getText().toStdString(), "3");

    // Escape gives the editor the bare value back.
    box->GetEditor().setText("5", false);
    box->textEditorEscapeKeyPressed(box->GetEditor());
    EXPECT_EQ(box->GetEditor().getText().toStdString(), "3");
}

TEST_F(FramedBox, CommittedTextsAndWhatTheyWrite)
{
    AppendedTextBox* box = Build(R"(param="Channel" data-type="dec" discrete-offset="1" text-to-display-before="Ch ")");
    ASSERT_NE(box, nullptr);
    // The rows build on each other: "4" moves the parameter to index 3, and it is this value that
    // the dropped texts after it show again as "Ch 4". For "12" the offset is taken off first: 12
    // - 1 = 11, held at index 7, written as 7/7 and shown as 8. An empty shown text means that the
    // display is not checked.
    const struct
    {
        const char* typed;
        bool writes;
        float value;
        const char* shown;
    } cases[] = {
        {"12", true, 1.0f, "Ch 8"},                                    // 11 corrected to index 7
        {"0", true, 0.0f, "Ch 1"},                                     // -1 corrected to index 0
        {"4", true, 3.0f / 7.0f, ""},                                  // index 3, not corrected: no notification
        {"", false, 0.f, "Ch 4"},                                      // dropped, the parameter shown again
        {"1234567890", false, 0.f, "Ch 4"}, {"x", false, 0.f, "Ch 4"}, // no number at all
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, so that what is found afterwards was sent by this text alone.
        controller->sent.clear();
        box->CommitText(c.typed);
        if (c.writes)
        {
            ASSERT_FALSE(controller->sent.empty()) << c.typed;
            EXPECT_EQ(controller->sent.back().id, ids.at("Channel"));
            EXPECT_FLOAT_EQ(controller->sent.back().value, c.value) << c.typed;
        }
        else
        {
            EXPECT_TRUE(controller->sent.empty()) << c.typed;
        }
        if (*c.shown != '\0')
        {
            EXPECT_EQ(box->GetText(), c.shown) << c.typed;
        }
    }
}

TEST_F(FramedBox, HexReadsItsOwnPrefixAndDropsNumbersTooLarge)
{
    AppendedTextBox* box = Build(R"(param="Slot" data-type="hex" text-to-display-after=" h")");
    ASSERT_NE(box, nullptr);
    // Shown once at creation and again by a view update: framed once.
    Show(*box, "Slot", 0.0f);
    Show(*box, "Slot", 0.0f);
    EXPECT_EQ(box->GetValueText(), "0x0");
    EXPECT_EQ(box->GetText(), "0x0 h");
    controller->sent.clear();
    box->CommitText("0x1F");
    ASSERT_FALSE(controller->sent.empty());
    // No offset is set here, so the number is the index itself: 0x1F is 31, and with 40 items it
    // is written as 31/39.
    EXPECT_FLOAT_EQ(controller->sent.back().value, 31.0f / 39.0f);

    // The first text has no hex digit, while the second is valid hex but too large. Unlike "12"
    // above it is not corrected to the last index but dropped, so nothing is sent and 0x1f from
    // the commit before stays.
    for (const char* typed : {"x", "FFFFFFFF"})
    {
        controller->sent.clear();
        box->CommitText(typed);
        EXPECT_TRUE(controller->sent.empty()) << typed;
        EXPECT_EQ(box->GetValueText(), "0x1f") << typed;
    }
}

} // namespace
