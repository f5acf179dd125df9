#pragma once

// What a parameter controller may offer beyond IParameterController: a data parameter's value
// as a block of bytes (histories, meters, regions), and whether views should hold back the
// updates they derive from the parameter. Widgets that need these ask the controller for this
// interface; a controller without it has no data and never suspends updates.
//
// Thread: message thread only, like the controllers.

#include <cstdint>
#include <span>

namespace Tarvel::JuceTarvelLib
{

class IParameterController;

class IParameterData
{
public:
    virtual ~IParameterData() = default;
    virtual bool IsDataParameter() const { return true; }
    virtual std::span<const uint8_t> GetData() const = 0;
    virtual bool IsUpdateSuspended() const { return false; }
    // A live stream (core/binding/StreamRecord.h): the data names a stream rather than holding it.
    virtual bool IsStreamData() const { return false; }
};

// The answers for any controller.
bool IsDataParameter(const IParameterController& controller);
std::span<const uint8_t> GetParameterData(const IParameterController& controller);
bool IsUpdateSuspended(const IParameterController& controller);
bool IsStreamData(const IParameterController& controller);

} // namespace Tarvel::JuceTarvelLib
