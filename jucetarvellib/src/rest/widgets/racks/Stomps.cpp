#include "rest/widgets/racks/Stomps.h"

#include <algorithm>
#include <cstdlib>

#include "CException.h"
#include "DecimalText.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

constexpr const char* kStompsSource = "jucetarvellib/src/widgets/Stomps";

int RequiredLeadingInt(const XmlNode& node, const char* name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {}, kStompsSource, __LINE__);
    return std::atoi(std::string(ValueOf(*attribute)).c_str());
}

} // namespace

std::unique_ptr<Stomps> Stomps::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    const int count = RequiredLeadingInt(node, "nb-effects");
    const XmlAttribute* empty = FindAttribute(node, "empty-index");
    const int emptyIndex = empty != nullptr ? std::atoi(std::string(ValueOf(*empty)).c_str()) : -1;
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    if (ids.empty() && params.paramId >= 0)
        ids.push_back(params.paramId);
    return std::make_unique<Stomps>(name, context.parameterControllerGenerator, ids, params.paramNames, count,
                                    emptyIndex);
}

std::unique_ptr<StompCable> StompCable::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                               DeclarativeUI::SShared&)
{
    const int from = RequiredLeadingInt(node, "from-slot");
    const int to = RequiredLeadingInt(node, "to-slot");
    return std::make_unique<StompCable>(name, from, to);
}

Stomps::Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int32_t>& paramIds, const std::vector<std::string>& paramNames, int slotCount,
               int emptyIndex)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_slotCount(slotCount)
    , m_emptyIndex(emptyIndex)
{
    m_panels.resize(static_cast<size_t>(std::max(0, slotCount)));
    const size_t slots = std::min(paramIds.size(), static_cast<size_t>(std::max(0, slotCount)));
    m_slotIds.assign(paramIds.begin(), paramIds.begin() + static_cast<std::ptrdiff_t>(slots));
    for (size_t i = 0; i < paramIds.size() && i < paramNames.size(); ++i)
    {
        if (paramNames[i] == "Start Loading Stomps")
            m_startId = paramIds[i];
        else if (paramNames[i] == "Stop Loading Stomps")
            m_stopId = paramIds[i];
    }
}

int Stomps::ValueIndex(int32_t id)
{
    return GetParameterController(id).GetValueIndex();
}

void Stomps::Write(int32_t id, float value)
{
    m_lastValues[id] = value;
    SetParamValue(id, value, false);
}

void Stomps::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* child = GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        const std::string childName = child->getName().toStdString();
        if (childName.rfind("Effect", 0) != 0)
            continue;
        const int s = DecimalToInt32(childName.substr(childName.size() - 1));
        if (s < 1 || s > m_slotCount)
            continue;
        m_panels[static_cast<size_t>(s - 1)].push_back(child);
        child->setVisible(false);
        child->setAlwaysOnTop(true);
    }
    for (int32_t id : m_slotIds)
        m_lastValues[id] = GetParameterController(id).GetNormalizedValue();
    m_loaded = true;
}

void Stomps::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (m_slotCount > 0)
        UpdateViewFromModel(-1);
}

void Stomps::ResendPanel(size_t panel)
{
    if (m_panels.empty() || panel >= m_panels[0].size())
        return;
    SmartComponent* target = m_panels[0][panel];
    for (size_t i = 0; i < target->GetSmartChildCount(); ++i)
        if (auto* view = dynamic_cast<DeclarativeUI::IViewControlled*>(target->GetSmartChild(static_cast<int>(i))))
            for (const DeclarativeUI::IViewControlled::ParamEntry& entry : view->GetEntries())
                if (entry.controller != nullptr)
                    entry.controller->SetNormalizedValue(entry.controller->GetNormalizedValue(), true);
}

void Stomps::UpdateViewFromModel(int32_t a)
{
    if (!m_loaded || a == -1)
        return;
    if (a == m_startId)
    {
        m_loading = true;
        return;
    }
    if (a == m_stopId)
    {
        m_loading = false;
        auto held = [this](int j) {
            for (const auto& [id, value] : m_lastValues)
            {
                const int n = GetParamNumValues(id);
                const int index = n > 1 ? static_cast<int>(value * static_cast<float>(n - 1) + 0.5f) : 0;
                if (index == j)
                    return true;
            }
            return false;
        };
        for (int32_t id : m_slotIds)
        {
            if (ValueIndex(id) != m_emptyIndex)
                continue;
            const int n = GetParamNumValues(id);
            for (int j = 0; j < n; ++j)
            {
                if (j == m_emptyIndex || held(j))
                    continue;
                Write(id, n - 1 != 0 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f);
                ResendPanel(static_cast<size_t>(j));
                break;
            }
        }
        if (!m_slotIds.empty())
        {
            const int n = static_cast<int>(GetParamValueNames(m_slotIds.front()).size());
            for (int j = 0; j < n; ++j)
                if (j != m_emptyIndex && !held(j))
                    ResendPanel(static_cast<size_t>(j));
        }
        ShowSelectedEffects();
        return;
    }
    const auto slot = std::find(m_slotIds.begin(), m_slotIds.end(), a);
    if (slot == m_slotIds.end())
        return;
    const auto p = static_cast<size_t>(slot - m_slotIds.begin());
    const int v = ValueIndex(a);
    if (!m_loading && v >= 0 && v < static_cast<int>(m_panels[p].size()))
    {
        SmartComponent* panel = m_panels[p][static_cast<size_t>(v)];
        const size_t count = panel->GetSmartChildCount();
        if (count > 0)
            if (auto* button = dynamic_cast<Button*>(panel->GetSmartChild(static_cast<int>(count - 1))))
                button->SetToggleState(true);
    }
    if (v != m_emptyIndex)
    {
        const float previous = m_lastValues[a];
        for (auto& [c, value] : m_lastValues)
            if (c != a && ValueIndex(c) == v)
                Write(c, previous);
    }
    m_lastValues[a] = GetParameterController(a).GetNormalizedValue();
    ShowSelectedEffects();
}

void Stomps::ShowSelectedEffects()
{
    for (auto& panels : m_panels)
        for (SmartComponent* panel : panels)
            panel->setVisible(false);
    for (size_t i = 0; i < m_slotIds.size() && i < m_panels.size(); ++i)
    {
        const int v = ValueIndex(m_slotIds[i]);
        if (v >= 0 && v < static_cast<int>(m_panels[i].size()))
            m_panels[i][static_cast<size_t>(v)]->setVisible(true);
    }
}

} // namespace Tarvel::JuceTarvelLib
