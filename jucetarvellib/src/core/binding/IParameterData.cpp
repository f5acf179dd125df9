/*
 * Answers data queries for any controller by looking for IParameterData on the same object at run
 * time; without it the answers are false or an empty span.
 */
#include "IParameterData.h"

#include "IParameterController.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The pointer form of the cast yields null, not an exception, when the interface is absent, so
// callers must test it.
const IParameterData* DataOf(const IParameterController& controller)
{
    return dynamic_cast<const IParameterData*>(&controller);
}
} // namespace

bool IsDataParameter(const IParameterController& controller)
{
    const IParameterData* data = DataOf(controller);
    return data != nullptr && data->IsDataParameter();
}

// The span is a view of the bytes and does not own them.
std::span<const uint8_t> GetParameterData(const IParameterController& controller)
{
    const IParameterData* data = DataOf(controller);
    return data != nullptr ? data->GetData() : std::span<const uint8_t>();
}

int32_t IParameterController::GetDataSize() const
{
    return static_cast<int32_t>(GetParameterData(*this).size());
}

bool IsUpdateSuspended(const IParameterController& controller)
{
    const IParameterData* data = DataOf(controller);
    return data != nullptr && data->IsUpdateSuspended();
}

bool IsStreamData(const IParameterController& controller)
{
    const IParameterData* data = DataOf(controller);
    return data != nullptr && data->IsStreamData();
}

} // namespace Tarvel::JuceTarvelLib
