#pragma once

// The guided tutorials as read from their description files: each tutorial a list of steps,
// each step what is set before it shows (a preset, parameter values, slot calls) and the screen
// it shows (title, texts, highlighted components, zones and tooltips). Plain records; the
// readers fill them and everything else only reads them. Message thread only.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class SmartComponent;
}

namespace Tarvel::JuceTarvelLib
{

// Text styles of a step's text blocks; "image" blocks hold an image path.
enum TutorialTextStyle : int32_t
{
    kTutoTitle = 0,
    kTutoHeader = 1,
    kTutoBody = 2,
    kTutoHeader2 = 3,
    kTutoBody2 = 4,
    kTutoHeader3 = 5,
    kTutoBody3 = 6,
    kTutoTips = 7,
    kTutoImage = 8,
    kTutoMainTitle = 9,
    kTutoAboveHeader = 10,
};

enum class TutorialNextCondition : int32_t
{
    Next = 0,
    None = 1,
};

namespace TutorialTables
{
const std::map<std::string, int32_t>& StyleValues();
const std::map<int32_t, std::string>& StyleNames();
// The eleven names in value order.
const std::vector<std::string>& StyleNameList();
// "next" and the empty text.
const std::map<std::string, TutorialNextCondition>& NextConditions();
} // namespace TutorialTables

struct TutoRect
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TutoRect& other) const
    {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }
};

struct TutoZone
{
    std::string id;
    TutoRect designRect; // unscaled, as written
    TutoRect scaledRect;
    TutoRect displayRect;
    int32_t offsetY = 0;
    std::string parentName;
    DeclarativeUI::SmartComponent* parentComponent = nullptr;
};

struct TutoTooltip : TutoZone
{
    std::string text;
    bool autoPlaced = false; // placed by the overlay instead of the file's x, y and w
};

struct TutorialText
{
    int32_t style = kTutoBody;
    std::string text;
};

struct TutorialScreen
{
    std::string title;
    std::vector<TutorialText> texts;
    TutorialNextCondition nextCondition = TutorialNextCondition::None;
    std::string components; // names separated by ";"
    std::vector<TutoZone> zones;
    std::unordered_map<std::string, std::vector<TutoTooltip>> tooltips;
};

struct TutorialParamValue
{
    int32_t paramId = -1;
    float value = 0.0f;
    bool setToMapped = false; // a plain value to map into the normalised range
};

struct TutorialPreSignal
{
    std::string dest;
    std::string slot;
    std::string value;
};

struct TutorialStep
{
    std::string preset;
    std::vector<TutorialParamValue> paramValues;
    std::vector<TutorialPreSignal> preSignals;
    TutorialScreen screen;
};

struct Tutorial
{
    std::string name;
    std::string category;
    std::string path;
    std::string preset;
    std::vector<TutorialStep> steps;
    TutorialStep closeStep;
};

} // namespace Tarvel::JuceTarvelLib
