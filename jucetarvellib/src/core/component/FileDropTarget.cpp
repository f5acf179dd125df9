/*
 * Reads a drop zone's settings from XML, then turns desktop drags over it into a change of look
 * and a series of signals. ReadFileDropTargetAttributes builds the settings, with a wildcard or
 * regex compiled into one pattern, and the constructor takes them over and registers the signals.
 * UpdateAfterChildrenLoading has to run before the first drag, because it saves the colour and
 * text that fileDragExit puts back. During a drag the toolkit first asks isInterestedInFileDrag,
 * which judges each path by TypeAccepted, and calls the enter, exit and drop methods only for a
 * drag that was accepted.
 */
#include "core/component/FileDropTarget.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "CException.h"
#include "XmlTools.h"
#include "core/component/SmartComponentSignals.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr std::string_view kSpecialCharacters = "\\^.$()[]*+?/;";

// Relies on the caller having refused the case where neither kind is accepted; with both accepted,
// the first two tests fall through and the switch decides.
bool TypeAccepted(const FileDropTargetAttributes& a, const std::string& path)
{
    namespace fs = std::filesystem;
    // The error_code overload reports a failed lookup as a file type instead of throwing out of a
    // drag callback. symlink_status does not follow links, so a link counts as a link, not as its
    // target.
    std::error_code error;
    const fs::file_type type = fs::symlink_status(fs::path(path), error).type();
    if (a.acceptFile && !a.acceptFolder && type != fs::file_type::regular)
        return false;
    if (a.acceptFolder && !a.acceptFile && type != fs::file_type::directory)
        return false;
    // Reached with a regular file, a folder, or any type when both kinds are accepted. Sockets,
    // pipes and devices end in the default branch.
    switch (type)
    {
    case fs::file_type::none:
    case fs::file_type::not_found:
    case fs::file_type::regular:
    case fs::file_type::directory:
    case fs::file_type::symlink:
        break;
    default:
        return false;
    }
    // Only regular files are held to the pattern; a folder passes whatever its name. The match
    // covers the whole path, not just the file name: ".*\.wav" accepts "/a/kick.wav", while
    // "kick\.wav" does not.
    return type != fs::file_type::regular || !a.hasPattern || std::regex_match(path, a.pattern);
}

} // namespace

std::string WildcardToRegex(const std::string& wildcard)
{
    std::string out;
    // A character becomes two at most, so the string does not grow past this reservation.
    out.reserve(wildcard.size() * 2);
    for (const char c : wildcard)
    {
        // For example "*.wav;a?.txt" becomes ".*\.wav|a.\.txt": the star and the question mark
        // turn into expressions, the semicolon into an alternative, and the dots are escaped.
        if (kSpecialCharacters.find(c) == std::string_view::npos)
            out += c;
        else if (c == ';')
            out += '|';
        else if (c == '*')
            out += ".*";
        else if (c == '?')
            out += '.';
        else
        {
            out += '\\';
            out += c;
        }
    }
    return out;
}

FileDropTargetAttributes ReadFileDropTargetAttributes(const rapidxml::xml_node<>& node, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    FileDropTargetAttributes a;
    const std::string_view nodeName = NameOf(node);
    const auto flag = [&](const char* name, bool& field) {
        if (const XmlAttribute* attribute = GetAttribute(name, &node, style))
            field = ReadNodeAttribute(attribute, nodeName, context.doubleConstants);
    };
    // An absent attribute and an empty one both give an empty string, so an empty wildcard or
    // regex counts as not set.
    const auto text = [&](const char* name) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? std::string() : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    flag("accept-file", a.acceptFile);
    flag("accept-folder", a.acceptFolder);
    flag("accept-multiple", a.acceptMultiple);
    flag("use-bg-color", a.useBackgroundColour);
    if (const XmlAttribute* colour = GetAttribute("fg-color-drag", &node, style))
        a.dragColour = TColour::GetColourAttribute(colour, context);
    a.dragText = text("drag-text");
    const std::string wildcard = text("wildcard");
    const std::string regex = text("regex");
    if (!wildcard.empty() && !regex.empty())
        THROW_TARVEL_EXCEPTION("filedroptarget: pattern and regex are mutually exclusive.");
    // The error message quotes the attribute's own text, since a wildcard's user would not
    // recognise the expression made from it. Matching ignores case, so "*.wav" takes "A.WAV" too.
    const auto compile = [&](const std::string& expression, const char* what, const std::string& written) {
        try
        {
            a.pattern = std::regex(expression, std::regex::ECMAScript | std::regex::icase);
            a.hasPattern = true;
        }
        catch (const std::regex_error& error)
        {
            THROW_TARVEL_EXCEPTION(std::string(what) + "\"" + written + "\" : " + error.what());
        }
    };
    if (!wildcard.empty())
        compile(WildcardToRegex(wildcard), "Bad wildcard in filedroptarget: ", wildcard);
    else if (!regex.empty())
        compile(regex, "Bad regex in filedroptarget: ", regex);
    return a;
}

struct FileDropTarget::DropSignals
{
    SmartComponent::BuiltInSignals::Ptr<void(const std::string&)> dropped;
    SmartComponent::BuiltInSignals::Ptr<void(const std::string&, int, int)> droppedCoords;
    SmartComponent::BuiltInSignals::Ptr<void()> droppedVoid;
    SmartComponent::BuiltInSignals::Ptr<void(const std::string&)> multiple;
};

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes attributes)
    : SmartComponentOver(name)
    , m_attributes(std::move(attributes))
    , m_signals(std::make_unique<DropSignals>())
{
    CreateAndRegister(*this, m_signals->dropped, "FileDropped");
    CreateAndRegister(*this, m_signals->droppedCoords, "FileDroppedCoords");
    CreateAndRegister(*this, m_signals->droppedVoid, "FileDroppedVoid");
    CreateAndRegister(*this, m_signals->multiple, "MultipleFilesDropped");
}

// Defined here because DropSignals is complete only in this file, and the unique_ptr needs the
// complete type to delete it.
FileDropTarget::~FileDropTarget() = default;

juce::Colour FileDropTarget::CurrentColour()
{
    return m_attributes.useBackgroundColour ? GetBackground().GetColour() : GetForeground().GetColour();
}

// Has to pick the same colour slot as CurrentColour; otherwise the saved colour would be restored
// into the wrong one.
void FileDropTarget::ShowColour(juce::Colour colour)
{
    if (m_attributes.useBackgroundColour)
    {
        SetBackgroundColour(colour);
    }
    else
    {
        GetForeground().SetColour(colour);
        RepaintDrawable(*this);
    }
}

void FileDropTarget::UpdateAfterChildrenLoading()
{
    SmartComponentOver::UpdateAfterChildrenLoading();
    m_savedColour = CurrentColour();
    m_savedText = GetText();
}

bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    // An empty list passes the tests below, since the loop has nothing to refuse; one bad path
    // refuses the whole drag.
    if (!m_attributes.acceptFile && !m_attributes.acceptFolder)
        return false;
    if (!m_attributes.acceptMultiple && files.size() > 1)
        return false;
    for (const juce::String& file : files)
        if (!TypeAccepted(m_attributes, file.toStdString()))
            return false;
    return true;
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    ShowColour(m_attributes.dragColour);
    SetDrawableText(m_attributes.dragText);
    repaint();
}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    ShowColour(m_savedColour);
    SetDrawableText(m_savedText);
    repaint();
}

// The normal look comes back before the signals go out, so a colour or text set by a handler is
// not overwritten by the restore.
void FileDropTarget::filesDropped(const juce::StringArray& files, int x, int y)
{
    JUCE_ASSERT_MESSAGE_THREAD
    fileDragExit(files);
    juce::Component::SafePointer<FileDropTarget> self(this);
    std::string joined;
    for (const juce::String& file : files)
    {
        const std::string path = file.toStdString();
        EmitIfCreated(m_signals->dropped, path);
        EmitIfCreated(m_signals->droppedCoords, path, x, y);
        if (self == nullptr)
            return;
        if (!joined.empty())
            joined += ';';
        joined += path;
    }
    EmitIfCreated(m_signals->droppedVoid);
    if (self == nullptr)
        return;
    EmitIfCreated(m_signals->multiple, joined);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
