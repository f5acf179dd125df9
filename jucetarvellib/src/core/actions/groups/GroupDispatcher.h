#pragma once

// Editing groups of parameters:
// - "group_dispatcher": each element (a parameter shown by some components) belongs to one of
//   four numbered groups or none, held in a discrete parameter per element. In edit mode a click
//   on an element toggles it in or out of the current group; outlines take the group's colour
//   (ungrouped ones dashed), and the dispatcher says which groups are empty.
// - "view_linked_group": each bound parameter has a link group (0: not linked); a change of a
//   linked parameter moves the others of its group to the same value ("copy") or by the same
//   amount ("offset"), unless a chosen modifier key is held.
// The dispatcher's "GroupChanged" (position, group) fits the linked group's "ChangeGroupValue".
//
// Thread: message thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SShared;
}

class GroupDispatcher : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::Signals,
                        public DeclarativeUI::Slots
{
public:
    static constexpr int32_t kGroups = 4;
    struct GroupElement
    {
        std::string name;
        int32_t paramId = -1;
        std::vector<juce::Component::SafePointer<DeclarativeUI::SmartComponent>> components;
    };

    // Declaration errors are Tarvel::CException.
    static GroupDispatcher* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                   DeclarativeUI::SShared& context);
    GroupDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    std::vector<GroupElement> elements);
    ~GroupDispatcher() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int32_t id) override;
    void RefreshElements();
    void RefreshEmptyness();

    static juce::Colour GroupColour(int32_t group);
    int32_t GetCurrentGroup() const { return mCurrentGroup; }
    bool IsEditMode() const { return mEditMode; }
    const std::vector<GroupElement>& GetElements() const { return mElements; }

private:
    int32_t GroupOf(const GroupElement& element);
    void ClearGroup(int32_t group);
    void DrawOutline(DeclarativeUI::SmartComponent& component, int32_t group);

    std::vector<GroupElement> mElements;
    std::array<int32_t, kGroups + 1> mCounts{};
    int32_t mCurrentGroup = 0;
    bool mEditMode = false;
    boost::signals2::signal<void(int, int)> mGroupChanged;
    boost::signals2::signal<void(int)> mSelectGroup;
    boost::signals2::signal<void(int)> mGroupIsEmpty;
    boost::signals2::signal<void(int)> mGroupIsNonEmpty;
    float mGroupedDash = -1.0f;
    float mUngroupedDash = 2.0f;
};

class ViewLinkedGroup : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::IViewControlled,
                        public DeclarativeUI::Slots
{
public:
    enum Mode : int32_t
    {
        kCopy = 0,
        kOffset = 1,
    };
    struct LinkEntry
    {
        int32_t paramId = -1;
        int32_t group = 0;
    };
    struct LinkReference
    {
        int32_t paramId = -1;
        float reference = 0.0f;
    };

    static ViewLinkedGroup* Create(const rapidxml::xml_node<>& node, const std::string& title,
                                   DeclarativeUI::SShared& context);
    ViewLinkedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int32_t>& ids);
    ~ViewLinkedGroup() override;

    void UpdateViewFromModel(int32_t id) override;
    void SetMode(int32_t mode);

    int32_t GetMode() const { return mMode; }
    const std::vector<LinkEntry>& GetLinks() const { return mLinks; }
    const std::vector<LinkReference>& GetReferences() const { return mReferences; }
    // 0 none, 1 Alt, 2 Ctrl (or Command), 3 Shift.
    int32_t mSuspendKey = 0;

private:
    int32_t mMode = kCopy;
    std::vector<LinkEntry> mLinks;
    std::vector<LinkReference> mReferences;
    bool mBusy = false;
    bool mSuspended = false;
};

} // namespace Tarvel::JuceTarvelLib
