// The entry point of the console's update module (quillet-update.so).
#include "Controller/Interfaces/UpdateModule.h"
#include "UpdateModule/UpdateManagerAdapter.h"

extern "C"
{
    // Checked against the loader's type.
    Tarvel::Baltaro::UpdateModuleEntry QuilletMakeUpdateManager;

    // The version of the interface it was built with (the loader checks it).
    __attribute__((visibility("default"))) extern const unsigned QuilletUpdateModuleVersion;
    const unsigned QuilletUpdateModuleVersion = Tarvel::Baltaro::kUpdateModuleVersion;

    __attribute__((visibility("default"))) Tarvel::Baltaro::IUpdateManager*
    QuilletMakeUpdateManager(const std::string& scannerPath, const std::string& server, const std::string& affinity)
    {
        return new Tarvel::Baltaro::UpdateManagerAdapter(scannerPath, server, affinity);
    }
}
