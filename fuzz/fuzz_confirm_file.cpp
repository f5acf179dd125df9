// Reads an arbitrary text as a ".confirm" file: a fault is reported, never thrown.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Installer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Tarvel::UpdateManager::ConfirmContent content;
    std::string error;
    Tarvel::UpdateManager::ParseConfirmText(std::string(reinterpret_cast<const char*>(data), size), content, error);
    return 0;
}
