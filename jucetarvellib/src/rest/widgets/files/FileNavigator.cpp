/*
 * Opens file, multi-file and folder dialogs and reports the choice as path text through named
 * signals. Create configures the component from its XML node; a dialog is then started by a slot
 * or, for single files, by a click on the selector child. The three Open functions share
 * RunDialog, which picks the start folder, calls m_runner and stores the chosen item's parent
 * folder in the bound parameter. UpdateViewFromModel goes the other way and takes the next start
 * folder from that parameter's text.
 */
#include "rest/widgets/files/FileNavigator.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "platform/PlatformFolders.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Signals and the stored folder thus use one separator on every platform. Each backslash is
// replaced, even one that is part of a file name on systems that allow it.
std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string PathText(const juce::File& file)
{
    return WithSlashes(file.getFullPathName().toStdString());
}

// An empty text counts as blank, because all_of is true for an empty range.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

std::optional<juce::Array<juce::File>> RunJuceDialog(const FileNavigator::DialogRequest& request)
{
    JuceTarvelLib::FileDialogRequest asked;
    asked.title = request.title;
    asked.startFolder = request.initialLocation.getFullPathName().toStdString();
    asked.wildcard = request.patterns;
    // The order of the tests decides. Save wins over everything, and Folder applies only when
    // files cannot be selected, so flags that allow both files and folders end in one of the Open
    // modes.
    asked.mode = (request.flags & juce::FileBrowserComponent::saveMode) != 0 ? JuceTarvelLib::FileDialogMode::Save
                 : (request.flags & juce::FileBrowserComponent::canSelectDirectories) != 0 &&
                         (request.flags & juce::FileBrowserComponent::canSelectFiles) == 0
                     ? JuceTarvelLib::FileDialogMode::Folder
                 : (request.flags & juce::FileBrowserComponent::canSelectMultipleItems) != 0
                     ? JuceTarvelLib::FileDialogMode::OpenMany
                     : JuceTarvelLib::FileDialogMode::Open;
    const std::vector<std::string> paths = JuceTarvelLib::ChooseFiles(asked);
    // An empty result is treated as a cancelled dialog, so with this runner the callers never see
    // a present but empty list.
    if (paths.empty())
        return std::nullopt;
    juce::Array<juce::File> files;
    for (const std::string& path : paths)
        files.add(juce::File(Tarvel::ToJuceString(path)));
    return files;
}

} // namespace

// The constructor registers the addresses of these members under their signal names, so the object
// must stay in place as long as the component; m_signals owns it and is not replaced here. The
// type is complete only in this source file, which is why the destructor is defined here too.
struct FileNavigator::OwnSignals
{
    boost::signals2::signal<void(const std::string&)> fileChanged;
    boost::signals2::signal<void(const std::string&)> multiFileChanged;
    boost::signals2::signal<void(const std::string&)> folderChanged;
    boost::signals2::signal<void()> fileChangedVoid;
};

std::unique_ptr<FileNavigator> FileNavigator::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    // -1 means no parameter: RunDialog then stores no folder.
    int32_t paramId = -1;
    if (FindAttribute(node, "param") != nullptr)
        paramId = DeclarativeUI::GetParametersAttributes(node, name, context, "param").paramId;
    const XmlAttribute* wildcard = FindAttribute(node, "wildcard");
    auto navigator = std::make_unique<FileNavigator>(name, wildcard != nullptr ? std::string(ValueOf(*wildcard)) : "*",
                                                     context.parameterControllerGenerator, paramId);
    std::string programData;
    // Must be set before the default-path loop, whose texts may contain this constant. It is
    // written into the shared context, so it stays there after this element has been created.
    if (Platform::GetDataHome(programData))
        context.stringConstants["__PROGRAM_DATA__"] = programData;
    // Walks over all attributes because default-path may be given several times as a list of
    // candidates. The first path that exists wins; if none does, no default is set.
    for (const XmlAttribute* attribute = node.first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
    {
        if (NameOf(*attribute) != "default-path")
            continue;
        const juce::File path(context.ExpandConstants(std::string(ValueOf(*attribute))));
        if (path.exists())
        {
            navigator->SetDefaultPath(path);
            break;
        }
    }
    std::string fileTitle = navigator->m_fileTitle;
    std::string multiFileTitle = navigator->m_multiFileTitle;
    std::string folderTitle = navigator->m_folderTitle;
    // One attribute sets both the file and the folder title. Titles that are not given keep the
    // navigator's own values.
    if (const XmlAttribute* title = FindAttribute(node, "file-navigator-title"))
        fileTitle = folderTitle = context.ExpandConstants(std::string(ValueOf(*title)));
    if (const XmlAttribute* title = FindAttribute(node, "multifile-navigator-title"))
        multiFileTitle = context.ExpandConstants(std::string(ValueOf(*title)));
    navigator->SetTitles(fileTitle, multiFileTitle, folderTitle);
    if (const XmlAttribute* selector = FindAttribute(node, "selector-name"))
        navigator->SetSelectorName(context.ExpandConstants(std::string(ValueOf(*selector))));
    return navigator;
}

FileNavigator::FileNavigator(const std::string& name, std::string wildcard,
                             DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , ISmartComponentListener(name + "_Listener")
    , m_wildcard(std::move(wildcard))
    , m_paramId(paramId)
    , m_runner(RunJuceDialog)
    , m_signals(std::make_unique<OwnSignals>())
{
    RegisterSignal("FileChanged", &m_signals->fileChanged);
    RegisterSignal("MultiFileChanged", &m_signals->multiFileChanged);
    RegisterSignal("FolderChanged", &m_signals->folderChanged);
    RegisterSignal("FileChangedVoid", &m_signals->fileChangedVoid);
    RegisterSlot<void()>("OpenFileBrowser", std::function<void()>([this] { OpenFileBrowser(true); }));
    RegisterSlot<void()>("OpenMultiFileBrowser", std::function<void()>([this] { OpenMultiFileBrowser(true); }));
    RegisterSlot<void()>("OpenFolderBrowser", std::function<void()>([this] { OpenFolderBrowser(true); }));
    // Takes a number instead of a flag: anything above 0 makes dialogs start in m_defaultPath, 0
    // or less in m_lastLocation.
    RegisterSlot<void(int)>("UseDefaultPath", std::function<void(int)>([this](int on) { m_useDefaultPath = on > 0; }));
}

FileNavigator::~FileNavigator()
{
    // m_selector is null if no child was found or if the child has already been deleted, and then
    // there is nothing to detach from.
    if (m_selector != nullptr)
        DeclarativeUI::RemoveListener(m_selector, this);
}

void FileNavigator::SetTitles(const std::string& file, const std::string& multiFile, const std::string& folder)
{
    m_fileTitle = file;
    m_multiFileTitle = multiFile;
    m_folderTitle = folder;
}

void FileNavigator::UpdateAfterChildrenLoading()
{
    // The look-up works only once the children exist. Without a matching child the dialogs still
    // open through the slots.
    m_selector = GetChild(m_selectorName, false);
    if (m_selector != nullptr)
        DeclarativeUI::AddListener(m_selector, this);
}

void FileNavigator::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == m_selector)
        OpenFileBrowser(true);
}

// Clearing the pointer keeps the destructor from detaching from a component that no longer exists.
void FileNavigator::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    if (component == m_selector)
        m_selector = nullptr;
}

// Only a text parameter that holds something changes the start folder; an empty one leaves
// m_lastLocation as it was. RunDialog does not set m_lastLocation itself.
void FileNavigator::UpdateViewFromModel(int32_t id)
{
    if (id == -1)
        return;
    IParameterController& controller = GetParameterController(id);
    if (!controller.IsTextValue())
        return;
    const std::string_view bytes = controller.GetTextValue();
    // The text ends at its first zero byte (the parameter is padded with them).
    const std::string text(bytes.substr(0, bytes.find('\0')));
    if (!text.empty())
        m_lastLocation = juce::File(text);
}

// Produces exactly kFolderTextSize bytes, cutting longer texts and padding shorter ones with zero
// bytes.
std::string FileNavigator::FolderText(const std::string& folder)
{
    size_t length = folder.size();
    if (length > kFolderTextSize)
    {
        length = kFolderTextSize;
        // Step back over continuation bytes so that no character is cut in two.
        while (length > 0 && (static_cast<unsigned char>(folder[length]) & 0xC0u) == 0x80u)
            --length;
    }
    std::string text = folder.substr(0, length);
    text.resize(kFolderTextSize, '\0');
    return text;
}

// Returns nullopt on cancel and leaves the parameter untouched. Otherwise the folder is stored
// before the caller checks the choice, so an Open function can return false and still have changed
// the parameter.
std::optional<juce::Array<juce::File>> FileNavigator::RunDialog(const std::string& title, int dialogFlags,
                                                                bool writeEmpty)
{
    JUCE_ASSERT_MESSAGE_THREAD
    DialogRequest request;
    request.title = title;
    request.initialLocation = m_useDefaultPath ? m_defaultPath : m_lastLocation;
    request.patterns = IsBlank(m_wildcard) ? "*" : m_wildcard;
    request.flags = dialogFlags;
    std::optional<juce::Array<juce::File>> chosen = m_runner(request);
    if (!chosen)
        return std::nullopt;
    const juce::File first = chosen->isEmpty() ? juce::File() : chosen->getReference(0);
    // writeEmpty decides what a choice without a first file does: true overwrites the stored
    // folder with padding only, false keeps it.
    if (m_paramId != -1 && (writeEmpty || first != juce::File()))
    {
        // The parent is stored for folders as well: choosing /music/loops stores /music, so the
        // next dialog can show the chosen folder among its neighbours.
        const std::string folder = first == juce::File() ? std::string() : PathText(first.getParentDirectory());
        GetParameterController(m_paramId).SetValueText(FolderText(folder), true);
    }
    return chosen;
}

// True only when an existing file was chosen. With notify false no signal is sent, but RunDialog
// still stores the folder.
bool FileNavigator::OpenFileBrowser(bool notify)
{
    const auto chosen = RunDialog(m_fileTitle, OpenMode | Files, true);
    if (!chosen || chosen->isEmpty())
        return false;
    const juce::File file = chosen->getReference(0);
    if (!file.existsAsFile())
        return false;
    if (notify)
    {
        // The signal with the path goes out before the one without arguments, so listeners of the
        // latter run after the path has been delivered. The other Open functions keep the same
        // order.
        m_signals->fileChanged(PathText(file));
        m_signals->fileChangedVoid();
    }
    return true;
}

bool FileNavigator::OpenFolderBrowser(bool notify)
{
    const auto chosen = RunDialog(m_folderTitle, OpenMode | Folders, true);
    if (!chosen || chosen->isEmpty())
        return false;
    const juce::File folder = chosen->getReference(0);
    // A name that is not an existing directory ends here without a signal.
    if (!folder.isDirectory())
        return false;
    if (notify)
    {
        m_signals->folderChanged(PathText(folder));
        m_signals->fileChangedVoid();
    }
    return true;
}

bool FileNavigator::OpenMultiFileBrowser(bool notify)
{
    const auto chosen = RunDialog(m_multiFileTitle, OpenMode | Files | Several, false);
    if (!chosen)
        return false;
    std::string text;
    for (const juce::File& file : *chosen)
    {
        // One directory in the selection rejects all of it; since the signals come after the loop,
        // no partial list is sent.
        if (file.isDirectory())
            return false;
        // Each path is followed by a semicolon, the last one too: two files give
        // "/a/x.wav;/a/y.wav;". Receivers that split the text get an empty piece at the end.
        text += PathText(file) + ";";
    }
    if (notify)
    {
        m_signals->multiFileChanged(text);
        m_signals->fileChangedVoid();
    }
    return true;
}

} // namespace Tarvel::JuceTarvelLib
