// The widget editor: template files and their catalogue pages, the composed preview text and
// its styles, previews built by the product's builder, the advanced editor's component and
// styles from the product's interface file, and saving them back.
#include "DebugFixture.h"

#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "devtools/debug/DebugWindow.h"
#include "devtools/debug/WidgetEditor.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace
{
using namespace DebugTest;
using namespace Tarvel::JuceTarvelLib::Debug;

TEST(WidgetTemplates, SplitTemplateFileTable)
{
    struct Case
    {
        std::string text;
        std::string component;
        std::vector<std::string> styles;
    };
    // The first element is the component and the ones after it are its styles, separated by
    // commas. Spaces and line breaks between the elements are dropped, and a comma at the end must
    // not produce an empty style.
    const std::vector<Case> cases{
        {R"(<box title="a"/>)", R"(<box title="a"/>)", {}},
        {"<box title=\"a\" predefined-style=\"s\"/>,\n  <predefined-style title=\"s:p\" w=\"1\"/>,\n"
         "<predefined-style title=\"p\" h=\"2\"/>",
         R"(<box title="a" predefined-style="s"/>)",
         {R"(<predefined-style title="s:p" w="1"/>)", R"(<predefined-style title="p" h="2"/>)"}},
        {"<box/>,", "<box/>", {}},
    };
    for (const Case& c : cases)
    {
        const TemplateTexts texts = SplitTemplateFile(c.text);
        EXPECT_EQ(texts.component, c.component) << c.text;
        EXPECT_EQ(texts.styles, c.styles) << c.text;
    }
}

TEST(WidgetTemplates, StylesFoldChildFirstAndCyclesEnd)
{
    // The title "s:p" names the style s and its parent p. The second entry has spaces around the
    // equals sign, which the title search has to accept.
    const std::vector<std::string> styles{R"(<predefined-style title="s:p" w="1"/>)",
                                          R"(<predefined-style title = "p" h="2"/>)"};
    EXPECT_EQ(WidgetPreviewer::StripStyleElement(styles[0]), R"( w="1")");
    // The child's attributes come before those of its parent, so the order of the result says
    // which style is the nearer one.
    EXPECT_EQ(WidgetPreviewer::ExpandStyle("s", styles), R"( w="1" h="2")");
    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Error);
    // A style that names itself as parent contributes its attributes once and the walk ends. The
    // pair a:b and b:a likewise gives x and then y, without returning to a.
    EXPECT_EQ(WidgetPreviewer::ExpandStyle("a", {R"(<predefined-style title="a:a" x="1"/>)"}), R"( x="1")");
    EXPECT_EQ(WidgetPreviewer::ExpandStyle(
                  "a", {R"(<predefined-style title="a:b" x="1"/>)", R"(<predefined-style title="b:a" y="2"/>)"}),
              R"( x="1" y="2")");
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
}

class WidgetEditorTest : public DebugFixture
{
protected:
    // The number goes into the title, so the text of one template can be told from that of
    // another.
    static std::string Template(int i)
    {
        return "<box title=\"T" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
    }
};

TEST_F(WidgetEditorTest, ComposedPreviewFoldsStylesKeepsSizeConstantsAndCentres)
{
    builder->GetContext().doubleConstants["MARGIN"] = 7;
    builder->GetContext().syntaxVersion = 2;
    // PW and PH have to stay as names in the composed text, because they stand for the preview's
    // own size. The product's constant of the same name is set to 99 to prove that it is not
    // substituted, while MARGIN does become 7.
    builder->GetContext().doubleConstants["PW"] = 99;
    WidgetPreviewer previewer(&preview, root.get());
    const std::string text = previewer.ComposePreviewXml(
        R"(<box title="w" x="MARGIN" y="PH - MARGIN" w="PW" h="10" predefined-style="s"/>)",
        {R"(<predefined-style title="s:p" bg-color="#FF00FF00"/>)", R"(<predefined-style title="p" text="${T}"/>)"},
        {{"T", "hello"}});
    // The text is compared to the last space. The two spaces after h="10" mark where
    // predefined-style was cut out and the attributes of s and then p were put in. "PH - MARGIN"
    // turns into "PH - 7", so an expression keeps its form, and ${T} is filled from the map.
    EXPECT_EQ(text, "<components title=\"GUI\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\">"
                    "<box title=\"w\" x=\"7\" y=\"PH - 7\" w=\"PW\" h=\"10\"  bg-color=\"#FF00FF00\" text=\"hello\" "
                    "check-bounds=\"0\"/>"
                    "<smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\" hide=\"1\" /> "
                    "</components>");
    EXPECT_NE(previewer.ComposePreviewXml("", {}, {}).find("text=\"No widget to show\""), std::string::npos);
}

TEST_F(WidgetEditorTest, PreviewBuildsTheWidgetCentredOrSaysWhyNot)
{
    WriteProductFile("", "");
    SmartComponent area("area");
    area.setSize(300, 200);
    WidgetPreviewer previewer(&preview, &area);
    previewer.Preview(R"(<box title="w" x="3" y="4" w="40" h="20"/>)", {}, {});
    ASSERT_NE(previewer.GetBuilder(), nullptr);
    SmartComponent* built = previewer.GetBuilder()->FindComponent("w");
    ASSERT_NE(built, nullptr);
    // The area is 300 x 200, so its middle is (150, 100). The x and y of the widget's own text are
    // overridden; otherwise its centre would be (23, 14).
    EXPECT_EQ(built->getBounds().getCentre(), juce::Point<int>(150, 100));

    // Text without an element gives the general message, while an element that is malformed, such
    // as the unquoted x=5 below, shows the parser's complaint so that the user can correct it.
    previewer.Preview("no element here", {}, {});
    EXPECT_EQ(area.GetTextDrawable().GetText(), kPreviewNotAvailable);
    previewer.Preview("<box title=\"w\" x=5/>", {}, {});
    EXPECT_NE(area.GetTextDrawable().GetText().find("parse"), std::string::npos) << area.GetTextDrawable().GetText();
    // Without a product builder nothing can be built.
    WidgetPreviewer none(nullptr, &area);
    // This previewer shares the area with the one above, so the text has to be replaced by its own
    // message.
    none.Preview(R"(<box title="w" x="3" y="4" w="40" h="20"/>)", {}, {});
    EXPECT_EQ(area.GetTextDrawable().GetText(), kPreviewNotAvailable);
}

TEST_F(WidgetEditorTest, APreviewInsideAPanelKeepsItsPlaceWithoutTheProgramsInterfaceFile)
{
    // No "<program name>_gui.xml": the program's interface is in descriptions of other names.
    InstallWidgetEditorFile();
    // Declared before the area it contains, so the child is destroyed first.
    SmartComponent panel("panel");
    panel.setSize(800, 600);
    SmartComponent area("area");
    area.setBounds(100, 50, 300, 200);
    panel.addAndMakeVisible(area);
    WidgetPreviewer previewer(&preview, &area);
    previewer.Preview(R"(<box title="w" x="3" y="4" w="40" h="20"/>)", {}, {});
    ASSERT_NE(previewer.GetBuilder(), nullptr);
    SmartComponent* built = previewer.GetBuilder()->FindComponent("w");
    ASSERT_NE(built, nullptr) << area.GetTextDrawable().GetText();
    EXPECT_NE(area.GetTextDrawable().GetText(), kPreviewNotAvailable);
    // The preview stays where its panel put it, the widget at its centre.
    EXPECT_EQ(area.getBounds(), juce::Rectangle<int>(100, 50, 300, 200));
    // The widget's bounds are relative to its direct parent, which need not be the area.
    // getLocalArea converts them, and the centre is then half of the area's 300 x 200.
    EXPECT_EQ(area.getLocalArea(built, built->getLocalBounds()).getCentre(), juce::Point<int>(150, 100));
}

TEST_F(WidgetEditorTest, CataloguePagesCardsAndTemplatesReachTheAdvancedEditor)
{
    InstallWidgetEditorFile();
    // Nine templates are one more than a page holds, which gives a second page with a single card.
    for (int i = 0; i < 9; ++i)
        WriteTemplate("Big", "t" + std::to_string(i) + ".xml", Template(i));
    WriteTemplate("Small", "b.xml", Template(20));
    // b.xml is written before a.xml so that the order expected later must come from sorting and
    // not from creation.
    WriteTemplate("Small", "a.xml", Template(21) + ",<predefined-style title=\"s\" w=\"1\"/>");
    // Neither an empty file nor one with another extension may count: Small ends up with two
    // cards, and the folder Empty gets none of its own.
    WriteTemplate("Small", "empty.xml", "");
    WriteTemplate("Empty", "none.txt", Template(30));

    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Error);
    WidgetEditorWindow window(true, &preview);
    ASSERT_TRUE(window.IsBuilt()) << ::testing::PrintToString(log.Take());
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
    WidgetEditorCatalogPanel& catalog = *window.GetCatalogPanel();
    const WidgetTemplateList& list = *catalog.GetTemplates();
    ASSERT_EQ(list.counts.size(), 4u);
    EXPECT_EQ(list.counts[0], 2) << "a folder without templates has no card";
    const int container = catalog.GetContainer()->getWidth();
    EXPECT_EQ(catalog.GetShownCards().size(), 2u);
    // Two cards stand in two columns, so each takes half the container less 20. The full page of
    // eight further down uses four columns. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(catalog.GetCardSize(), container / 2 - 20, 2);
    EXPECT_FALSE(catalog.GetBack()->isVisible());

    // The big category: 8 cards then 1.
    WidgetTemplateComponent* big = nullptr;
    // These two cards are used again after other pages have been shown, so the test needs the
    // category cards to stay alive while the user moves through the catalogue.
    WidgetTemplateComponent* small = nullptr;
    for (WidgetTemplateComponent* card : catalog.GetShownCards())
        (card->GetTemplate().name == "Big" ? big : small) = card;
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    // One event serves for all the clicks below. The handler decides by the component it is given,
    // not by the one stored in the event.
    const juce::MouseEvent click =
        MakeSyntheticMouseEvent({1.f, 1.f}, big, {1.f, 1.f}, juce::ModifierKeys::leftButtonModifier);
    catalog.onSmartComponentClicked(big, click);
    EXPECT_EQ(catalog.GetShownCards().size(), 8u);
    EXPECT_NEAR(catalog.GetCardSize(), container / 4 - 20, 2);
    EXPECT_EQ(catalog.GetPageCount(), 2);
    EXPECT_FALSE(catalog.GetPrevious()->isVisible());
    EXPECT_TRUE(catalog.GetNext()->isVisible());
    // The first page shows t0 to t7, so the second one holds t8 alone. As it is the last page, the
    // next button disappears and the previous one appears.
    catalog.onSmartComponentClicked(catalog.GetNext(), click);
    ASSERT_EQ(catalog.GetShownCards().size(), 1u);
    EXPECT_EQ(catalog.GetShownCards()[0]->GetTemplate().name, "t8");
    EXPECT_FALSE(catalog.GetNext()->isVisible());
    EXPECT_TRUE(catalog.GetPrevious()->isVisible());
    catalog.onSmartComponentClicked(catalog.GetBack(), click);
    EXPECT_EQ(catalog.GetShownCards().size(), 2u);

    // The small category sorted by file name; a template card opens the advanced editor.
    catalog.onSmartComponentClicked(small, click);
    const auto cards = catalog.GetShownCards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->GetTemplate().name, "a");
    EXPECT_NEAR(catalog.GetCardSize(), container / 2 - 20, 2);
    catalog.onSmartComponentClicked(cards[0], click);
    WidgetEditorAdvancedPanel& advanced = *window.GetAdvancedPanel();
    EXPECT_TRUE(advanced.GetPanelComponent()->isVisible());
    EXPECT_FALSE(catalog.GetPanelComponent()->isVisible());
    // The component editor receives the element without the style that followed it in the file.
    // The style is counted separately, hence the "1" below.
    EXPECT_EQ(advanced.GetComponentText(), Template(21));
    EXPECT_EQ(advanced.GetComponentEditor()->GetEditor().getText().toStdString(), Template(21));
    EXPECT_EQ(advanced.GetStyleCounter()->GetTextDrawable().GetText(), "1");
}

TEST_F(WidgetEditorTest, AnEmptyTemplateFolderShowsNoCards)
{
    InstallWidgetEditorFile();
    WidgetEditorWindow window(true, &preview);
    ASSERT_TRUE(window.IsBuilt());
    WidgetEditorCatalogPanel& catalog = *window.GetCatalogPanel();
    EXPECT_TRUE(catalog.GetShownCards().empty());
    EXPECT_FALSE(catalog.GetPrevious()->isVisible());
    EXPECT_FALSE(catalog.GetBack()->isVisible());
    EXPECT_TRUE(catalog.GetNext()->isVisible()) << "no page is the last one";
    // Even though the button is visible here, a click must not move to a page that does not exist.
    catalog.onSmartComponentClicked(
        catalog.GetNext(),
        MakeSyntheticMouseEvent({1.f, 1.f}, catalog.GetNext(), {1.f, 1.f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(catalog.GetPage(), 0);
}

TEST_F(WidgetEditorTest, AdvancedEditorLoadsStylesAndSavesExactlyOneElement)
{
    InstallWidgetEditorFile();
    // Knob A uses the style Child, which inherits from Parent, so loading it has to follow the
    // chain through the file and collect two styles.
    WriteProductFile(
        "<box title=\"Knob A\" x=\"1\" y=\"2\" w=\"30\" h=\"30\" predefined-style=\"Child\"/>\n"
        "<box title=\"Plain\" x=\"5\" y=\"5\" w=\"10\" h=\"10\"/>\n",
        "<predefined-style title=\"Child:Parent\" w=\"20\"/>\n<predefined-style title=\"Parent\" h=\"8\"/>\n"
        "<predefined-style title=\"Loop:Loop\" w=\"1\"/>\n");
    WidgetEditorWindow window(true, &preview);
    ASSERT_TRUE(window.IsBuilt());
    WidgetEditorAdvancedPanel& advanced = *window.GetAdvancedPanel();

    // Loading takes three steps in this order: drop the previous component and its styles, read
    // the new one from the product file, then show it in the editors.
    advanced.Clear();
    advanced.LoadComponent("Knob A");
    advanced.ShowLoadedComponent();
    ASSERT_EQ(advanced.GetStyleTexts().size(), 2u) << "the child first, then its parent";
    EXPECT_NE(advanced.GetStyleTexts()[0].find("Child:Parent"), std::string::npos);
    EXPECT_EQ(advanced.GetStyleCounter()->GetTextDrawable().GetText(), "2");
    EXPECT_TRUE(advanced.GetButton("style-editor-next")->isVisible());
    const juce::MouseEvent click =
        MakeSyntheticMouseEvent({1.f, 1.f}, root.get(), {1.f, 1.f}, juce::ModifierKeys::leftButtonModifier);
    // At the first style the previous button does nothing. From there, two clicks on next still
    // end at index 1, the last of the two styles.
    advanced.onSmartComponentClicked(advanced.GetButton("style-editor-previous"), click);
    EXPECT_EQ(advanced.GetCurrentStyle(), 0u);
    advanced.onSmartComponentClicked(advanced.GetButton("style-editor-next"), click);
    advanced.onSmartComponentClicked(advanced.GetButton("style-editor-next"), click);
    EXPECT_EQ(advanced.GetCurrentStyle(), 1u);

    // A component without a style, and one of a self-inheriting style, end.
    advanced.Clear();
    advanced.LoadComponent("Plain");
    advanced.ShowLoadedComponent();
    // The styles of Knob A must be gone, or saving and stepping would act on styles that this
    // component does not use.
    EXPECT_TRUE(advanced.GetStyleTexts().empty());
    EXPECT_FALSE(advanced.GetButton("style-editor-next")->isVisible());

    // Saving replaces exactly the edited element; malformed text leaves the file as it was.
    const std::string before = ReadFileToString(ProductFile().string());
    advanced.GetComponentEditor()->SetCodeText("<box title=\"Plain\" x=\"6\" y=\"5\" w=\"10\" h=\"10\"/>");
    ASSERT_TRUE(advanced.SaveEditedNode(false));
    const std::string after = ReadFileToString(ProductFile().string());
    EXPECT_NE(after.find("<box title=\"Plain\" x=\"6\""), std::string::npos) << after;
    // The neighbouring element is compared as text: saving must keep its attributes, their order
    // and their spacing as they were written.
    EXPECT_NE(after.find("<box title=\"Knob A\" x=\"1\" y=\"2\" w=\"30\" h=\"30\" predefined-style=\"Child\"/>"),
              std::string::npos);
    advanced.GetComponentEditor()->SetCodeText("<box title=\"Plain\" x=");
    EXPECT_FALSE(advanced.SaveEditedNode(false));
    // Well-formed, but no element in the file has this title. Saving must refuse it and not add a
    // new element.
    advanced.GetComponentEditor()->SetCodeText("<box title=\"Nobody\"/>");
    EXPECT_FALSE(advanced.SaveEditedNode(false));
    // Compared with the file after the one good save, so neither of the two refused saves may have
    // written anything.
    EXPECT_EQ(ReadFileToString(ProductFile().string()), after);
    EXPECT_NE(before, after);
}

TEST_F(WidgetEditorTest, AnAltClickInTheProductFillsTheOpenWidgetEditor)
{
    InstallWidgetEditorFile();
    WriteProductFile("<box title=\"Knob A\" x=\"1\" y=\"2\" w=\"30\" h=\"30\"/>\n", "");
    // The running interface has two boxes while the product file defines just the first. The
    // second one serves for the failed lookup below.
    ASSERT_TRUE(Build(
        R"(<box title="Knob A" x="1" y="2" w="30" h="30"/><box title="Elsewhere" x="50" y="2" w="30" h="30"/>)", ""));
    DebugController controller(&preview);
    builder->SetDebugListener(&controller);
    // The window has to be open before the click, since the click fills an editor that exists and
    // the test then reads its panel.
    controller.OpenWidgetEditor();
    ASSERT_NE(controller.GetWidgetEditorWindow(), nullptr);
    WidgetEditorAdvancedPanel& advanced = *controller.GetWidgetEditorWindow()->GetAdvancedPanel();
    SmartComponent* knob = Component("Knob A");
    controller.onSmartComponentClicked(knob, AltClick(*knob));
    EXPECT_NE(advanced.GetComponentText().find("title=\"Knob A\""), std::string::npos) << advanced.GetComponentText();
    EXPECT_TRUE(advanced.GetButton("component-editor-save")->isVisible());
    // A component the product file does not define leaves the editors empty.
    SmartComponent* other = Component("Elsewhere");
    controller.onSmartComponentClicked(other, AltClick(*other));
    // The failed lookup must also remove the text of Knob A; leaving it would pair one component's
    // text with the selection of another.
    EXPECT_TRUE(advanced.GetComponentText().empty());
    EXPECT_EQ(advanced.GetPreviewComponent()->GetTextDrawable().GetText(), kNoWidgetText);
    // controller is a local object and the builder is not, so the link is cut before the
    // controller goes.
    builder->SetDebugListener(nullptr);
}

TEST_F(WidgetEditorTest, ItsOwnFilesAreFoundWhenAProgramsFolderIsTheResourcesFolder)
{
    // A program's description built from a folder of its own makes that folder the resources
    // folder; the editor's description and templates stay where the framework's are.
    InstallWidgetEditorFile();
    WriteTemplate("Boxes", "Red.xml", Template(1));
    Tarvel::Resources* resources = Tarvel::Resources::GetInstance();
    const std::string previous = resources->GetResourcesFolder();
    const std::filesystem::path program = folder.Path() / "program";
    std::filesystem::create_directories(program);
    resources->AddNewResourcesPath(program.string() + "/");
    // Built while the program's folder is the resources folder, which is the situation under test:
    // neither the description nor the templates exist in that folder.
    WidgetEditorWindow window(true, &preview);
    // Restored before the assertion, so that a failure there does not leave the shared Resources
    // object pointing at the program's folder for later tests.
    resources->SetResourcesFolder(previous);
    ASSERT_TRUE(window.IsBuilt());
    EXPECT_EQ(window.GetCatalogPanel()->GetShownCards().size(), 1u);
}

TEST_F(WidgetEditorTest, AWindowWhoseInterfaceCannotBeBuiltIsDropped)
{
    // No "gui-widget-editor-generated.xml" in this resources folder.
    SignalsTestSupport::LogCapture log;
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Error);
    DebugController controller(&preview);
    controller.OpenWidgetEditor();
    // The failed window must not be kept. If it were, the next call would find a window and would
    // not try to build another one.
    EXPECT_EQ(controller.GetWidgetEditorWindow(), nullptr);
    InstallWidgetEditorFile();
    controller.OpenWidgetEditor();
    EXPECT_NE(controller.GetWidgetEditorWindow(), nullptr) << "the button opens one once it can be built";
    auto* first = controller.GetWidgetEditorWindow();
    controller.OpenWidgetEditor();
    // With a window that works, opening again returns the same one, so the user's edits in it are
    // not lost.
    EXPECT_EQ(controller.GetWidgetEditorWindow(), first);
    CLog::GetInstance()->SetCategoryLevel("gui", CLog::Warning);
}

} // namespace
