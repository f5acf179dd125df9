#pragma once

// The sample browser's sample list: the accepted audio files of one bank folder, optionally
// after a default row, with separator lines between the rows (strong around the selected one).
//
// Thread: the message thread only.

#include "rest/SampleBrowser/SampleBrowserList.h"

namespace Tarvel::JuceTarvelLib
{

class SampleList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual void OnLeftKey() = 0;
        virtual void OnSampleChosen(const std::string& name, bool isDefaultItem) = 0;
        virtual void OnRemoveSample(const std::string& name) = 0;
        virtual void OnSampleConfirmed(const std::string& name) = 0;

    protected:
        ~Owner() = default;
    };

    using SampleBrowserList::SampleBrowserList;

    // The creator of "samplelist". Errors are Tarvel::CException.
    static SampleList* Create(const rapidxml::xml_node<>& node, const std::string& name,
                              DeclarativeUI::SShared& context);

    void SelectItem(SampleBrowserItem* item) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void PaintDrawables(juce::Graphics& g) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    float itemHeight = 30.0f;
    Owner* owner = nullptr;
    std::string defaultItemName;
    std::vector<std::string> extensions;

protected:
    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefaultItem) override;
    void RemoveConfirmed(const std::string& name) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;
};

} // namespace Tarvel::JuceTarvelLib
