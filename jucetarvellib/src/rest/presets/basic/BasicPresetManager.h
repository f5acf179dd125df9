#pragma once

// The widget editor's stand-in preset manager: the preset manager's defaults, never in
// sound-design mode, with the stand-in parameter wrapper installed.
//
// Thread: creation is thread-safe; everything else belongs to the message thread.

#include "CSingleton.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

class BasicPresetManager : public IPresetManager, public CSingleton<BasicPresetManager>
{
public:
    BasicPresetManager();
    ~BasicPresetManager() override;

    bool IsSoundDesignMode() const override { return m_soundDesignMode; }

private:
    bool m_soundDesignMode = false;
};

} // namespace Tarvel::JuceTarvelLib
