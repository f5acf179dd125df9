#include "libusb_wrapper/LibusbWrapper.h"

#include "libusb_wrapper/ConfigurationParser.h"

namespace Tarvel::USB
{

LibusbWrapper::LibusbWrapper()
{
    // The driver's generic interface reads raw configuration bytes with the same parser.
    InstallConfigurationParser();
}

void LibusbWrapper::SetLibusb(std::unique_ptr<ILibusb> binding)
{
    std::shared_ptr<ILibusb> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        previous = std::move(m_binding);
        m_binding = std::move(binding);
    }
    // `previous` goes here, outside the lock, unless a call still holds it.
}

std::shared_ptr<ILibusb> LibusbWrapper::GetLibusb() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_binding;
}

bool LibusbWrapper::HasLibusb() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_binding != nullptr;
}

} // namespace Tarvel::USB
