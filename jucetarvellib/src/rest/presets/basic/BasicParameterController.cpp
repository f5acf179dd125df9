#include "rest/presets/basic/BasicParameterController.h"

#include <algorithm>

#include "core/binding/IViewControlled.h"
#include "rest/presets/basic/BasicParametersDescriptors.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
BasicParametersDescriptors& Table()
{
    return *BasicParametersDescriptors::GetInstance();
}
} // namespace

BasicParameterController::BasicParameterController(int32_t paramId, DeclarativeUI::IViewControlled* view)
    : IParameterController(paramId)
    , m_view(view)
{
}

BasicParameterController::~BasicParameterController()
{
    Table().RemoveListener(static_cast<uint32_t>(GetParamId()), m_view);
}

const BasicParameterDescriptor& BasicParameterController::Descriptor() const
{
    return Table().Get(static_cast<uint32_t>(GetParamId()));
}

float BasicParameterController::GetNormalizedValue() const
{
    return Descriptor().normalizedValue;
}

std::string_view BasicParameterController::GetTextValue() const
{
    m_dataText = Descriptor().DataText();
    return m_dataText;
}

bool BasicParameterController::IsDiscrete() const
{
    return Descriptor().discrete;
}

int32_t BasicParameterController::GetNumValues() const
{
    return static_cast<int32_t>(Descriptor().valueNames.size());
}

int32_t BasicParameterController::GetValueIndex() const
{
    const int32_t n = GetNumValues();
    if (n < 1)
        return 0;
    const auto index = static_cast<int32_t>(static_cast<float>(n) * GetNormalizedValue());
    return std::clamp(index, 0, n - 1);
}

float BasicParameterController::GetDefaultNormalizedValue() const
{
    return Descriptor().defaultNormalizedValue;
}

const std::string& BasicParameterController::GetParameterName() const
{
    return Descriptor().name;
}

const std::string& BasicParameterController::GetDisplayName() const
{
    return Descriptor().displayName;
}

void BasicParameterController::GetValueText(std::string& out) const
{
    const BasicParameterDescriptor& descriptor = Descriptor();
    const std::string suffix = descriptor.unit.empty() ? std::string() : " " + descriptor.unit;
    const int32_t n = GetNumValues();
    if (n == 0)
    {
        out.clear();
        // The view's own text may come back here through this controller: asked once, the
        // second time it is empty.
        if (m_view == nullptr || m_askingView)
            return;
        m_askingView = true;
        try
        {
            out = m_view->GetParamValueText(GetParamId());
        }
        catch (...)
        {
            m_askingView = false;
            throw;
        }
        m_askingView = false;
        out += suffix;
        return;
    }
    out = descriptor.valueNames[static_cast<size_t>(GetValueIndex())] + suffix;
}

const std::string& BasicParameterController::GetInfoText() const
{
    return Descriptor().description;
}

const std::vector<std::string>& BasicParameterController::GetValueNames() const
{
    return Descriptor().valueNames;
}

int32_t BasicParameterController::GetMaxTextLength() const
{
    return static_cast<int32_t>(Descriptor().dataSize);
}

void BasicParameterController::SetNormalizedValue(float value, bool notify)
{
    Table().SetValue(static_cast<uint32_t>(GetParamId()), value, notify);
}

void BasicParameterController::SetValueText(std::string_view text, bool notify)
{
    SetValueData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), notify);
}

const MappingTools::PotardMappingHolder& BasicParameterController::GetMapping() const
{
    return Descriptor().mapping;
}

bool BasicParameterController::IsResettable() const
{
    return Descriptor().resetable;
}

std::string BasicParameterController::GetUnit() const
{
    return Descriptor().unit;
}

std::pair<const uint8_t*, uint32_t> BasicParameterController::GetValueData() const
{
    const BasicParameterDescriptor& descriptor = Descriptor();
    if (descriptor.data == nullptr)
        return {nullptr, 0};
    return {descriptor.data.get(), descriptor.dataSize};
}

std::string BasicParameterController::GetValueDataText() const
{
    return Descriptor().DataText();
}

bool BasicParameterController::HasValueData() const
{
    return Descriptor().ownsData;
}

bool BasicParameterController::HasName() const
{
    return !Descriptor().name.empty();
}

float BasicParameterController::GetValue() const
{
    if (IsDiscrete())
        return static_cast<float>(GetValueIndex());
    return GetMapping().FromNormalized(GetNormalizedValue());
}

int32_t BasicParameterController::GetSecondaryId() const
{
    return Descriptor().secondaryId;
}

void BasicParameterController::SetValueData(const uint8_t* bytes, uint32_t size, bool notify)
{
    const auto id = static_cast<uint32_t>(GetParamId());
    BasicParameterDescriptor* entry = Table().Find(id);
    if (entry == nullptr)
        return;
    entry->StoreData(bytes, size);
    if (notify)
        Table().Notify(id);
}

} // namespace Tarvel::JuceTarvelLib
