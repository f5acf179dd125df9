#pragma once

#include <cstdint>

namespace Tarvel::Baltaro
{

// What the registry tells of a record's change. The registry keeps the observers of each
// record (ParameterSet::AttachView) and calls them after the record changed; the view
// side implements it, one observer per bound widget and parameter (USBParameterController),
// and brings its widget up to date.
//
// Thread: called on the message thread only.
class IParameterObserver
{
public:
    virtual void OnParameterChanged(uint32_t parameterId) = 0;

protected:
    ~IParameterObserver() = default;
};

} // namespace Tarvel::Baltaro
