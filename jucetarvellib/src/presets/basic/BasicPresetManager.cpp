/*
 * Gives the manager its parameter wrapper during construction, so that a finished manager already
 * has one.
 */
#include "presets/basic/BasicPresetManager.h"

#include "presets/basic/BasicPresetParamWrapper.h"

namespace Tarvel::JuceTarvelLib
{

BasicPresetManager::BasicPresetManager()
{
    SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(this));
}

BasicPresetManager::~BasicPresetManager() = default;

} // namespace Tarvel::JuceTarvelLib
