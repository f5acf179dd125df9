#pragma once

// The action tags of the "actions" section and their creators, like the widget tag table: the
// table is the whole vocabulary, each action class registers its creator when it is part of the
// program, and a known tag without a creator is an error.
//
// Thread: the message thread only (the creator registry is not locked).

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

#include "core/builder/TagTable.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class ISmartComponentListener;
class UIBuilder;

struct ActionTagRow
{
    std::string_view tag;
    std::string_view className;
};

// The tag of the multi-step animator.
inline constexpr std::string_view kMultipleStepComponentAnimatorTag = "ms-component-animator";

// A creator returns a new action owned by the caller, or none.
using ActionCreator = std::function<ISmartComponentListener*(UIBuilder& builder, const rapidxml::xml_node<>& node,
                                                             const std::string& title)>;

std::span<const ActionTagRow> ActionTagRows();
const ActionTagRow* FindActionTag(std::string_view tag);
// Sets or clears the creator of a tag of the table; false for a tag outside it.
bool RegisterActionCreator(std::string_view tag, ActionCreator creator);
const ActionCreator& GetActionCreator(const ActionTagRow& row);

// The forms of the tabbed groups, which the factory chooses itself: "TabbedGroup" (built in),
// "TabbedGroupControlled", "ResizableTabbedGroup", "ResizableTabbedGroupControlled". A
// parameter-bound form receives the group's "default" child, which names the parameter.
bool RegisterTabbedGroupForm(std::string_view className, ActionCreator creator);
const ActionCreator* FindTabbedGroupForm(std::string_view className);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
