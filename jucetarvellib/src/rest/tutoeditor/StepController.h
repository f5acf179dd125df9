#pragma once

// One step of a tutorial as the tutorial editor holds it: read from its "screen" element of the
// tutorial file and written back into that same element before the file is saved. The document
// owns the element and every string the writer adds; the step owns its lists.
//
// Thread: message thread (the editor's).

#include "rest/tutorials/TutorialModel.h"

#include <rapidxml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarvel::JuceTarvelLib
{
class TutoZoneSelection;
}

namespace Tarvel::JuceTarvelLib::TutoEditor
{

// Text styles of a step's texts, as numbered in the files' "style" names.
enum StepTextStyle : int32_t
{
    StyleTitle = 0,
    StyleHeader = 1,
    StyleBody = 2,
    StyleHeader2 = 3,
    StyleBody2 = 4,
    StyleHeader3 = 5,
    StyleBody3 = 6,
    StyleTips = 7,
    StyleImage = 8,
    StyleMainTitle = 9,
    StyleAboveHeader = 10,
};

// The slot a step's "signal" calls on its destination.
enum SignalSlot : int32_t
{
    SwitchOn = 1,
    SwitchOff = 2,
};

namespace StepTables
{
std::optional<int32_t> StyleFromName(std::string_view name);
std::optional<std::string> StyleName(int32_t style);
std::optional<int32_t> SlotFromName(std::string_view name);
std::optional<std::string> SlotName(int32_t slot);
} // namespace StepTables

// The four lines of a new, empty tutorial file.
extern const char* const EmptyTutorialTemplate;

struct StepText
{
    std::string text; // the image path for StyleImage
    int32_t style = StyleBody;
};

class StepController
{
public:
    // Reads a "screen" element. A zone number that is no integer, or does not fit an int, throws
    // std::invalid_argument or std::out_of_range; the element is then left as it was.
    StepController(int stepId, rapidxml::xml_node<>* screen, TutoZoneSelection* zoneSelection);
    // A new step: a fresh "screen" element in the document's memory, not linked into the tree.
    StepController(int stepId, rapidxml::xml_document<>& document, TutoZoneSelection* zoneSelection);

    StepController(StepController&&) noexcept = default;
    StepController& operator=(StepController&&) noexcept = default;
    StepController(const StepController&) = delete;
    StepController& operator=(const StepController&) = delete;

    void SetPreset(const std::string& presetPath, rapidxml::xml_document<>& document);
    // Writes the step's names, signals, texts and zones back into its element.
    void WriteComponentsAndListeners(rapidxml::xml_document<>& document);

    // The overlay's render scale, 1 without an overlay.
    float RenderScale() const;

    int id = 0;
    std::vector<std::string> components;
    std::vector<std::string> listeners;
    std::map<std::string, int32_t> signals;
    rapidxml::xml_node<>* node = nullptr;
    std::vector<StepText> texts;
    TutoZoneSelection* zoneSelection = nullptr;
    std::vector<TutoZone> zones;
    std::string title;
    std::string preset;
};

// The ";"-separated pieces of a value, empty pieces kept ("" gives one empty name).
std::vector<std::string> SplitNames(std::string_view value);
// The non-empty names joined with ";".
std::string JoinNames(const std::vector<std::string>& names);

// The design rectangle written for a zone: unchanged while the zone's scaled rectangle is still
// the one its design rectangle gives at scale, else the scaled one divided back, rounded to the
// nearest unit (truncating made a zone creep at every save at scales such as 1.25).
TutoRect DesignRectToWrite(const TutoZone& zone, float scale);

} // namespace Tarvel::JuceTarvelLib::TutoEditor
