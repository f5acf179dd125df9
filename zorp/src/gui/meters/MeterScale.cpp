/*
 * Reads a comma-separated list of dB marks and paints them as numbers down a scale whose height is
 * linear in amplitude, with 0 dB at the top. Labels are worked out from the marks, the current
 * size and the font at each paint, so nothing has to be refreshed after a resize.
 */
#include "gui/meters/MeterScale.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

MeterScale::MeterScale(const std::string& name)
    : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
}

void MeterScale::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                     SShared& context)
{
    const XmlAttribute* attribute = GetAttribute("marks", &node, style);
    if (attribute == nullptr)
        return;
    std::vector<float> read;
    std::stringstream list(context.ExpandConstants(std::string(ValueOf(*attribute))));
    std::string item;
    while (std::getline(list, item, ','))
    {
        try
        {
            size_t used = 0;
            // stof stops at the first character it cannot use, so "-6x" is caught by the check on
            // the rest. It accepts "nan" and "inf", hence isfinite; an empty item makes it throw
            // by itself.
            const float db = std::stof(item, &used);
            if (item.find_first_not_of(" \t", used) != std::string::npos || !std::isfinite(db) || db > 0.0f)
                throw std::invalid_argument(item);
            read.push_back(db);
        }
        catch (const std::exception&)
        {
            THROW_TARVEL_EXCEPTION("Meter scale " + getName().toStdString() + ": \"" + item +
                                   "\" is not a level in dB at or below 0.");
        }
    }
    // Assigned only after the whole list has parsed, so a bad item leaves the earlier marks in
    // place.
    marks = read;
}

std::vector<MeterScale::Label> MeterScale::GetLabels() const
{
    std::vector<float> sorted = marks;
    // Highest level first, so where labels collide the louder mark keeps its place.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const float height = static_cast<float>(getHeight());
    const float lineHeight = GetTextDrawable().GetFont().getHeight();
    std::vector<Label> labels;
    float lowestBottom = -1.0e9f;
    for (const float db : sorted)
    {
        // At a height of 200, -6 dB lands near 100 and -20 dB at 180.
        const float y = height * (1.0f - std::pow(10.0f, db / 20.0f));
        // Centred on its level, kept inside the scale.
        const float top = std::clamp(y - lineHeight / 2.0f, 0.0f, std::max(0.0f, height - lineHeight));
        // Drops overlapping and duplicate marks: at height 200 with 12-pixel lines, -40 and -60 dB
        // both clamp to top 188, so only -40 stays.
        if (top < lowestBottom)
            continue;
        std::ostringstream text;
        // Only the text is rounded; the position keeps the fraction.
        text << std::lround(db);
        labels.push_back({text.str(), {0.0f, top, static_cast<float>(getWidth()), lineHeight}});
        lowestBottom = top + lineHeight;
    }
    return labels;
}

void MeterScale::PaintDrawables(juce::Graphics& g)
{
    const auto& text = GetTextDrawable();
    g.setFont(text.GetFont());
    g.setColour(text.GetColour());
    for (const Label& label : GetLabels())
        g.drawFittedText(label.text, label.area.toNearestInt(), juce::Justification(text.GetJustification()), 1, 0.7f);
}

} // namespace Tarvel::Baltaro
