/*
 * Changes which presets a tag holds by applying a batch of paths to a TagFile and saving it once,
 * then has the browser show its results again. Adding and removing share Change, which turns a
 * CException or a failed save into a log line and false. The current tag is read from the
 * controller at each call, not kept here.
 */
#include "TagModel.h"

#include "CException.h"
#include "CLog.h"
#include "PresetBrowserController.h"
#include "presetbrowser/files/TagFile.h"
#include "presetbrowser/view/PresetBrowser.h"

namespace Tarvel::JuceTarvelLib
{

const std::string& TagModel::GetCurrentTagName() const
{
    return m_controller.currentTagName;
}

std::string TagModel::GetCurrentTagDisplayName() const
{
    const std::string& name = GetCurrentTagName();
    if (name.empty())
        return {};
    return m_controller.Model().Connection().ExecuteText("SELECT display_name FROM Tags_V2 WHERE name = ?", {name});
}

bool TagModel::AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag)
{
    return Change(paths, tag, true);
}

bool TagModel::RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag)
{
    return Change(paths, tag, false);
}

bool TagModel::Change(const std::vector<std::string>& paths, const std::string& tag, bool add)
{
    try
    {
        // Built inside the try, so a CException from opening, editing or saving ends in the same
        // handler. One thrown midway skips the Save below.
        TagFile file(tag, m_controller);
        for (const std::string& path : paths)
        {
            if (add)
                file.AddPreset(path);
            else
                file.RemovePreset(path);
        }
        if (!file.Save(true))
        {
            TLOG("tags", CLog::Error, "Tag " << tag << " could not be saved");
            return false;
        }
    }
    catch (const CException& error)
    {
        TLOG("tags", CLog::Error, "Tag " << tag << ": " << error.what());
        return false;
    }
    // Reached only after a successful save; without a view the change still counts as done.
    if (m_controller.browserView != nullptr)
        m_controller.browserView->ShowResults(false);
    return true;
}

} // namespace Tarvel::JuceTarvelLib
