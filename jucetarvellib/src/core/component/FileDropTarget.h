#pragma once

// A zone that accepts files or folders dragged in from the desktop: it filters them by kind,
// number and a name pattern, shows a drag colour and text while a drag hovers over it, and
// announces a drop through "FileDropped" (path), "FileDroppedCoords" (path, x, y) for each
// file, then "FileDroppedVoid" and "MultipleFilesDropped" (the paths joined by ";"). A refused
// drag shows nothing.
//
// Thread: message thread only (the toolkit's drag-and-drop callbacks).

#include <memory>
#include <regex>
#include <string>

#include "core/component/SmartComponentMouseGroup.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

struct FileDropTargetAttributes
{
    bool acceptFile = true;
    bool acceptFolder = false;
    bool acceptMultiple = false;
    bool useBackgroundColour = false;
    std::regex pattern;
    bool hasPattern = false;
    juce::Colour dragColour{0x00000000u};
    std::string dragText;
};

// The wildcard as an ECMAScript expression: ";" separates alternatives, "*" and "?" match any
// run and any one character, the other special characters stand for themselves.
std::string WildcardToRegex(const std::string& wildcard);

// Reads the attributes from the node, then its predefined style. Errors are Tarvel::CException.
FileDropTargetAttributes ReadFileDropTargetAttributes(const rapidxml::xml_node<>& node, SShared& context);

class FileDropTarget : public SmartComponentOver, public juce::FileDragAndDropTarget
{
public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes attributes);
    ~FileDropTarget() override;

    void UpdateAfterChildrenLoading() override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    const FileDropTargetAttributes& GetAttributes() const { return m_attributes; }

private:
    struct DropSignals;
    void ShowColour(juce::Colour colour);
    juce::Colour CurrentColour();

    FileDropTargetAttributes m_attributes;
    juce::Colour m_savedColour{0x00000000u};
    std::string m_savedText;
    std::unique_ptr<DropSignals> m_signals;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
