// The velocity editor with its profile menu: the menu's rows and ids, loading, deleting from a
// row's mark, "Save As" under safe names only, the current row's look, the older editor that
// the older keyboard instrument's build makes of "velocitycurveeditor", and refused profiles.
#include "BarsFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dialogs/OkCancelDialog.h"
#include "rest/widgets/curves/VelocityCurveEditor.h"
#include "rest/widgets/plinv1/BrowsableVelocityEditor.h"
#include "rest/widgets/plinv1/DeprecatedVelocityCurveEditor.h"

namespace
{
using namespace BarsTest;
namespace fs = std::filesystem;

// Make() replaces PARAMS with the parameter elements before the build. The height of 104 sets the
// menu's row scale: 52 / 104 = 0.5. Both child titles start with the widget's own title "V"; the
// last test leaves one child out and expects its title in the error.
constexpr const char* kWidget = R"(<browsablevelocityeditor title="V" x="0" y="0" w="300" h="104"
        browser-text-color="#FF102030" browser-hover-color="#FF405060">
    <velocitycurveeditor title="V Editor" x="0" y="0" w="300" h="80">PARAMS</velocitycurveeditor>
    <button title="V List Button" x="0" y="80" w="100" h="24"/></browsablevelocityeditor>)";

// Gives a test a Factory and a User profile folder, a widget that reads them, and a scripted
// replacement for showing the menu. The usual order is to write the .vel files, call Make(), then
// ScanProfiles() or Open(). The answers run inside OpenProfileMenu(), so a test can check the
// outcome as soon as Open() returns.
class BrowsableVelocityEditorTest : public BarsFixture
{
protected:
    void SetUp() override
    {
        BarsFixture::SetUp();
        // std::ofstream creates files but not directories, so without these folders WriteProfile()
        // would write nothing and report nothing.
        fs::create_directories(Factory());
        fs::create_directories(User());
        // Ids 1 to 8 form four (x, y) pairs, so the editor holds at most four points. Later tests
        // lean on that limit: a click brings a curve of three points to four, and a profile of
        // five is refused.
        AddParams(1, 8);
    }
    fs::path Factory() const { return folder.Path() / "vel" / "Factory"; }
    fs::path User() const { return folder.Path() / "vel" / "User"; }
    // Writes through the store's own Serialize(), so a change of the file format needs no change
    // here. The name comes without extension, and an existing file of that name is replaced.
    void WriteProfile(const fs::path& dir, const std::string& name, const std::vector<VelocityPoint>& points)
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when the widget reads it.
        std::ofstream(dir / (name + ".vel")) << VelocityProfileStore::Serialize(points);
    }
    // A missing file gives an empty string instead of an error, so a search in the result fails
    // with a readable message.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Builds the description as the older keyboard instrument's build does (or not).
    bool BuildLegacy(const std::string& components, bool legacy = true)
    {
        const fs::path path = folder.Path() / "main.xml";
        // Written as a temporary stream for the same reason as the profiles: the file must be
        // closed before BuildUI() opens it by path.
        std::ofstream(path, std::ios::binary) << "<rootnode syntax_version=\"2\"><components x=\"0\" y=\"0\" "
                                                 "w=\"800\" h=\"600\">"
                                              << components << "</components></rootnode>";
        // The mode word and the instrument name passed to BuildUI() change together. The word is
        // also written when legacy is false, so a second build in one test does not keep the first
        // one's mode.
        builder->GetContext().modeWord = legacy ? 1u : 0u;
        return builder->BuildUI(path.string(), legacy ? std::string(kLegacyKeyboardInstrument) : std::string());
    }
    // Returns nullptr when the build fails or "V" is of another type, so callers assert on it
    // before use. It does not scan; a test that reads the names before opening the menu calls
    // ScanProfiles() itself.
    BrowsableVelocityEditor* Make()
    {
        std::string text = kWidget;
        // 6 is the length of "PARAMS".
        text.replace(text.find("PARAMS"), 6, Params(1, 8));
        if (!BuildLegacy(text))
            return nullptr;
        // The store is set before a profile is listed, loaded, saved or deleted, which keeps the
        // tests' file work inside the temporary folders.
        auto* widget = dynamic_cast<BrowsableVelocityEditor*>(Component("V"));
        if (widget != nullptr)
            widget->SetProfileStore(VelocityProfileStore(Factory().string(), User().string()));
        return widget;
    }
    // Opens the menu with a shower that plays the answers in order (0 once they run out); the
    // rows each answer saw are kept.
    void Open(BrowsableVelocityEditor& widget, std::vector<std::function<int(VelocityCurvePopup&)>> answers)
    {
        // Counts the answers used during one OpenProfileMenu() call, which may show the menu more
        // than once: after a deletion the second showing gets the second answer.
        size_t next = 0;
        widget.menuShower = [&](VelocityCurvePopup& popup, juce::Component&) {
            // The rows are noted before the answer runs, so a row that the answer deletes is still
            // in this entry and is absent from the next one.
            std::vector<std::string> rows;
            for (const auto& item : popup.items)
                rows.push_back(item->getName().toStdString() + (item->IsUser() ? " (user)" : "") +
                               (item->IsCurrent() ? " *" : ""));
            shown.push_back(rows);
            // next moves on before the answer is called. An empty list of answers therefore opens
            // the menu once, records its rows and chooses nothing.
            return next < answers.size() ? answers[next++](popup) : 0;
        };
        widget.OpenProfileMenu();
        // The shower holds references to next and answers, which end with this function, so it
        // must not stay in the widget.
        widget.menuShower = nullptr;
    }
    // Returns the id without touching the row, unlike PressMark(), which sends the row a mouse
    // press first.
    static std::function<int(VelocityCurvePopup&)> Choose(int id)
    {
        return [id](VelocityCurvePopup&) { return id; };
    }
    // A press on the delete mark of the row of that id, which also chooses the row.
    static std::function<int(VelocityCurvePopup&)> PressMark(int id)
    {
        return [id](VelocityCurvePopup& popup) {
            // Ids count from 1 and items from 0, so id 3 is items[2]. at() throws for a row that
            // does not exist instead of reading past the end.
            VelocityCurvePopupItem& item = *popup.items.at(static_cast<size_t>(id - 1));
            // 0.97 of the width lies in the last tenth of the row, where the delete mark is: in a
            // row 200 wide that is x = 194, past the mark's start at 180.
            const juce::Point<float> at(0.97f * static_cast<float>(item.getWidth()), 5.f);
            item.mouseDown(EventOn(item, at, at));
            return id;
        };
    }
    // One entry per showing of the menu, in order. Open() adds to it and never clears it, so a
    // test's indices run on over its calls.
    std::vector<std::vector<std::string>> shown;
};

// Builds one tag in both modes and checks the type by casts. In the second build both casts are
// needed: the newer type must be there, and it must not also pass as the older one.
TEST_F(BrowsableVelocityEditorTest, TheOlderKeyboardBuildMakesTheOlderEditorOfTheSameTag)
{
    const std::string editor = "<velocitycurveeditor title=\"E\" x=\"0\" y=\"0\" w=\"300\" h=\"80\">" + Params(1, 8) +
                               "</velocitycurveeditor>";
    ASSERT_TRUE(BuildLegacy(editor)) << builder->GetLastError();
    auto* older = dynamic_cast<DeprecatedVelocityCurveEditor*>(Component("E"));
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->GetMaxPoints(), 4) << "one point per (x, y) pair";
    // The first build is dropped before the second one registers its larger range of parameters
    // under ids that start at 1 again.
    Reset();
    AddParams(1, 137);
    ASSERT_TRUE(BuildLegacy("<velocitycurveeditor title=\"E\" x=\"0\" y=\"0\" w=\"300\" h=\"80\">" + Params(1, 137) +
                                "</velocitycurveeditor>",
                            false))
        << builder->GetLastError();
    EXPECT_NE(dynamic_cast<VelocityCurveEditor*>(Component("E")), nullptr);
    EXPECT_EQ(dynamic_cast<DeprecatedVelocityCurveEditor*>(Component("E")), nullptr);
}

TEST_F(BrowsableVelocityEditorTest, MenuListsFactoryThenUserProfilesAndLoadsTheChosenOne)
{
    // "Soft" exists in both folders with different curves, two points against three, so the point
    // count after loading tells which file was read.
    WriteProfile(Factory(), "Soft", {{0.f, 0.f}, {1.f, 1.f}});
    WriteProfile(User(), "Mid", {{0.f, 0.f}, {0.5f, 0.75f}, {1.f, 1.f}});
    WriteProfile(User(), "Soft", {{0.f, 0.f}, {0.25f, 0.5f}, {1.f, 1.f}});
    // Has no .vel extension, so the count of three names below also shows that other files are
    // left out of the list.
    std::ofstream(User() / "notes.txt") << "x";
    BrowsableVelocityEditor* widget = Make();
    ASSERT_NE(widget, nullptr) << builder->GetLastError();
    DeprecatedVelocityCurveEditor& editor = *widget->GetEditor();
    EXPECT_FLOAT_EQ(widget->GetItemScale(), 0.5f) << "52 over the load height";

    widget->ScanProfiles();
    const std::vector<std::string>& names = widget->GetProfileNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Soft") << "factory first";
    EXPECT_FALSE(widget->GetProfileIsUser()[0]);
    // The user's "Soft", listed after the factory one (the user rows come in directory order).
    const int soft = names[1] == "Soft" ? 1 : 2;
    // The line above assumes index 2 when index 1 is not "Soft"; this confirms it before the index
    // is used.
    ASSERT_EQ(names[static_cast<size_t>(soft)], "Soft");

    int saveAs = 0;
    int rowHeight = 0;
    // The answer reads the popup while it exists and keeps what the checks below need. soft is an
    // index, so the id to return is one higher.
    Open(*widget, {[&](VelocityCurvePopup& popup) {
        saveAs = popup.GetSaveAsId();
        rowHeight = popup.itemHeight;
        return soft + 1;
    }});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].size(), 3u);
    // "Save As" takes the id after the last profile: three profiles, so 4. It is not among
    // popup.items, which is why three rows were recorded.
    EXPECT_EQ(saveAs, 4);
    EXPECT_EQ(rowHeight, 52);
    // Its own folder's points.
    EXPECT_EQ(widget->GetCurrentIndex(), soft);
    EXPECT_EQ(widget->GetCurrentName(), "Soft");
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_NEAR(editor.GetNormalizedPoints()[1].x, 0.25f, 0.01f);
    EXPECT_FALSE(editor.modified);
    // Point 1 is the second pair, ids 3 and 4, and id 3 holds its x. The comparison is exact
    // because the parameter must hold the editor's own value, not the one in the file.
    EXPECT_EQ(registry.At(3).value, editor.GetNormalizedPoints()[1].x) << "the pairs follow the curve";

    // Drawn current at the next opening, until a click on the editor adds a point.
    Open(*widget, {});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1][static_cast<size_t>(soft)], "Soft (user) *");
    EXPECT_EQ(shown[1][0], "Soft");
    // A press on an empty part of the curve adds the fourth point. The curve then differs from the
    // file, so the next opening shows the row without its star.
    editor.mouseDown(EventOn(editor, {200.f, 30.f}, {200.f, 30.f}));
    EXPECT_TRUE(editor.modified);
    EXPECT_EQ(editor.GetPointCount(), 4);
    Open(*widget, {});
    EXPECT_EQ(shown[2][static_cast<size_t>(soft)], "Soft (user)");

    // At twice the load height the rows are twice as high.
    widget->setSize(300, 208);
    // The comma expression stores the height and then returns 0, so nothing is chosen. The scale
    // stays 0.5 and the height is now 208, hence 104.
    Open(*widget, {[&](VelocityCurvePopup& popup) { return rowHeight = popup.itemHeight, 0; }});
    EXPECT_EQ(rowHeight, 104);
}

TEST_F(BrowsableVelocityEditorTest, AMarkPressDeletesTheUserFileAndTheMenuComesBackWithout)
{
    WriteProfile(Factory(), "F", {{0.f, 0.f}, {1.f, 1.f}});
    // The three files hold the same curve and differ in name alone. Directory order is not fixed,
    // so the test takes the names from the list and does not expect a certain letter at a certain
    // id.
    for (const char* name : {"A", "B", "C"})
        WriteProfile(User(), name, {{0.f, 0.f}, {0.6f, 0.2f}, {1.f, 1.f}});
    BrowsableVelocityEditor* widget = Make();
    ASSERT_NE(widget, nullptr) << builder->GetLastError();
    widget->ScanProfiles();
    // A copy taken before the deletion, from which the names of ids 3 and 4 are read while both
    // files still exist.
    const std::vector<std::string> names = widget->GetProfileNames();
    ASSERT_EQ(names.size(), 4u);
    // The second user row (id 3) deleted, then the old third chosen under its new id 3.
    const std::string second = names[2];
    const std::string third = names[3];
    // One call, two showings. The first answer deletes id 3 and also returns it, which must not
    // load the deleted profile; the former id 4 has moved up to 3 when the second answer picks it.
    Open(*widget, {PressMark(3), Choose(3)});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].size(), 3u);
    EXPECT_FALSE(fs::exists(User() / (second + ".vel")));
    EXPECT_TRUE(fs::exists(User() / (third + ".vel")));
    EXPECT_EQ(widget->GetCurrentName(), third);
    // The index is one less than the chosen id, 3 - 1 = 2.
    EXPECT_EQ(widget->GetCurrentIndex(), 2);

    // The same press on a factory row loads it and deletes nothing.
    Open(*widget, {PressMark(1)});
    EXPECT_EQ(shown.size(), 3u) << "the menu does not come back";
    EXPECT_TRUE(fs::exists(Factory() / "F.vel"));
    EXPECT_EQ(widget->GetCurrentName(), "F");
}

TEST_F(BrowsableVelocityEditorTest, SaveAsWritesTheCurveUnderPlainNamesOnly)
{
    BrowsableVelocityEditor* widget = Make();
    ASSERT_NE(widget, nullptr) << builder->GetLastError();
    WriteProfile(Factory(), "Mid", {{0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}});
    // Without profiles the menu holds the header, a separator and "Save As" with id 1.
    fs::remove(Factory() / "Mid.vel");
    int asked = 0;
    // Replaces the name prompt with a counter, so that choosing "Save As" opens no dialog here.
    widget->saveAsPrompt = [&](BrowsableVelocityEditor&) { ++asked; };
    Open(*widget, {Choose(1)});
    EXPECT_EQ(asked, 1);

    WriteProfile(Factory(), "Mid", {{0.f, 0.f}, {0.5f, 0.5f}, {1.f, 1.f}});
    // false picks the factory folder and 0 is the index in the list. The curve now has a middle
    // point at (0.5, 0.5), which the saved file must contain.
    widget->LoadProfile("Mid", false, 0);
    // The dialog is not shown. Its text is set in the field and then collected, and it must be
    // collected before the dialog is handed to the save.
    OkCancelDialog dialog("save", {}, nullptr);
    dialog.AddTextField(BrowsableVelocityEditor::kNameField, "", "");
    dialog.GetTextField(BrowsableVelocityEditor::kNameField)->setText("Mine");
    dialog.CollectFieldValues();
    ASSERT_TRUE(widget->SaveVelocityCurveFile(&dialog));
    EXPECT_NE(Read(User() / "Mine.vel").find("x=\"0.500000\" y=\"0.500000\""), std::string::npos)
        << Read(User() / "Mine.vel");
    EXPECT_EQ(widget->GetCurrentName(), "Mid") << "saving changes neither the name nor the index";

    for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string(), std::string("..")})
        EXPECT_FALSE(widget->SaveProfile(name)) << name;
    // From the User folder "../x" would lead to vel/x.vel, so this path shows whether a refused
    // name still wrote a file one level up.
    EXPECT_FALSE(fs::exists(folder.Path() / "vel" / "x.vel"));
    // Counts files directly in User. Mine.vel is the one expected, so none of the four refused
    // names left a file beside it.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(User()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(BrowsableVelocityEditorTest, RefusedProfilesKeepTheCurve)
{
    BrowsableVelocityEditor* widget = Make();
    ASSERT_NE(widget, nullptr) << builder->GetLastError();
    DeprecatedVelocityCurveEditor& editor = *widget->GetEditor();
    // Both coordinates lie outside 0 to 1: x = 1.5 is brought to 1 and y = -0.2 to 0. Y grows
    // downwards on screen, so the value 0 sits at the bottom.
    WriteProfile(Factory(), "Edge", {{0.f, 0.f}, {1.5f, -0.2f}});
    widget->LoadProfile("Edge", false, 0);
    ASSERT_EQ(editor.GetPointCount(), 2);
    // A point is a component placed by its top left corner, so the furthest position inside the
    // editor is the editor's size less the point's size.
    const int size = editor.GetPoint(1).getWidth();
    EXPECT_EQ(editor.GetPoint(1).getX(), editor.getWidth() - size) << "clamped to the right edge";
    EXPECT_EQ(editor.GetPoint(1).getY(), editor.getHeight() - size) << "and the bottom";

    // Created after the valid load, so the three errors counted below come from the refused files.
    ErrorLog log;
    CLog::GetInstance()->SetCategoryLevel("midi", CLog::Error);
    // Three ways to be refused: five points for four pairs, a single point, and XML that stops
    // inside a tag. "Edge" has two points, a count that none of them would give.
    WriteProfile(Factory(), "Five", {{0.f, 0.f}, {0.2f, 0.2f}, {0.4f, 0.4f}, {0.6f, 0.6f}, {1.f, 1.f}});
    WriteProfile(Factory(), "One", {{0.5f, 0.5f}});
    std::ofstream(Factory() / "Broken.vel") << "<rootnode><velocity-curve-point x=\"0.5\"";
    for (const char* name : {"Five", "One", "Broken"})
    {
        widget->LoadProfile(name, false, 3);
        EXPECT_EQ(editor.GetPointCount(), 2) << name;
        EXPECT_EQ(widget->GetCurrentName(), "Edge") << name;
    }
    const std::vector<std::string> errors = log.Errors();
    // One error per file in the order of the loop, so errors[0] belongs to "Five".
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Velocity curve editor - Trying to load too many points"), std::string::npos) << errors[0];
}

TEST_F(BrowsableVelocityEditorTest, RowsPaintTheirNameTheCurrentBackgroundAndTheDeleteMark)
{
    // The popup is filled by hand, without a widget or a menu window, so the colours, the row
    // height and the row sizes have to be set here.
    VelocityCurvePopup popup;
    popup.font = juce::Font(14.f);
    popup.hoverColour = juce::Colour(0xFF405060u);
    popup.buttonTextColour = juce::Colours::white;
    popup.currentTextColour = juce::Colour(0xFF102030u);
    popup.itemHeight = 52;
    popup.AddProfileItem(1, "Factory", false, true);
    popup.AddProfileItem(2, "Mine", true, false);
    popup.Fill();
    for (auto& item : popup.items)
        item->setSize(200, 52);
    // Paints a row onto a transparent image, so a pixel with alpha above 0 is one that the row
    // drew.
    const auto paint = [](VelocityCurvePopupItem& item) {
        juce::Image image(juce::Image::ARGB, item.getWidth(), item.getHeight(), true);
        juce::Graphics g(image);
        item.paintEntireComponent(g, false);
        return image;
    };
    // A sixth of the way to white: 0x40 -> 0x5F, 0x50 -> 0x6D, 0x60 -> 0x7A.
    EXPECT_EQ(popup.items[0]->GetBackground().GetColour().getARGB(), 0xFF5F6D7Au);
    EXPECT_EQ(popup.items[0]->GetShownTextColour(), juce::Colour(0xFF102030u));
    EXPECT_EQ(popup.items[1]->GetShownTextColour(), juce::Colours::white);

    // The delete mark in the last tenth of a user row only.
    popup.AddProfileItem(3, "Plain", false, false);
    popup.items[2]->setSize(200, 52);
    // Counts the drawn pixels in columns x0 to x1 - 1 over the full height.
    const auto inked = [](const juce::Image& image, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                n += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(paint(*popup.items[1]), 180, 200), 0) << "the delete mark";
    EXPECT_EQ(inked(paint(*popup.items[2]), 182, 200), 0) << "no mark on a factory row";
}

TEST_F(BrowsableVelocityEditorTest, BothChildrenAreRequired)
{
    // The button is present and the editor is not, so the message has to name the absent child by
    // its full title.
    const std::string error = TestSupport::MessageOf([&] {
        BuildLegacy(R"(<browsablevelocityeditor title="V" x="0" y="0" w="300" h="104">
            <button title="V List Button" x="0" y="80" w="100" h="24"/></browsablevelocityeditor>)");
    });
    EXPECT_NE(error.find("V Editor"), std::string::npos) << error;
}

} // namespace
