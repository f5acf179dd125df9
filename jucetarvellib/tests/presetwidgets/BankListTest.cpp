// The preset bank lists' right-click menu: what it offers for which bank, the delete and rename
// questions, and the bank picture's import and removal.
#include "BuilderTestSupport.h"

#include "TestBrowserController.h"
#include "rest/presetbrowser/filters/SmartFilledBank.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TextInputPopup.h"

namespace
{

using namespace BuilderTestSupport;
namespace fs = std::filesystem;

// Answers with names only for kind 1, which makes "Mine" and "../x" the user banks. "Other" is in
// the filter list but not among them, so its menu is shorter.
class BankController : public TestSupport::TestBrowserController
{
public:
    void GetPackNames(std::vector<std::string>& names, int kind, int, uint32_t) override
    {
        if (kind == 1)
            names = {"Mine", "../x"};
    }
    // Only records the bank, so the export choice can be checked without writing an archive.
    void ExportBank(const std::string& bank) override { exported.push_back(bank); }
    std::vector<std::string> exported;
};

// Reads the top level of the menu in order; the position of a label matters to the tests.
std::vector<std::string> BankListLabels(const juce::PopupMenu& menu)
{
    std::vector<std::string> labels;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        labels.push_back(it.getItem().text.toStdString());
    return labels;
}

// The path must not hold a file yet, because JUCE's file stream appends to an existing one.
void WritePng(const fs::path& path, int width, int height)
{
    fs::create_directories(path.parent_path());
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::blue);
    // Marks the first pixel of the centre square's top row. For 300 by 200 that is x (300 - 200) /
    // 2 = 50; a square picture is marked at x 0.
    image.setPixelAt(width > height ? (width - height) / 2 : 0, 0, juce::Colours::red);
    juce::FileOutputStream out{juce::File(path.string())};
    juce::PNGImageFormat().writeImageToStream(image, out);
}

class BankListTest : public BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        ASSERT_TRUE(Build(R"(<ui><components x="0" y="0" w="1000" h="600">
            <smartfilledbanklist x="0" y="0" w="400" h="40" title="Banks" item-h="20"/>
            <message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">
              <button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
              <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>
              <button x="20" y="150" w="100" h="30" title="MessagePopup Buttons 1"/>
              <button x="140" y="150" w="100" h="30" title="MessagePopup Buttons 2"/>
              <button x="260" y="150" w="100" h="30" title="MessagePopup Buttons 3"/>
            </message-popup>
            <text-input-popup x="300" y="200" w="400" h="200" title="TextInputPopup" hide="1">
              <button x="0" y="0" w="400" h="30" title="TextInputPopup Title"/>
              <component x="20" y="35" w="360" h="30" title="TextInputPopup Message"/>
              <textbox x="20" y="70" w="360" h="30" editable="true" title="TextInputPopup Text Entry"/>
              <button x="20" y="150" w="100" h="30" title="TextInputPopup Buttons 1"/>
              <button x="140" y="150" w="100" h="30" title="TextInputPopup Buttons 2"/>
            </text-input-popup></components></ui>)"))
            << builder->GetLastError();
        banks = dynamic_cast<SmartFilledBankList*>(builder->FindComponent("Banks"));
        ASSERT_NE(banks, nullptr);
        // Pictures are looked up in the test's own folder from here on, so importing and deleting
        // never touch the user's real ones.
        banks->imagesFolder = (folder.Path() / "packs").string();
        controller.searchFilters.packs.items = {"Factory", "Sorvanel Factory", "Other", "Mine"};
        // The filter's items are filled before binding, so the list has them when it is attached.
        // Their order fixes the indices used below: 0 is "Factory", 3 is "Mine".
        banks->Bind(&controller.searchFilters.packs);
    }
    // Joins the name without checking it: for "../x" it would give packs/../x.png, that is x.png
    // beside the pictures folder.
    std::string Picture(const std::string& bank) const { return (folder.Path() / "packs" / (bank + ".png")).string(); }

    BankController controller;
    SmartFilledBankList* banks = nullptr;
};

TEST_F(BankListTest, MenuOffersWhatTheBankAllows)
{
    // A reserved bank gives an empty optional, not an empty menu, so callers must test it before
    // use.
    EXPECT_FALSE(banks->BuildMenu("Factory").has_value());
    EXPECT_FALSE(banks->BuildMenu("Sorvanel Factory").has_value());
    EXPECT_EQ(BankListLabels(*banks->BuildMenu("Other")), std::vector<std::string>{"Delete bank Other"});
    EXPECT_EQ(BankListLabels(*banks->BuildMenu("Mine")),
              (std::vector<std::string>{"Delete bank Mine", "Rename bank Mine", "Export bank Mine", "Import image"}));
    WritePng(Picture("Mine"), 4, 4);
    // The picture's presence on disk swaps the last item: the same bank offered "Import image" a
    // moment ago. The menu is built anew each time, so no refresh is needed.
    EXPECT_EQ(BankListLabels(*banks->BuildMenu("Mine")).back(), "Delete image");
    // A user bank whose name is no plain file name gets no picture items.
    EXPECT_EQ(BankListLabels(*banks->BuildMenu("../x")),
              (std::vector<std::string>{"Delete bank ../x", "Rename bank ../x", "Export bank ../x"}));

    // A right click on a reserved bank shows nothing; on another, the menu at the item.
    int shown = 0;
    // Stands in for the modal menu: it counts the call and returns 3 as the chosen id, which the
    // last check shows to be the export choice.
    banks->menuShower = [&shown](juce::PopupMenu&, const juce::PopupMenu::Options&) { return ++shown, 3; };
    const auto rightClick = [this](size_t index) {
        EditableButton& item = *banks->GetItem(index);
        // The handler is called directly with a made-up event; the right-button modifier is what
        // asks for the menu instead of a normal selection.
        banks->onSmartComponentClicked(&item,
                                       DeclarativeUI::MakeSyntheticMouseEvent({1.0f, 1.0f}, &item, {1.0f, 1.0f},
                                                                              juce::ModifierKeys::rightButtonModifier));
    };
    rightClick(0);
    EXPECT_EQ(shown, 0);
    // This 3 is the index of "Mine" in the list and has nothing to do with the id 3 returned by
    // the shower.
    rightClick(3);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(controller.exported, std::vector<std::string>{"Mine"});
}

TEST_F(BankListTest, DeleteAndRenameAsk)
{
    auto* popup = dynamic_cast<MessagePopup*>(builder->FindComponent("MessagePopup"));
    auto* input = dynamic_cast<TextInputPopup*>(builder->FindComponent("TextInputPopup"));
    ASSERT_TRUE(popup != nullptr && input != nullptr);
    banks->RunMenuChoice(SmartFilledBankList::DeleteBank, "Mine", "Banks filters button 3");
    // The bank is remembered while the question is open, since the answer arrives later, in a
    // separate call. No button is pressed here, so nothing is deleted.
    EXPECT_EQ(banks->pendingBank, "Mine");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->message->GetText(), "Are you sure you want to delete bank Mine ? This will delete any presets it "
                                         "contains. This process cannot be undone.");

    banks->RunMenuChoice(SmartFilledBankList::RenameBank, "Mine", "Banks filters button 3");
    ASSERT_NE(input->textBox, nullptr);
    EXPECT_EQ(input->textBox->GetText(), "Mine");
    juce::TextEditor& editor = input->textBox->GetEditor();
    // The caret goes behind "Mine" first, so the text is added to the old name and does not
    // replace it.
    editor.moveCaretToEnd();
    editor.insertTextAtCaret("/" + juce::String::repeatedString("x", 30));
    // The slash is filtered out and does not use up room: 4 letters of "Mine" and 20 of the 30 x
    // make 24. Had it been counted, only 19 x would fit.
    EXPECT_EQ(editor.getText().toStdString(), "Mine" + std::string(20, 'x')) << "24 name characters at most";
}

TEST_F(BankListTest, PictureImportKeepsTheCentreSquareAndDeleteRemovesIt)
{
    const fs::path source = folder.Path() / "wide.png";
    WritePng(source, 300, 200);
    // Replaces the file dialog and checks the title and pattern it is asked with. An empty
    // optional would mean that the user chose nothing.
    banks->fileChooser = [&source](const std::string& title, const std::string& pattern) {
        EXPECT_EQ(title, "Import png Image");
        EXPECT_EQ(pattern, "*.png");
        return std::optional<std::string>(source.string());
    };
    banks->RunMenuChoice(SmartFilledBankList::ImportImage, "Mine", "Banks filters button 3");
    const juce::Image stored = juce::ImageFileFormat::loadFrom(juce::File(Picture("Mine")));
    ASSERT_TRUE(stored.isValid());
    // The side is the shorter edge, 200, so 50 columns are cut off on the left and on the right of
    // the 300.
    EXPECT_EQ(stored.getWidth(), 200);
    EXPECT_EQ(stored.getHeight(), 200);
    // A crop starting at x 0 would show blue here.
    EXPECT_EQ(stored.getPixelAt(0, 0), juce::Colours::red) << "the square starts at x 50";

    banks->RunMenuChoice(SmartFilledBankList::DeleteImage, "Mine", "Banks filters button 3");
    EXPECT_FALSE(fs::exists(Picture("Mine")));

    // "../x" reaches no path: the file beside the pictures folder stays, the chooser is not asked.
    WritePng(folder.Path() / "x.png", 4, 4);
    banks->fileChooser = [](const std::string&, const std::string&) -> std::optional<std::string> {
        ADD_FAILURE() << "no chooser for a bank name that is no file name";
        return std::nullopt;
    };
    // Both choices are run directly, although BuildMenu does not offer them for this name, so the
    // handler has to refuse the name itself.
    for (const int id : {SmartFilledBankList::ImportImage, SmartFilledBankList::DeleteImage})
        banks->RunMenuChoice(id, "../x", "Banks filters button 4");
    // This is the file that packs/../x.png would lead to, so its survival shows that the name was
    // never joined to the folder.
    EXPECT_TRUE(fs::exists(folder.Path() / "x.png"));
    // A folder in the picture's place is no picture: it stays.
    fs::create_directories(Picture("Mine"));
    // The picture was deleted above, which left its path free for a folder of the same name.
    // Deleting must look at what kind of entry it finds, because a plain remove would also take an
    // empty folder.
    banks->RunMenuChoice(SmartFilledBankList::DeleteImage, "Mine", "Banks filters button 3");
    EXPECT_TRUE(fs::is_directory(Picture("Mine")));
}

} // namespace
