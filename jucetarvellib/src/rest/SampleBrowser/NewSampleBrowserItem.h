#pragma once

// One row of the new sample browser's lists and of the folder explorer: a bank or added
// folder, a sample file or a subfolder, with a background colour, icons (a logo, or in the
// explorer's look an entry icon and an open/closed folder icon), a remove button shown while
// the pointer is over the row, and the explorer's depth and open/close state.
//
// Thread: the message thread only.

#include <string>

#include "rest/SampleBrowser/SampleBrowserItem.h"
#include "core/component/SmartComponent.h"
#include "core/component/SmartComponentMouseGroup.h"

namespace Tarvel::JuceTarvelLib
{

class Button;

// The look a new sample browser list hands down to its rows: the sample browser's, with
// backgrounds, icons and its own sizes.
struct NewSampleBrowserItemStyle : SampleBrowserItemStyle
{
    juce::Colour backgroundColour{0x00FFFFFFu};
    juce::Colour selectedBackgroundColour{0x00FFFFFFu};
    bool displayIcon = true;
    float itemHeight = 0.0f;
    float fontSize = 14.0f;
    float renderScale = 1.0f;
    float paddingX = -1.0f; // negative: the list's default rule
    float paddingY = -1.0f;
    std::string sampleIcon = "\xEE\xA8\x96"; // U+EA16
    std::string folderIcon = "\xEE\xA7\xB2"; // U+E9F2
};

class NewSampleBrowserItem : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::MouseEnterGroup
{
public:
    class Container
    {
    public:
        virtual void RequestRemove(NewSampleBrowserItem* item) = 0;

    protected:
        ~Container() = default;
    };

    static constexpr const char* kRemoveGlyph = "\xEE\xA8\x8A";       // U+EA0A
    static constexpr const char* kFactoryLogoGlyph = "\xEE\xA4\x80";  // U+E900
    static constexpr const char* kUserLogoGlyph = "\xEE\xAA\x82";     // U+EA82
    static constexpr const char* kClosedFolderGlyph = "\xEE\xA9\x88"; // U+EA48
    static constexpr const char* kOpenFolderGlyph = "\xEE\xA9\x86";   // U+EA46

    NewSampleBrowserItem(const std::string& name, bool isProtected, bool withLogo,
                         const NewSampleBrowserItemStyle& style, bool isDefaultItem, bool isFolder, bool explorer);
    ~NewSampleBrowserItem() override;

    void ApplyStyle(const NewSampleBrowserItemStyle& style);
    // Turns this sample row into the row of another file (a list that makes rows only around
    // its view reuses them on scroll): name, shown text, protection and the remove button.
    // Not for folder or explorer rows.
    void Rebind(const std::string& name, bool isProtected, bool isDefaultItem, const NewSampleBrowserItemStyle& style);
    // The four marking colours; UnsetColour as hover removes the hover fill.
    void SetColours(juce::Colour text, juce::Colour border, juce::Colour background, juce::Colour hover);
    // The open/closed glyph of the folder icon, when the row has one.
    void SetFolderIconText(const std::string& glyph);

    void UpdateChildrenLayout() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    std::string GetName() const { return getName().toStdString(); }
    bool IsProtected() const { return m_protected; }
    bool IsDefaultItem() const { return m_isDefaultItem; }
    bool IsFolder() const { return m_isFolder; }
    void SetContainer(Container* container) { m_container = container; }
    Button* GetRemoveButton() const { return m_removeButton; }
    DeclarativeUI::SmartComponent* GetLogo() const { return m_logo; }
    DeclarativeUI::SmartComponent* GetFolderIcon() const { return m_folderIcon; }
    DeclarativeUI::SmartComponent* GetExplorerIcon() const { return m_explorerIcon; }

    int64_t folderDepth = 0;
    // The folder explorer's open/close state.
    bool collapseRequested = false;
    bool expandRequested = false;
    bool expanded = false;

private:
    DeclarativeUI::SmartComponent* MakeIcon(const std::string& suffix, const std::string& text);
    void MakeRemoveButton();
    static bool WantsRemoveButton(bool isProtected, bool explorer);

    bool m_protected;
    bool m_isDefaultItem;
    bool m_isFolder;
    DeclarativeUI::SmartComponent* m_folderIcon = nullptr;
    Button* m_removeButton = nullptr;
    DeclarativeUI::SmartComponent* m_logo = nullptr;
    DeclarativeUI::SmartComponent* m_explorerIcon = nullptr;
    Container* m_container = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
