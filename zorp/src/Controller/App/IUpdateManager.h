#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Tarvel::Baltaro
{

// A product of the update catalogue: the device map's sku and a component kind.
struct ProductKey
{
    std::string sku;
    std::string component;
};

// Result of the program's version check.
struct LatestVersionInfo
{
    std::string version;
    bool newerAvailable = false;
};

// What the application controller needs of the software update manager.
class IUpdateManager
{
public:
    virtual ~IUpdateManager() = default;

    // Headers the web client adds to every request.
    virtual void AddRequestHeader(const std::string& name, const std::string& value) = 0;
    void AddRequestHeaders(const std::map<std::string, std::string>& headers)
    {
        for (const auto& [name, value] : headers)
            AddRequestHeader(name, value);
    }
};

// Does nothing: the controller's update manager until a real one is installed.
class NullUpdateManager : public IUpdateManager
{
public:
    void AddRequestHeader(const std::string&, const std::string&) override {}
};

// Makes an update manager from (scanner path, server address, affinity).
using UpdateManagerFactory =
    std::function<std::unique_ptr<IUpdateManager>(const std::string&, const std::string&, const std::string&)>;

namespace Detail
{
inline std::mutex& UpdateManagerFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
inline UpdateManagerFactory& UpdateManagerFactorySlot()
{
    static UpdateManagerFactory factory;
    return factory;
}
} // namespace Detail

// Process-wide; an empty factory restores the null manager.
inline void SetUpdateManagerFactory(UpdateManagerFactory factory)
{
    std::lock_guard<std::mutex> lock(Detail::UpdateManagerFactoryMutex());
    Detail::UpdateManagerFactorySlot() = std::move(factory);
}

// Never null.
inline std::unique_ptr<IUpdateManager> CreateUpdateManager(const std::string& scannerPath, const std::string& server,
                                                           const std::string& affinity)
{
    UpdateManagerFactory factory;
    {
        std::lock_guard<std::mutex> lock(Detail::UpdateManagerFactoryMutex());
        factory = Detail::UpdateManagerFactorySlot();
    }
    std::unique_ptr<IUpdateManager> manager;
    if (factory)
        manager = factory(scannerPath, server, affinity);
    if (!manager)
        manager = std::make_unique<NullUpdateManager>();
    return manager;
}

} // namespace Tarvel::Baltaro
