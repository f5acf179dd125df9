#pragma once

// Three behaviours that switch between alternative panels of an envelope section by showing
// one component and hiding its siblings:
// - "envelopepanelmanager": a selector parameter chooses the envelope being edited; that
//   envelope's discrete panel-type parameter (value index 0, 1 or 2) chooses one of three panels;
// - "msegpanelmanager": the same selection, each envelope's on/off switch choosing one of two
//   panels (and one of two optional preset components);
// - "env_tabbed_group": a tab parameter shows one of three envelope tabs; with "synced-param"
//   the third tab has a free and a synced variant chosen by a sync switch.
// Panels are found by name below the root of the view being built.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

using PanelPointer = juce::Component::SafePointer<DeclarativeUI::SmartComponent>;

// The envelope selection both panel managers share: parameter 0 chooses the envelope (value
// index - 1), parameters 1 .. count are the envelopes' own; a change shows the panels for the
// selected envelope's parameter.
class EnvelopeSelectionPanels : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    EnvelopeSelectionPanels(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                            const std::vector<int32_t>& ids, int32_t envelopeCount);

    void UpdateViewFromModel(int32_t id) override;
    void onAllGUILoaded() override;
    virtual void ShowPanel(int32_t index) = 0;

    int32_t GetSelectedEnvelope() const { return mSelectedEnvelope; }
    int32_t GetShownPanel() const { return mShownPanel; }
    std::vector<PanelPointer> mPanels;

protected:
    // The panel index the parameter's value chooses.
    virtual int32_t PanelFor(int32_t paramId) = 0;

    int32_t mShownPanel = 0;

private:
    int32_t mEnvelopeCount;
    int32_t mSelectedEnvelope = 0;
    std::vector<int32_t> mIds;
};

class EnvelopePanelManager : public EnvelopeSelectionPanels
{
public:
    // Declaration errors are Tarvel::CException.
    static EnvelopePanelManager* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                        DeclarativeUI::SShared& context);
    using EnvelopeSelectionPanels::EnvelopeSelectionPanels;

    void ShowPanel(int32_t index) override;

protected:
    int32_t PanelFor(int32_t paramId) override;
};

class MsegPanelManager : public EnvelopeSelectionPanels
{
public:
    static MsegPanelManager* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                    DeclarativeUI::SShared& context);
    using EnvelopeSelectionPanels::EnvelopeSelectionPanels;

    void ShowPanel(int32_t index) override;
    std::vector<PanelPointer> mPresets;

protected:
    int32_t PanelFor(int32_t paramId) override;
};

class EnvelopeTabbedGroup : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static EnvelopeTabbedGroup* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       DeclarativeUI::SShared& context);
    EnvelopeTabbedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<int32_t>& ids, bool synced);

    void UpdateViewFromModel(int32_t id) override;
    void onAllGUILoaded() override;

    int32_t GetCurrentTab() const { return mCurrentTab; }
    std::vector<PanelPointer> mTabs;

private:
    void ShowThirdTabVariant();

    std::vector<int32_t> mIds;
    int32_t mCurrentTab = 0;
    bool mSyncOn = false;
    bool mSynced = true;
};

} // namespace Tarvel::JuceTarvelLib
