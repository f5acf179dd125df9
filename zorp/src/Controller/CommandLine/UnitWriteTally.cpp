#include "Controller/CommandLine/UnitWriteTally.h"

#include <algorithm>
#include <utility>

namespace Tarvel::Baltaro
{
namespace
{

// Names listed in an error at most; the count of the rest follows.
constexpr size_t kUnitWriteNamesListed = 8;

std::string UnitWriteNameList(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size() && i < kUnitWriteNamesListed; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kUnitWriteNamesListed)
        text += " and " + std::to_string(names.size() - kUnitWriteNamesListed) + " more";
    return text;
}

} // namespace

UnitWriteTally::UnitWriteTally(std::string subject, bool preset)
    : m_subject(std::move(subject))
    , m_preset(preset)
{
}

void UnitWriteTally::SetSubject(std::string subject)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subject = std::move(subject);
}

void UnitWriteTally::Add()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_queued;
}

void UnitWriteTally::Finish(const std::string& name, bool written)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_finished;
        if (!name.empty())
        {
            ++m_named;
            if (written)
                ++m_written;
            else if (std::find(m_notWritten.begin(), m_notWritten.end(), name) == m_notWritten.end())
                m_notWritten.push_back(name);
        }
    }
    m_changed.notify_all();
}

void UnitWriteTally::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool UnitWriteTally::IsDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed && m_finished >= m_queued;
}

bool UnitWriteTally::WaitUntilDone(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [this] { return m_closed && m_finished >= m_queued; });
}

size_t UnitWriteTally::Written() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

std::vector<std::string> UnitWriteTally::NotWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notWritten;
}

UnitCommandResult UnitWriteTally::Judge(UnitCommandResult result) const
{
    if (result.code != UnitCommandCode::Success)
        return result;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_preset)
    {
        if (m_notWritten.empty())
            return result;
        const size_t failed = m_named - m_written;
        return UnitCommandResult::Error(
            UnitCommandCode::Failed,
            m_subject +
                (m_written == 0 ? " was not loaded: the unit took none of its " + std::to_string(m_named) + " values"
                                : " was loaded only in part: the unit took " + std::to_string(m_written) + " of its " +
                                      std::to_string(m_named) + " values") +
                "; not written (" + std::to_string(failed) + "): " + UnitWriteNameList(m_notWritten));
    }
    if (m_named == 0)
        return UnitCommandResult::Error(UnitCommandCode::Failed,
                                        m_subject + " was not written: it did not reach the unit");
    if (m_notWritten.empty())
        return result;
    if (m_written == 0)
        return UnitCommandResult::Error(UnitCommandCode::Failed,
                                        m_subject + " was not written: the unit did not take it");
    return UnitCommandResult::Error(UnitCommandCode::Failed,
                                    m_subject + " was written only in part: the unit took " +
                                        std::to_string(m_written) + " of " + std::to_string(m_named) +
                                        " writes; not written: " + UnitWriteNameList(m_notWritten));
}

UnitWriteTicket::UnitWriteTicket(std::vector<std::shared_ptr<UnitWriteTally>> tallies, std::string name)
    : m_tallies(std::move(tallies))
    , m_name(std::move(name))
{
    for (const std::shared_ptr<UnitWriteTally>& tally : m_tallies)
        tally->Add();
}

UnitWriteTicket::~UnitWriteTicket()
{
    if (!m_finished)
        Finish(false);
}

void UnitWriteTicket::Finish(bool written)
{
    if (m_finished)
        return;
    m_finished = true;
    for (const std::shared_ptr<UnitWriteTally>& tally : m_tallies)
        tally->Finish(m_name, written);
}

} // namespace Tarvel::Baltaro
