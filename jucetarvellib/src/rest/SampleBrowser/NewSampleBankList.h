#pragma once

// The new sample browser's bank list: the factory and user bank folders of the sample root,
// or, in folder-list mode, the folders named in the root's folder-list file.
//
// Thread: the message thread only.

#include "rest/SampleBrowser/NewSampleBrowserList.h"

namespace Tarvel::JuceTarvelLib
{

class NewSampleBankList : public NewSampleBrowserList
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

    using NewSampleBrowserList::NewSampleBrowserList;

    // The creator of "newsamplebanklist". Errors are Tarvel::CException.
    static NewSampleBankList* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                     DeclarativeUI::SShared& context);

    void SelectByName(const std::string& name) override;
    void SelectItem(NewSampleBrowserItem* item, bool flag) override;
    bool keyPressed(const juce::KeyPress& key) override;
    NewSampleBrowserItem* GetLastSelectedItem() const { return m_lastSelected; }

    Owner* owner = nullptr;
    std::string defaultUserBank;
    std::string bankSubfolder;
    std::vector<std::string> ignoredBanks;
    bool factoryAndUserMode = true;

protected:
    int LayoutItems() override;
    void FillItems(bool isFactory, bool withDefaultItem) override;
    void RemoveConfirmed(const std::string& name) override;
    std::string GetRemoveConfirmationText(const std::string& name) override;
    void OnItemRemoved(NewSampleBrowserItem* item) override;

private:
    void FillFactoryAndUser();
    void FillFromFolderList();

    NewSampleBrowserItem* m_lastSelected = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
