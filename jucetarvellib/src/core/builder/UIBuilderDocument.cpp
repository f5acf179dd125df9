// Description files and the four ways one description pulls in another.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "language/description/BuilderText.h"
#include "language/performance/CTiming.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TarvelImageManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr int32_t kUIBuilderDocumentMaxInt = std::numeric_limits<int32_t>::max();

// An included file's path for messages: relative to the resources folder, with "/".
std::string RelativeToResources(const std::string& path, const std::string& resourcesFolder)
{
    std::string relative = resourcesFolder.empty()
                               ? path
                               : std::filesystem::path(path).lexically_proximate(resourcesFolder).generic_string();
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return relative;
}

std::set<std::string> UIBuilderDocumentStyleNames(const SShared& context)
{
    std::set<std::string> names;
    for (const auto& [name, style] : context.predefinedStyles)
        names.insert(name);
    return names;
}

std::string RequiredExpanded(const XmlNode& node, std::string_view name, const SShared& context)
{
    return context.BasicShared::ExpandConstants(GetRequiredAttribute(name, &node, {}));
}

} // namespace

std::string UIBuilder::FindIncludedFile(const std::string& fileName) const
{
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    // A description names files of the resource folders only: never an absolute path or one
    // that climbs out of them.
    const std::filesystem::path asPath(name);
    const bool climbs = std::any_of(asPath.begin(), asPath.end(), [](const auto& part) { return part == ".."; });
    if (name.empty() || asPath.is_absolute() || climbs || (name.size() > 1 && name[1] == ':'))
        THROW_TARVEL_EXCEPTION("Included file name " + fileName +
                               " must be relative to the resource folders and may not contain \"..\"");
    Resources* resources = Resources::GetInstance();
    resources->EnsureInitialised();
    std::string folder;
    if (!resources->FindFile(name, folder))
        THROW_TARVEL_EXCEPTION("template-xml-file: File " + name + " not found");
    return folder + name;
}

UIBuilder::DescriptionFile UIBuilder::ReadDescriptionFile(const std::string& path)
{
    TarvelImageManager* images = TarvelImageManager::GetInstance();
    if (images->IsEnabled())
        images->CheckPathCase(path);
    // Only a regular file: a FIFO would wait for a writer for good.
    std::error_code status;
    std::ifstream stream;
    if (std::filesystem::is_regular_file(path, status))
        stream.open(path, std::ios::binary);
    std::ostringstream content;
    if (stream)
        content << stream.rdbuf();
    std::string text = content.str();
    if (text.empty())
        THROW_TARVEL_EXCEPTION("Failed to read file " + path);
    DescriptionFile file;
    file.document = ParseDescription(std::move(text), path);
    const XmlNode* root = file.document->GetRootNode();
    if (root == nullptr)
        THROW_TARVEL_EXCEPTION("File " + path + " has no root node.");
    InDescriptionFile(path, [&] {
        file.syntaxVersion =
            GetIntAttribute("syntax_version", root, nullptr, 1, m_context.doubleConstants, kUIBuilderDocumentMaxInt);
    });
    return file;
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadDocumentAt(const std::string& path)
{
    DescriptionFile file = ReadDescriptionFile(path);
    if (file.syntaxVersion != m_context.syntaxVersion)
    {
        const std::string& resources = m_context.resourcesFolder;
        std::ostringstream text;
        text << "The file has an incompatible syntax version.\n  " << RelativeToResources(m_mainDocumentPath, resources)
             << " uses version " << m_context.syntaxVersion << ".\n  " << RelativeToResources(path, resources)
             << " uses version " << file.syntaxVersion << ".\n";
        throw DescriptionFileError(text.str(), TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
    return std::move(file.document);
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadIncludedDocument(const std::string& fileName)
{
    return LoadDocumentAt(FindIncludedFile(fileName));
}

void UIBuilder::LoadIncludedFile(const std::string& fileName, const std::function<void(XmlNode& root)>& callback)
{
    const std::string path = FindIncludedFile(fileName);
    SShared::IncludeScope scope(m_context, std::filesystem::path(path).lexically_normal().string());
    const std::string saved = m_currentDocumentPath;
    m_currentDocumentPath = path;
    std::unique_ptr<ParsedXmlDocument> document = LoadDocumentAt(path);
    InDescriptionFile(path, [&] { callback(*document->GetRootNode()); });
    m_currentDocumentPath = saved;
}

void UIBuilder::IncludeDocument(const XmlNode& node, std::vector<std::unique_ptr<ParsedXmlDocument>>& documents,
                                const std::function<void(XmlNode& root)>& read)
{
    const std::string fileName = RequiredExpanded(node, "filename", m_context);
    const std::string path = FindIncludedFile(fileName);
    SShared::IncludeScope scope(m_context, std::filesystem::path(path).lexically_normal().string());
    const std::string saved = m_currentDocumentPath;
    m_currentDocumentPath = fileName;
    // Kept to the end of the build: styles and templates point into it.
    documents.push_back(LoadDocumentAt(path));
    XmlNode& root = *documents.back()->GetRootNode();
    InDescriptionFile(path, [&] { read(root); });
    m_currentDocumentPath = saved;
}

void UIBuilder::IncludeStyleFile(const XmlNode& node)
{
    const std::set<std::string> before = UIBuilderDocumentStyleNames(m_context);
    IncludeDocument(node, m_styleDocuments, [this](XmlNode& root) {
        BuildConstantsAndMacrosNode(FindChildElement(root, "constants"), true);
        BuildPredefinedStylesNode(const_cast<XmlNode*>(FindChildElement(root, "predefined-styles")));
    });
    for (const auto& [name, style] : m_context.predefinedStyles)
        if (before.count(name) == 0)
            m_stylesFromStyleFiles.insert(name);
}

void UIBuilder::IncludeTemplateFile(const XmlNode& node)
{
    IncludeDocument(node, m_templateDocuments, [this](XmlNode& root) {
        BuildConstantsAndMacrosNode(FindChildElement(root, "constants"), true);
        const XmlNode* templates = FindChildElement(root, "templates");
        if (templates == nullptr)
            THROW_TARVEL_EXCEPTION("template-xml-file: No node templates found");
        BuildTemplatesNode(*templates);
    });
}

void UIBuilder::IncludeConstantsFile(const XmlNode& node)
{
    const std::string fileName = RequiredExpanded(node, "filename", m_context);
    LoadIncludedFile(fileName, [this](XmlNode& root) {
        if (const XmlNode* constants = FindChildElement(root, "constants"))
            BuildConstantsAndMacrosNode(constants, false);
        if (const XmlNode* resolutions = FindChildElement(root, "resolutions"))
            BuildResolutionsNode(resolutions);
        if (const XmlNode* lookAndFeel = FindChildElement(root, "lookandfeel");
            lookAndFeel && m_context.instrumentIndex == 0)
            BuildLookAndFeelNode(lookAndFeel);
    });
}

void UIBuilder::BuildXMLFileComponentNode(SmartComponent* parent, int depth, const XmlNode& node)
{
    const std::string title = RequiredExpanded(node, "title", m_context);
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            THROW_TARVEL_EXCEPTION("XML File component " + title + " Should not have children");
    Performance::ScopedTimer timer("XML File component " + title, CLog::Info, "timing", m_timerListener);
    const std::string fileName = RequiredExpanded(node, "filename", m_context);
    CLog::Log("gui", CLog::Info, "Read xmlfilecomponent ", fileName);

    LoadIncludedFile(fileName, [&](XmlNode& root) {
        if (const XmlNode* constants = FindChildElement(root, "constants"))
            BuildConstantsAndMacrosNode(constants, false);
        XmlNode* styles = const_cast<XmlNode*>(FindChildElement(root, "predefined-styles"));
        const std::set<std::string> stylesBefore = UIBuilderDocumentStyleNames(m_context);
        if (styles != nullptr)
            BuildPredefinedStylesNode(styles);
        const XmlNode* templates = FindChildElement(root, "templates");
        if (templates != nullptr)
            BuildTemplatesNode(*templates);
        if (const XmlNode* components = FindChildElement(root, "components"))
        {
            if (components->first_attribute() != nullptr)
            {
                auto wrapper = std::make_unique<SmartComponent>(title);
                SmartComponent* built = wrapper.get();
                RegisterComponent(parent, std::move(wrapper), *components);
                BuildChildNodes(*components, built, depth);
                built->UpdateAfterChildrenLoading();
            }
            else
            {
                BuildChildNodes(*components, parent, depth);
            }
        }
        // The file's own styles and templates do not outlive it; styles of the style files it
        // includes stay. Found by name, because a style that inherits gives its attributes,
        // title included, to the merged copy.
        std::erase_if(m_context.predefinedStyles, [&](const auto& entry) {
            return stylesBefore.count(entry.first) == 0 && m_stylesFromStyleFiles.count(entry.first) == 0;
        });
        if (const XmlNode* actions = FindChildElement(root, "actions"))
            BuildActionsNode(actions);
        if (templates != nullptr)
            std::erase_if(m_context.componentTemplates,
                          [templates](const auto& entry) { return entry.second.templatesNode == templates; });
    });
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
