#pragma once

// The sample browser's bank list: the subfolders of the sample root's factory and user areas
// (factory banks first, then the default user bank, then the other user banks). Missing user
// folders are created.
//
// Thread: the message thread only.

#include "rest/SampleBrowser/SampleBrowserList.h"

namespace Tarvel::JuceTarvelLib
{

class SampleBankList : public SampleBrowserList
{
public:
    class Owner
    {
    public:
        virtual void OnBankChosen(const std::string& name, bool isFactory) = 0;
        virtual void OnRemoveBank(const std::string& name) = 0;
        virtual void OnRightKey() = 0;

    protected:
        ~Owner() = default;
    };

    using SampleBrowserList::SampleBrowserList;

    // The creator of "samplebanklist". Errors are Tarvel::CException.
    static SampleBankList* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void SelectItem(SampleBrowserItem* item) override;
    bool keyPressed(const juce::KeyPress& key) override;

    Owner* owner = nullptr;
    std::string defaultUserBank;
    std::string bankSubfolder;
    std::vector<std::string> ignoredBanks;
    bool showFactoryBanks = true;
    bool showUserBanks = true;

protected:
    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefaultItem) override;
    void RemoveConfirmed(const std::string& name) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;
};

} // namespace Tarvel::JuceTarvelLib
