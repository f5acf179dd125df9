#pragma once

// The new sample browser's sample list: the accepted audio files of one folder, optionally
// after a default row, with faint separator lines and a second marking, the cue, that
// previews a sample before it is chosen. Its rows exist as components only around the visible
// part of the list (the view's clip plus a margin) and are reused as the list scrolls; the
// folder explorer, built on it, keeps a component for every row.
//
// Thread: the message thread only.

#include "rest/SampleBrowser/NewSampleBrowserList.h"

namespace Tarvel::JuceTarvelLib
{

class NewSampleList : public NewSampleBrowserList, private juce::AsyncUpdater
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

    // Rows kept as components above and below the visible ones.
    static constexpr size_t kRowMargin = 8;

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

    void ClearSelection() override;
    size_t GetRowCount() const override;
    NewSampleBrowserItem* GetRow(size_t index) override;
    void moved() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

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
    void OnRowsCleared() override;
    NewSampleBrowserItem* FindLiveRow(size_t index) const override;

    std::string m_cuedName;
    int64_t m_cuedIndex = -1;

private:
    struct ListedRow
    {
        std::string name;
        bool isProtected = false;
        bool isDefaultItem = false;
    };
    struct RowGeometry
    {
        int height = 0;
        int pitch = 0;
        int width = 0;
    };

    // Brings back the rows around the view after GetRow made rows elsewhere.
    void handleAsyncUpdate() override;
    RowGeometry Geometry() const;
    // The part of the list's rows the enclosing components leave visible, in list coordinates.
    juce::Rectangle<int> VisibleArea(int contentHeight) const;
    // Makes the rows [first, last) exist, reusing the rows that leave; relayout also places and
    // styles the rows that stay.
    void SetLiveRange(size_t first, size_t last, bool relayout);
    void UpdateLiveRows(bool relayout);
    void PlaceRow(NewSampleBrowserItem& row, size_t index, const RowGeometry& geometry);
    void MarkRow(NewSampleBrowserItem& row, size_t index);
    int64_t FindRow(const std::string& name) const;
    void PaintRowLines(juce::Graphics& g);
    // The rows' separator lines: the border's thickness when it is on (at least 0.1), else 0.
    int RowLineThickness();

    // Every listed file of the folder (the plain sample list); empty in the explorer, whose
    // rows are all components.
    std::vector<ListedRow> m_rows;
    bool m_rowsAroundView = false;
    size_t m_firstLive = 0;
    // The rows the last marking marked: selected (text, background) and cued (border).
    int64_t m_markedIndex = -1;
    int64_t m_cueBorderIndex = -1;
    bool m_everMarked = false;
};

} // namespace Tarvel::JuceTarvelLib
