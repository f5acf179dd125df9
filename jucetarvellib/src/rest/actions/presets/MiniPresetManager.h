#pragma once

// The "mini_preset_manager" behaviour: a small XML preset file of a declared set of parameters,
// each under a key. Slots save the current values to a path and load a file back; a "load"
// data parameter whose text is a file path loads whenever it changes; an optional flag
// parameter is 1 while a load runs. Conditions on discrete parameters decide which parameters
// a save writes. Failures show in the interface's "MessagePopup".
//
// Thread: message thread only; files are read and written synchronously.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidxml.hpp>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"
#include "language/signals/Signals.h"

namespace Tarvel::JuceTarvelLib
{

class IMessagePopup;
class IPresetManager;

namespace DeclarativeUI
{
class SShared;
}

enum MiniPresetResult : int32_t
{
    kMiniPresetOk = 0,
    kMiniPresetNotFound = 1,
    kMiniPresetNotReadable = 2,
    kMiniPresetCorrupted = 3,
    kMiniPresetNotCreatable = 4,
    kMiniPresetNotWritable = 5,
};

class MiniPresetManager : public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Slots
{
public:
    struct SaveCondition
    {
        int32_t paramId = -1;
        std::vector<std::string> values;
    };
    struct MiniPresetParam
    {
        std::string key;
        int32_t paramId = -1;
        std::vector<SaveCondition> conditions;
    };

    // The creator of "mini_preset_manager". Declaration errors are Tarvel::CException.
    static MiniPresetManager* CreateImpl(const rapidxml::xml_node<>& node, const std::string& title,
                                         DeclarativeUI::SShared& context, IPresetManager* presets);

    MiniPresetManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int32_t>& ids, std::vector<MiniPresetParam> params, int32_t loadParam,
                      int32_t loadingParam, DeclarativeUI::SmartComponent* root, IPresetManager* presets);
    ~MiniPresetManager() override;

    void UpdateViewFromModel(int32_t id) override;

    void Load(const std::string& path);
    int32_t LoadInternal(const std::string& path);
    int32_t ReadAndNotifyValue(const std::string& key, const std::string& text);
    std::string GetValueText(const MiniPresetParam& param);
    bool AreConditionsMet(const MiniPresetParam& param);
    int32_t SaveInternal(const std::string& path);
    void ShowError(int32_t code, const std::string& path);

    const std::vector<MiniPresetParam>& GetParams() const { return mParams; }
    const std::string& GetLastPath() const { return mLastPath; }

    std::string mSampleFolder;
    bool mDontReload = false;
    bool mUndoRedoTransaction = false;
    bool mReversedUndo = true;

private:
    void SetLoading(float value);

    int32_t mLoadParam = -1;
    int32_t mLoadingParam = -1;
    std::vector<MiniPresetParam> mParams;
    std::string mResourcesFolder;
    std::string mLastPath;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mPopupComponent;
    IMessagePopup* mPopup = nullptr;
    IPresetManager* mPresetManager = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
