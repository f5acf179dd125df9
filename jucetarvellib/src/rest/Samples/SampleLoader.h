#pragma once

// A button that puts an audio file into one sample slot of the host's samples manager (tag
// "sampleloader"). Other widgets send it paths through its slots; it asks the manager to load
// the file, optionally after checking the file's length, announces the file's name, can write
// a short name of the sample into a second parameter, clears its slot when told of a path that
// holds its sample, and reports failures in the shared message popup and the log.
//
// ISampleLoader is the part that talks to the manager; SampleLoader binds it to parameters:
// role "sample-object" (required) is the slot id, "sample-short-name" (optional) a data
// parameter that receives the short name.
//
// Thread: the message thread only (slots, callbacks and the manager's listener calls).

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/binding/ISamplesManager.h"
#include "rest/Samples/SampleFile.h"
#include "core/binding/IViewControlledWithParamList.h"
#include "core/widgets/buttons/Button.h"

namespace Tarvel::JuceTarvelLib
{

class MessagePopup;

class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    // Throws Tarvel::CException without a samples manager.
    ISampleLoader(const std::string& name, ISamplesManager* manager);
    ~ISampleLoader() override;

    // Loads the file when it opens and its length lies within the limits; otherwise shows why
    // in the message popup (when one is used) and loads nothing. True when loaded without error.
    virtual bool LoadSampleChecked(const std::string& path);
    virtual void LoadSample(const std::string& path) = 0;
    virtual void OnSampleLoadResult(uint32_t resultCode, const std::string& path);

    void InitAfterAllGUILoaded() override;

    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) override;

    // Where the shared message popup is found once the interface is built.
    void SetContext(DeclarativeUI::SShared* context) { m_context = context; }

    uint64_t maxDurationMs = std::numeric_limits<uint64_t>::max();
    uint64_t minDurationMs = 0;
    bool showMessagePopup = true;

    const std::string& GetLastError() const { return m_lastError; }
    ISamplesManager* GetSamplesManager() const { return m_manager; }
    MessagePopup* GetMessagePopup() const { return m_popup; }

protected:
    void EmitSampleLoaded();

    ISamplesManager* m_manager = nullptr;
    SampleFile m_sampleFile;
    MessagePopup* m_popup = nullptr;
    DeclarativeUI::SShared* m_context = nullptr;
    std::string m_lastError;

private:
    void ShowCheckFailure(const std::string& message);

    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_loaderSignals;
};

class SampleLoader : public ISampleLoader, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr const char* kSampleObject = "sample-object";
    static constexpr const char* kSampleShortName = "sample-short-name";

    // The creator of "sampleloader". Errors are Tarvel::CException.
    static std::unique_ptr<SampleLoader> Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                DeclarativeUI::SShared& context);

    // Throws Tarvel::CException without a manager or without the "sample-object" parameter.
    SampleLoader(const std::string& name, ISamplesManager* manager,
                 DeclarativeUI::IParameterControllerGenerator* generator, const DeclarativeUI::ParamListSpec& spec);
    ~SampleLoader() override;

    // "show-message-popup", "max-duration" and "min-duration" (node, then its style).
    void ReadLoaderAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context);

    void LoadSample(const std::string& path) override;
    void LoadSampleForParam(const std::string& path, uint32_t slotId);
    // Clears the slot when its sample (or, in folder mode, the sample's folder) and the path
    // are the same path or one lies inside the other, by whole path components.
    void ClearIfMatch(const std::string& path, bool folder, uint32_t slotId);
    void SetShortNameParam(const std::string& path);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int32_t) override {}
    void OnSampleLoaded(uint32_t slotId, uint32_t resultCode, const std::string& path) override;

    uint32_t GetSlotId() const { return static_cast<uint32_t>(paramList[0]); }
    bool HasShortNameParam() const { return paramList.size() > 1 && paramList[1] != -1; }

    // Whether a slot holding current matches the given path: equal, or one an ancestor of the
    // other, compared by components after "\" becomes "/". An empty given path matches nothing.
    static bool PathsMatch(const std::string& given, const std::string& current);

private:
    struct OwnSignals;
    std::unique_ptr<OwnSignals> m_nameSignals;
};

} // namespace Tarvel::JuceTarvelLib
