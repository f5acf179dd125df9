/*
 * Sets modules side by side, one per slot, where each slot's parameter holds the index of the
 * module it shows. UpdateAfterChildrenLoading collects the children as modules and runs
 * UpdateViewFromModel for every slot; later parameter changes take the same path. That method
 * compares the new index with the one kept in m_lastIndex, clears the module from other slots,
 * hides the one that left and places all that are held. Listeners follow through the ModuleChanged
 * signal, which carries a module index and 1 for shown or 0 for hidden.
 */
#include "rest/widgets/racks/ModuleManager.h"

#include <algorithm>
#include <cstdlib>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

std::unique_ptr<ModuleManager> ModuleManager::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    const XmlAttribute* empty = FindAttribute(node, "empty-index");
    // A missing attribute gives 0, and so does text that does not start with a number, as atoi
    // reports no error.
    const int emptyIndex = empty != nullptr ? std::atoi(std::string(ValueOf(*empty)).c_str()) : 0;
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids = params.paramIds;
    if (ids.empty() && params.paramId >= 0)
        ids.push_back(params.paramId);
    return std::make_unique<ModuleManager>(name, context.parameterControllerGenerator, ids, emptyIndex);
}

// The fraction tests for an empty list because initialisers run before the size check in the body.
// Every slot starts with the empty index as its last value, so the first update finds no earlier
// module to hide.
ModuleManager::ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int32_t>& paramIds, int emptyIndex)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_emptyIndex(emptyIndex)
    , m_slotFraction(paramIds.empty() ? 0.0f : 1.0f / static_cast<float>(paramIds.size()))
    , m_slotIds(paramIds)
    , m_lastIndex(paramIds.size(), emptyIndex)
{
    if (paramIds.size() < 2)
        throw CException("Module Manager - This component must contain at least two modules",
                         "jucetarvellib/src/widgets/ModuleManager", __LINE__);
    RegisterSignal("ModuleChanged", &m_moduleChanged);
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
        if (SmartComponent* child = GetSmartChild(static_cast<int>(i)))
        {
            m_modules.push_back(child);
            child->setAlwaysOnTop(true);
        }
    m_slotFraction = 1.0f / static_cast<float>(m_slotIds.size());
    for (int32_t id : m_slotIds)
        UpdateViewFromModel(id);
    // UpdateViewFromModel hides only a module that leaves a slot. Modules that no slot has held
    // since loading are hidden and reported here.
    for (size_t i = 0; i < m_modules.size(); ++i)
    {
        bool held = false;
        for (int32_t id : m_slotIds)
            held = held || GetParameterController(id).GetValueIndex() == static_cast<int>(i);
        if (!held)
        {
            m_modules[i]->setVisible(false);
            m_moduleChanged(static_cast<int>(i), 0);
        }
    }
}

// Reports the state of every module again without touching the view, so listeners connected after
// UpdateAfterChildrenLoading receive it too.
void ModuleManager::InitAfterAllGUILoaded()
{
    for (size_t i = 0; i < m_modules.size(); ++i)
    {
        bool held = false;
        for (int32_t id : m_slotIds)
            held = held || GetParameterController(id).GetValueIndex() == static_cast<int>(i);
        m_moduleChanged(static_cast<int>(i), held ? 1 : 0);
    }
}

void ModuleManager::UpdateViewFromModel(int32_t id)
{
    const auto slot = std::find(m_slotIds.begin(), m_slotIds.end(), id);
    const int lastModule = static_cast<int>(m_modules.size()) - 1;
    // The controller is asked only for ids that belong to a slot; any other id gets -1 and is
    // rejected below.
    const int v = slot != m_slotIds.end() ? GetParameterController(id).GetValueIndex() : -1;
    if (slot == m_slotIds.end() || (v != m_emptyIndex && v > lastModule))
    {
        // Leaves before m_lastIndex changes, so the next valid value is still compared with the
        // last accepted one.
        TLOG("parameters", CLog::Error,
             TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                     << " [UpdateViewFromModel] Module Manager - Incorrect index value");
        return;
    }
    const auto p = static_cast<size_t>(slot - m_slotIds.begin());
    const int w = m_lastIndex[p];
    // Stored before other slots are written, so an update for this slot arriving during those
    // writes would already compare with the new index.
    m_lastIndex[p] = v;
    if (v != m_emptyIndex && v != w)
    {
        // With a single module there is no range to divide: the empty slot is written as 0.
        const float empty =
            m_modules.size() > 1 ? static_cast<float>(m_emptyIndex) / static_cast<float>(m_modules.size() - 1) : 0.0f;
        // Slots are emptied with a value scaled to 0..1, not an index: with 5 modules and an empty
        // index of 2, 2 / 4 = 0.5 is written.
        for (int32_t other : m_slotIds)
            if (other != id && GetParameterController(other).GetValueIndex() == v)
                SetParamValue(other, empty, false);
    }
    // Hides the module this slot gave up. If another slot holds it, the loop below shows it again,
    // so listeners can get 0 followed by 1 for the same module.
    if (w != m_emptyIndex && w != v && w >= 0 && w <= lastModule)
    {
        m_modules[static_cast<size_t>(w)]->setVisible(false);
        m_moduleChanged(w, 0);
    }
    // Goes over all slots, not just the changed one, so 1 is sent again for modules that did not
    // move; listeners must accept repeats.
    for (size_t i = 0; i < m_slotIds.size(); ++i)
    {
        const int u = GetParameterController(m_slotIds[i]).GetValueIndex();
        if (u == m_emptyIndex || u < 0 || u > lastModule)
            continue;
        SmartComponent* module = m_modules[static_cast<size_t>(u)];
        // With 4 slots on a width of 1000 the left edges are 0, 250, 500 and 750. The recorded
        // bounds are updated with the same x so that they agree with the component.
        const int x = static_cast<int>(static_cast<float>(getWidth()) * m_slotFraction * static_cast<float>(i));
        module->setTopLeftPosition(x, module->getY());
        UpdateChildRecordBounds(module, x, module->getY(), module->getWidth(), module->getHeight());
        module->setVisible(true);
        m_moduleChanged(u, 1);
    }
    repaint();
}

} // namespace Tarvel::JuceTarvelLib
