/*
 * Holds what the interfaces of a unit share: the borrowed record, and a mutex-guarded generic
 * interface that is swapped whole and read as a shared copy.
 */
#include "ICommunicationInterface.h"

namespace Tarvel::USB
{

ICommunicationInterface::ICommunicationInterface(InterfaceKind kind, DeviceRecord* record)
    : m_kind(kind)
    , m_record(record)
{
}

ICommunicationInterface::~ICommunicationInterface() = default;

bool ICommunicationInterface::IsOpen() const
{
    // The null test comes first, as the other two read the record.
    return m_record != nullptr && m_record->handle.load() != 0 && !m_record->identifier.uid.empty();
}

std::shared_ptr<IUsbGenericIface> ICommunicationInterface::GetGenericInterface() const
{
    std::lock_guard<std::mutex> lock(m_genericMutex);
    return m_generic;
}

void ICommunicationInterface::SetGenericInterface(std::shared_ptr<IUsbGenericIface> generic)
{
    // Declared outside the inner block so that an old interface's destructor runs without
    // m_genericMutex held.
    std::shared_ptr<IUsbGenericIface> previous;
    {
        std::lock_guard<std::mutex> lock(m_genericMutex);
        previous = std::move(m_generic);
        m_generic = std::move(generic);
    }
    // `previous` goes here, outside the lock, unless a request still holds it.
}

} // namespace Tarvel::USB
