#include "rest/presets/basic/BasicPresetManager.h"

#include "rest/presets/basic/BasicPresetParamWrapper.h"

namespace Tarvel::JuceTarvelLib
{

BasicPresetManager::BasicPresetManager()
{
    SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(this));
}

BasicPresetManager::~BasicPresetManager() = default;

} // namespace Tarvel::JuceTarvelLib
