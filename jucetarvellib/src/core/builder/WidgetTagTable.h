#pragma once

// The widget tags of interface descriptions and how the widget factory creates each one.
// The table is the whole vocabulary; a widget class registers its creator against its tag when
// the class is part of the program. A known tag without a creator is an error, never a
// fallback, so that a description does not silently lose a widget.
//
// Thread: the message thread only (the creator registry is not locked).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <rapidxml.hpp>

#include "core/builder/TagTable.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class UIBuilder;

// How the factory treats a tag's widget.
enum WidgetFlag : uint32_t
{
    kNone = 0,
    kOwnChildren = 1u << 0, // the widget reads its child elements itself
    kMidi = 1u << 1,        // its creator uses the builder's MIDI assignment manager
    kPresets = 1u << 2,     // ... the builder's preset manager
    kBuilder = 1u << 3,     // ... the builder
    kInPlace = 1u << 4,     // built by the factory's own code rather than a class function
    kMode = 1u << 5,        // behaves differently under a non-zero mode word
    kResizer = 1u << 6,     // its window-resizer part joins the builder's resizer list
};

struct WidgetTagRow
{
    std::string_view tag;
    std::string_view className;
    uint32_t flags;
};

// The three tags whose texts are ours to choose: another spelling of "textbox", the toolbar of
// the sample browser and the zone selection of the tutorial editor.
inline constexpr std::string_view kTextBoxControlledTag = "textboxcontrolled";
inline constexpr std::string_view kMCBToolbarBrowserTag = "MCBToolbarPresetBrowser";
inline constexpr std::string_view kTutoZoneSelectionTag = "tuto_zones_selection";

// A creator receives the builder (for its context, its MIDI assignment and preset managers)
// and returns a new widget owned by the caller. It releases what it allocated when it throws.
using WidgetCreator =
    std::function<SmartComponent*(UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title)>;

std::span<const WidgetTagRow> WidgetTagRows();
// The row whose key equals the tag's key, or null; the empty tag has no row.
const WidgetTagRow* FindWidgetTag(std::string_view tag);
// Sets (or, with an empty creator, clears) the creator of a tag of the table; false for a tag
// outside the table.
bool RegisterWidgetCreator(std::string_view tag, WidgetCreator creator);
// The registered creator of a row of the table; empty when none is registered.
const WidgetCreator& GetWidgetCreator(const WidgetTagRow& row);

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
