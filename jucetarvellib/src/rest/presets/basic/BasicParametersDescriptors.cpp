#include "rest/presets/basic/BasicParametersDescriptors.h"

#include <cstring>

#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib
{

std::string BasicParameterDescriptor::DataText() const
{
    if (data == nullptr || dataSize == 0)
        return {};
    return std::string(reinterpret_cast<const char*>(data.get()), dataSize);
}

void BasicParameterDescriptor::StoreData(const uint8_t* bytes, uint32_t size)
{
    data.reset();
    dataSize = 0;
    ownsData = true;
    if (size == 0)
        return;
    data = std::make_unique<uint8_t[]>(size);
    if (bytes != nullptr)
        std::memcpy(data.get(), bytes, size);
    else
        std::memset(data.get(), 0, size);
    dataSize = size;
}

BasicParameterDescriptor* BasicParametersDescriptors::Find(uint32_t id)
{
    const auto found = descriptors.find(id);
    return found != descriptors.end() ? &found->second : nullptr;
}

const BasicParameterDescriptor& BasicParametersDescriptors::Get(uint32_t id)
{
    const BasicParameterDescriptor* found = Find(id);
    return found != nullptr ? *found : defaultDescriptor;
}

void BasicParametersDescriptors::SetValue(uint32_t id, float value, bool notify)
{
    BasicParameterDescriptor* entry = Find(id);
    if (entry == nullptr)
        return;
    entry->normalizedValue = value;
    if (notify)
        Notify(id);
}

void BasicParametersDescriptors::Notify(uint32_t id)
{
    BasicParameterDescriptor* entry = Find(id);
    if (entry == nullptr)
        return;
    // A view may unbind itself while it is told.
    const std::set<DeclarativeUI::IViewControlled*> listeners = entry->listeners;
    for (DeclarativeUI::IViewControlled* view : listeners)
        view->UpdateViewFromModel(static_cast<int32_t>(id));
}

std::vector<uint32_t> BasicParametersDescriptors::GetParameterIds() const
{
    std::vector<uint32_t> ids;
    ids.reserve(descriptors.size());
    for (const auto& [id, descriptor] : descriptors)
        ids.push_back(id);
    return ids;
}

void BasicParametersDescriptors::AddListener(uint32_t id, DeclarativeUI::IViewControlled* view)
{
    if (BasicParameterDescriptor* entry = Find(id))
        entry->listeners.insert(view);
}

void BasicParametersDescriptors::RemoveListener(uint32_t id, DeclarativeUI::IViewControlled* view)
{
    if (BasicParameterDescriptor* entry = Find(id))
        entry->listeners.erase(view);
}

} // namespace Tarvel::JuceTarvelLib
