#pragma once

// The new sample browser's sample list: the accepted audio files of one folder, optionally
// after a default row, with faint separator lines and a second marking, the cue, that
// previews a sample before it is chosen.
//
// Thread: the message thread only.

#include "SampleBrowser/NewSampleBrowserList.h"

namespace Tarvel::JuceTarvelLib
{

class NewSampleList : public NewSampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual void OnLeftKey() = 0;
        virtual void OnSampleChosen(const std::string& name, bool isDefaultItem, int64_t folderDepth) = 0;
        virtual void OnCueSampleChosen(const std::string& name, int64_t folderDepth) = 0;
        virtual void OnRemoveSample(const std::string& name) = 0;
        virtual void OnSampleConfirmed(const std::string& name) = 0;

    protected:
        ~Owner() = default;
    };

    using NewSampleBrowserList::NewSampleBrowserList;

    // The creator of "newsamplelist". Errors are Tarvel::CException.
    static NewSampleList* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                 DeclarativeUI::SShared& context);
    // "use-cue-item", "highlight-last-line", "close-on-item-double-click" (node, then style).
    void ReadCueAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);
    // "wildcard" and "sample-type" (node only).
    void ReadFileAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    void SelectByName(const std::string& name) override { SelectByName(name, false); }
    // With cue, only the cue marking (borders) moves.
    void SelectByName(const std::string& name, bool cue);
    int64_t GetSelectedIndex(bool which) const override;
    void SetSelectedIndex(int64_t index, bool which) override;
    void SelectItem(NewSampleBrowserItem* item, bool flag) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void PaintDrawables(juce::Graphics& g) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    const std::string& GetCuedName() const { return m_cuedName; }

    Owner* owner = nullptr;
    std::string defaultItemName;
    std::vector<std::string> extensions;
    bool useCueItem = false;
    bool highlightLastLine = true;
    bool explorerMode = false;
    bool closeOnItemDoubleClick = false;

protected:
    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefaultItem) override;
    void RemoveConfirmed(const std::string& name) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;

    std::string m_cuedName;
    int64_t m_cuedIndex = -1;
};

} // namespace Tarvel::JuceTarvelLib
