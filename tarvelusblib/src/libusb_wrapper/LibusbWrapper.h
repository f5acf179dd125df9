#pragma once

#include "libusb_wrapper/ILibusb.h"

#include <CSingleton.h>

#include <memory>
#include <mutex>

namespace Tarvel::USB
{

// Holds the one libusb binding of the process; the libusb device manager installs it.
//
// Callers take a shared reference for the length of their call (GetLibusb), so a binding
// replaced meanwhile is deleted only when its last call returns, not under it.
// Threads: any; the binding is guarded by a mutex and handed out as a shared reference.
class LibusbWrapper : public CSingleton<LibusbWrapper>
{
    friend class CSingleton<LibusbWrapper>;

public:
    // Installs a binding (null empties the holder); the previous one goes with its last user.
    void SetLibusb(std::unique_ptr<ILibusb> binding);
    // The installed binding; empty until one is installed.
    std::shared_ptr<ILibusb> GetLibusb() const;
    bool HasLibusb() const;

private:
    LibusbWrapper();

    mutable std::mutex m_mutex;
    std::shared_ptr<ILibusb> m_binding;
};

} // namespace Tarvel::USB
