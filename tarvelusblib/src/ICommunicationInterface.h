#pragma once

#include "DeviceRecord.h"
#include "DeviceStatus.h"
#include "IUsbGenericIface.h"
#include "InterfaceContext.h"

#include <memory>
#include <mutex>

namespace Tarvel::USB
{

// Base of the audio, DFU, bulk and loader interfaces of a unit.
//
// The generic interface is replaced by Open while requests of other threads may still
// use the previous one: callers take a shared snapshot (GetGenericInterface) for the
// duration of one request, so a replaced interface lives until its last request ends.
class ICommunicationInterface
{
public:
    ICommunicationInterface(InterfaceKind kind, DeviceRecord* record);
    virtual ~ICommunicationInterface();

    ICommunicationInterface(const ICommunicationInterface&) = delete;
    ICommunicationInterface& operator=(const ICommunicationInterface&) = delete;

    virtual DeviceStatus Open(const InterfaceContext& context) = 0;
    virtual void Close() = 0;
    // True when there is a record with an open handle and a non-empty uid.
    virtual bool IsOpen() const;

    InterfaceKind GetKind() const { return m_kind; }
    DeviceRecord* GetDeviceRecord() const { return m_record; }
    std::shared_ptr<IUsbGenericIface> GetGenericInterface() const;

protected:
    void SetGenericInterface(std::shared_ptr<IUsbGenericIface> generic);

    const InterfaceKind m_kind;
    DeviceRecord* const m_record; // not owned

private:
    mutable std::mutex m_genericMutex;
    std::shared_ptr<IUsbGenericIface> m_generic;
};

} // namespace Tarvel::USB
