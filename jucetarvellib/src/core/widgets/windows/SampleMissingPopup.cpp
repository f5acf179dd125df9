/*
 * Keeps one row for each unavailable sample and lets the user point it at a file again. Status
 * reports enter through OnSampleLoaded, which adds, updates or removes rows and shows or hides the
 * popup. A click on a row's button posts a message, which leads to Locate; that asks for a file,
 * relinks the rows sharing the missing path, and feeds the result back into OnSampleLoaded.
 * Managers become known through SamplesManagerReplaced, and an id that no recorded manager lists
 * cannot be located. Sizes are kept as fractions of the width measured at loading, so
 * UpdateAfterChildrenLoading has to run before the rows can be laid out.
 */
#include "core/widgets/windows/SampleMissingPopup.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/AtomicFile.h"
#include "CException.h"
#include "CLog.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace
{

// Carries its own copies of the id and path, because the row that was clicked may be gone by the
// time the message is delivered.
struct LocateMessage : juce::Message
{
    LocateMessage(uint32_t sampleIdIn, std::string pathIn)
        : sampleId(sampleIdIn)
        , path(std::move(pathIn))
    {
    }
    uint32_t sampleId;
    std::string path;
};

// Paths written on the other system use "\".
std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FileNamePart(const std::string& path)
{
    // Both separator styles work on either system: "D:\kits\snare.wav" gives "snare.wav". A path
    // that ends in a separator gives an empty name.
    const std::string slashed = WithSlashes(path);
    const size_t last = slashed.rfind('/');
    return last == std::string::npos ? slashed : slashed.substr(last + 1);
}

// The folder part of a path: "/" when the only separator leads, the whole path without one.
std::string FolderPart(const std::string& path)
{
    const std::string slashed = WithSlashes(path);
    const size_t last = slashed.rfind('/');
    if (last == std::string::npos)
        return slashed;
    // "D:\kits\snare.wav" gives "D:/kits", while "/snare.wav" has its only separator at 0 and
    // keeps "/" instead of becoming empty.
    return last == 0 ? std::string("/") : slashed.substr(0, last);
}

std::optional<std::string> ChooseWithNativeDialog(const std::string& title, const std::string& start,
                                                  const std::string& pattern)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    // A path such as "D:/kits/snare.wav" is not absolute on macOS or Linux, so there the request
    // keeps its default start folder.
    if (std::filesystem::path(start).is_absolute())
        request.startFolder = start;
    request.wildcard = pattern;
    std::string path = JuceTarvelLib::ChooseFile(request);
    // An empty path from the chooser is turned into "nothing", the form Locate tests for.
    if (path.empty())
        return std::nullopt;
    return path;
}

// The file's whole content, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses around the first iterator keep this a variable definition; without
    // them it would be parsed as a function declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return content;
}

} // namespace

std::unique_ptr<SampleMissingPopup> SampleMissingPopup::Create(const XmlNode& node, const std::string& title,
                                                               SShared& context)
{
    // The title is fixed because the mandatory children are later looked up by names that begin
    // with kName.
    if (title != kName)
        THROW_TARVEL_EXCEPTION(std::string("sample-missing-popup must have title=\"") + kName + "\".");
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    // No style node is passed here, unlike for the colours and fonts below, so a style cannot
    // supply this attribute.
    const bool reimport = GetBoolAttributeOrDefault("copy-no-relocate", &node, nullptr, false, constants);
    Look look;
    look.backgroundColour =
        TColour::GetColourAttributeOrDefault("sample-bg-color", &node, style, look.backgroundColour, context);
    look.textColour = TColour::GetColourAttributeOrDefault("sample-text-color", &node, style, look.textColour, context);
    look.hoverColour =
        TColour::GetColourAttributeOrDefault("sample-button-hover", &node, style, look.hoverColour, context);
    // The two sizes are required only when a font is named; otherwise both fonts in the look stay
    // default constructed.
    if (const XmlAttribute* font = GetAttribute("sample-font", &node, style))
    {
        const juce::Font base = TFont::GetInstance()->GetFont(context.ExpandConstants(std::string(ValueOf(*font))));
        const float textSize = GetRequiredFloatAttribute("sample-textbox-fontsize", &node, style, constants, title,
                                                         std::numeric_limits<float>::max());
        const float buttonSize = GetRequiredFloatAttribute("sample-button-fontsize", &node, style, constants, title,
                                                           std::numeric_limits<float>::max());
        look.textFont = base.withPointHeight(textSize);
        look.buttonFont = base.withPointHeight(buttonSize);
    }
    return std::make_unique<SampleMissingPopup>(title, DarkeningParent | CenterOnOpening, reimport, look);
}

SampleMissingPopup::SampleMissingPopup(const std::string& name, uint8_t topLevelFlags, bool reimport, const Look& look)
    : TTopLevelComponent(name, topLevelFlags)
    , m_reimport(reimport)
    , m_look(look)
    , m_chooseFile(ChooseWithNativeDialog)
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    // Walks m_listenedTo and not m_managers, since a replaced manager loses its record but still
    // has this popup as a listener.
    for (ISamplesManager* manager : m_listenedTo)
        manager->RemoveListener(this);
    // The listener is taken off through the raw button pointer, so this must come before the rows,
    // and with them the buttons, are destroyed.
    for (Row& row : m_rows)
        if (row.button != nullptr)
            DeclarativeUI::RemoveListener(row.button.get(), this);
    m_rows.clear();
}

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    TTopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = kName;
    m_top = GetChild(name + " Top", true);
    m_bottom = GetChild(name + " Bottom", true);
    if (m_top == nullptr || m_bottom == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory Top and/or Bottom part in SampleMissingPopup");
    // The loaded width is the reference for the fractions below, with at least 1 to avoid dividing
    // by zero. A top part 200 high in a popup 1000 wide gives 0.2, hence 100 at width 500.
    const double width = std::max(1, getWidth());
    m_topFraction = m_top->getHeight() / width;
    m_bottomFraction = m_bottom->getHeight() / width;
    m_okButton = dynamic_cast<Button*>(GetChild(name + " Ok Button", true));
    if (m_okButton == nullptr)
        THROW_TARVEL_EXCEPTION("Missing mandatory Ok Button in SampleMissingPopup");
    DeclarativeUI::AddListener(m_okButton, this);
    // A row is 100 high at the loaded width. Loaded at 1000 the fraction is 0.1, so at width 500 a
    // row is 50 high.
    m_rowFraction = 100.0 / width;
    m_textFontFraction = m_look.textFont.getHeightInPoints() / width;
    m_buttonFontFraction = m_look.buttonFont.getHeightInPoints() / width;
    // Laid out again because the base call above ran before the parts and fractions were set.
    UpdateChildrenLayout();
}

int SampleMissingPopup::ContentHeight() const
{
    const double width = getWidth();
    return static_cast<int>(static_cast<double>(m_rows.size()) * m_rowFraction * width) +
           static_cast<int>(width * m_topFraction) + static_cast<int>(width * m_bottomFraction);
}

void SampleMissingPopup::UpdateChildrenLayout()
{
    TTopLevelComponent::UpdateChildrenLayout();
    // A call nested in the setSize below stops here after the base layout, which prevents endless
    // recursion. Calls made before the parts are found stop here too.
    if (m_layingOut || m_top == nullptr || m_bottom == nullptr)
        return;
    const int width = getWidth();
    const int height = ContentHeight();
    if (getHeight() != height)
    {
        m_layingOut = true;
        setSize(width, height);
        m_layingOut = false;
    }
    const int topHeight = static_cast<int>(width * m_topFraction);
    const int bottomHeight = static_cast<int>(width * m_bottomFraction);
    m_top->setBounds(m_top->getX(), 0, m_top->getWidth(), topHeight);
    m_bottom->setBounds(m_bottom->getX(), getHeight() - bottomHeight, m_bottom->getWidth(), bottomHeight);
    // At width 500 with a row fraction of 0.1 the margin is 14, the row height 50, the inset 5 and
    // the text box 400 wide. The button then starts at 14 + 400 + 14 = 428 and is 500 - 14 - 428 =
    // 58 wide, both being 40 high.
    const int margin = width * 70 / 2400;
    const int rowHeight = static_cast<int>(width * m_rowFraction);
    const int inset = rowHeight / 10;
    const int textWidth = width * 4 / 5;
    for (size_t i = 0; i < m_rows.size(); ++i)
    {
        const int y = m_top->getY() + m_top->getHeight() + static_cast<int>(i) * rowHeight + inset;
        const int h = rowHeight - 2 * inset;
        m_rows[i].textBox->setBounds(margin, y, textWidth, h);
        const int buttonX = margin + textWidth + margin;
        m_rows[i].button->setBounds(buttonX, y, width - margin - buttonX, h);
    }
    // Rows made later take the rescaled fonts too.
    m_look.textFont = m_look.textFont.withPointHeight(static_cast<float>(width * m_textFontFraction));
    // Scaled from the stored fraction and not from the current font, so repeated resizing does not
    // build up rounding errors.
    m_look.buttonFont = m_look.buttonFont.withPointHeight(static_cast<float>(width * m_buttonFontFraction));
    for (Row& row : m_rows)
    {
        row.textBox->SetFont(m_look.textFont, true);
        row.button->SetFont(m_look.buttonFont, true);
    }
}

void SampleMissingPopup::AddOrUpdateRow(uint32_t sampleId, const std::string& path)
{
    // The sample id is the key: a repeated report replaces the path and text of its row and needs
    // no new layout.
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.id == sampleId; });
    if (found != m_rows.end())
    {
        found->path = path;
        found->textBox->SetText(path);
        return;
    }
    Row row;
    row.id = sampleId;
    row.path = path;
    row.button = std::make_unique<Button>("", false);
    row.textBox = std::make_unique<TextBox>("", TextBoxAttribute{});
    const std::string caption = m_reimport ? "Reimport" : "Locate";
    row.button->SetInactiveText(caption);
    row.button->SetDrawableText(caption);
    row.textBox->SetText(path);
    row.textBox->SetEditable(true);
    row.textBox->setInterceptsMouseClicks(true, true);
    row.textBox->SetTextColour(m_look.textColour);
    row.textBox->SetBackgroundColour(m_look.backgroundColour);
    row.textBox->SetFont(m_look.textFont, true);
    row.button->SetTextColourInactive(m_look.textColour);
    row.button->SetTextColour(m_look.textColour);
    row.button->SetBackgroundColourInactive(m_look.backgroundColour);
    row.button->SetFont(m_look.buttonFont, true);
    if (m_look.hoverColour != juce::Colour(kNoHoverColour))
    {
        row.button->SetBackgroundColourHover(m_look.hoverColour);
        row.button->setRepaintsOnMouseActivity(true);
    }
    DeclarativeUI::AddListener(row.button.get(), this);
    // The popup shows these components but does not own them; the row does. Moving the row into
    // the vector moves only the pointers, so the addresses known to the parent and the listener
    // stay valid.
    addAndMakeVisible(*row.button);
    addAndMakeVisible(*row.textBox);
    m_rows.push_back(std::move(row));
    setSize(getWidth(), ContentHeight());
    // Called explicitly because setSize triggers no resize when the size comes out unchanged, and
    // the new row would then have no bounds.
    UpdateChildrenLayout();
}

void SampleMissingPopup::RemoveRow(uint32_t sampleId)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.id == sampleId; });
    if (found == m_rows.end())
        return;
    // Must come before erase, which destroys the button; the components leave the popup in their
    // own destructors.
    DeclarativeUI::RemoveListener(found->button.get(), this);
    m_rows.erase(found);
    setSize(getWidth(), ContentHeight());
    UpdateChildrenLayout();
}

// Both the managers and Locate deliver a sample's status here. An available sample loses its row,
// and the popup hides if that was the last one; other statuses add or update a row and open the
// popup if it is closed. The flag set first tells Locate that the relink has already been
// reported.
void SampleMissingPopup::OnSampleLoaded(uint32_t sampleId, uint32_t status, const std::string& path)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_statusReported = true;
    if (ISamplesManager::IsAvailable(status))
    {
        RemoveRow(sampleId);
        if (m_rows.empty() && isVisible())
            Hide();
        return;
    }
    AddOrUpdateRow(sampleId, path);
    if (!isVisible())
        Show();
}

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The Ok button only hides the popup: the rows stay and are shown again at the next opening.
    if (component != nullptr && component == m_okButton)
    {
        Hide();
        return;
    }
    for (const Row& row : m_rows)
    {
        if (row.button.get() == component)
        {
            // Posting lets the click handler return before the modal chooser opens. The message
            // queue takes ownership of the message.
            postMessage(new LocateMessage(row.id, row.path));
            return;
        }
    }
    TTopLevelComponent::onSmartComponentClicked(component, e);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        Locate(locate->sampleId, locate->path);
}

// Searches the id lists recorded when each manager was announced and returns the first match, or
// null when no record holds the id.
ISamplesManager* SampleMissingPopup::ManagerOf(uint32_t sampleId) const
{
    for (const ManagerRecord& record : m_managers)
        if (std::find(record.ids.begin(), record.ids.end(), sampleId) != record.ids.end())
            return record.manager;
    return nullptr;
}

// Keeps the chosen file's name: for a missing "/kits/a/snare.wav" and a chosen "/tmp/new.wav" the
// target is "/kits/a/new.wav". Each failure returns the chosen path, so the sample can still be
// relinked, just not to a copy.
std::string SampleMissingPopup::ReimportTarget(const std::string& missingPath, const std::string& chosen) const
{
    const std::string folder = FolderPart(missingPath);
    // A relative folder would be resolved against the working folder: nothing is copied there.
    if (!std::filesystem::path(folder).is_absolute())
    {
        CLog::Log("gui", CLog::Warning, "[SampleMissingPopup] no folder to copy the sample into: ", missingPath);
        return chosen;
    }
    std::error_code error;
    // The overloads taking an error code report a filesystem failure without throwing.
    if (!std::filesystem::exists(folder, error))
        std::filesystem::create_directories(folder, error);
    const std::string target = (std::filesystem::path(folder) / FileNamePart(chosen)).string();
    // The chosen file already lies in the expected folder, so there is nothing to copy.
    if (chosen == target)
        return target;
    if (chosen.empty() || !std::filesystem::is_regular_file(chosen, error))
        return chosen;
    // The copy replaces the target only once it is whole: a failed copy keeps the old file.
    const std::optional<std::string> content = ReadWholeFile(chosen);
    std::string reason;
    if (!content.has_value() || !Platform::WriteFileAtomically(target, *content, &reason))
    {
        CLog::Log("gui", CLog::Error, "[SampleMissingPopup] unable to copy the sample to " + target + ": ",
                  content.has_value() ? reason : std::string("the chosen file cannot be read"));
        return chosen;
    }
    return target;
}

void SampleMissingPopup::Locate(uint32_t sampleId, const std::string& missingPath)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ISamplesManager* manager = ManagerOf(sampleId);
    if (manager == nullptr)
        return;
    std::string pattern;
    // Joins the extensions with semicolons: ".wav" and ".aif" become "*.wav;*.aif". With no
    // extensions the pattern stays empty.
    for (const std::string& extension : manager->GetAcceptedExtensions(sampleId))
        pattern += (pattern.empty() ? "*" : ";*") + extension;
    // An empty chooser function has the same effect as a cancelled dialog: nothing is relinked.
    const std::optional<std::string> chosen =
        m_chooseFile ? m_chooseFile("Locate Sample " + FileNamePart(missingPath), WithSlashes(missingPath), pattern)
                     : std::nullopt;
    if (!chosen.has_value())
        return;
    const std::string newPath = m_reimport ? ReimportTarget(missingPath, *chosen) : *chosen;
    // Relinking reports back and may remove rows: the ids are taken first.
    std::vector<uint32_t> ids;
    // Rows are matched by exact path, so one choice serves each sample that expected the same
    // file.
    for (const Row& row : m_rows)
        if (row.path == missingPath)
            ids.push_back(row.id);
    for (const uint32_t id : ids)
    {
        // Looked up for each id, since rows with the same path may belong to different managers
        // and an earlier relink may have changed the records.
        ISamplesManager* owner = ManagerOf(id);
        if (owner == nullptr)
            continue;
        // Cleared before each relink. If the manager reports to this listener during the call, the
        // flag is set and the returned status is ignored; otherwise that status is passed on by
        // hand, so the row is updated either way.
        m_statusReported = false;
        const uint32_t status = owner->RelinkSample(newPath, id, true);
        if (!m_statusReported)
            OnSampleLoaded(id, status, newPath);
    }
}

// Drops the manager's rows and its record but leaves the listener registration alone, which lets
// SamplesManagerReplaced call it during a notification. An unknown manager is ignored.
void SampleMissingPopup::ForgetManager(ISamplesManager* manager)
{
    const auto found = std::find_if(m_managers.begin(), m_managers.end(),
                                    [&](const ManagerRecord& record) { return record.manager == manager; });
    if (found == m_managers.end())
        return;
    // RemoveRow does nothing for ids without a row, so the whole recorded list can be passed
    // through.
    for (const uint32_t id : found->ids)
        RemoveRow(id);
    m_managers.erase(found);
}

void SampleMissingPopup::SamplesManagerDeleted(ISamplesManager* manager)
{
    ForgetManager(manager);
    // Without this the destructor would call RemoveListener on a manager that no longer exists.
    m_listenedTo.erase(manager);
}

void SampleMissingPopup::SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager)
{
    // The old manager may be calling its listeners: it stays in the set it is iterating.
    if (oldManager != nullptr)
        ForgetManager(oldManager);
    if (newManager == nullptr)
        return;
    // A manager that is already recorded is not added twice, and its recorded ids are left as they
    // are.
    for (const ManagerRecord& record : m_managers)
        if (record.manager == newManager)
            return;
    // The ids are recorded at this moment; ManagerOf answers from this list and does not ask the
    // manager again.
    m_managers.push_back({newManager, newManager->GetSampleIds()});
    newManager->AddListener(this);
    m_listenedTo.insert(newManager);
}

} // namespace Tarvel::JuceTarvelLib
