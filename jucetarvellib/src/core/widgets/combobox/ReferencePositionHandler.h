#pragma once

// A component that places itself by a reference position another component hands it (a
// panel opened next to the combo box that owns it, for example): the owner copies its
// settings in before showing it, and the handler applies them.
//
// Thread: the message thread only.

#include "core/component/ReferencePosition.h"

namespace Tarvel::JuceTarvelLib
{

class ReferencePositionHandler
{
public:
    virtual ~ReferencePositionHandler() = default;

    // Takes the placement settings of another position (switch, reference, alignment, padding,
    // relative coordinates and container name).
    virtual void SetReferencePosition(const ReferencePosition& position) { m_referencePosition = position; }
    const ReferencePosition& GetReferencePosition() const { return m_referencePosition; }
    const std::string& GetContainerName() const { return m_containerName; }
    void SetContainerName(const std::string& name) { m_containerName = name; }

protected:
    ReferencePosition m_referencePosition;
    std::string m_containerName;
};

} // namespace Tarvel::JuceTarvelLib
