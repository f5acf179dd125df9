#include "Controller/App/DeviceSwitchQueue.h"

#include "Controller/MessageThreadCheck.h"

#include <algorithm>
#include <utility>

namespace Tarvel::Baltaro
{

DeviceSwitchQueue::DeviceSwitchQueue(IHost& host)
    : m_host(host)
{
}

std::future<bool> DeviceSwitchQueue::Request(const USB::UniqueDeviceIdentifier& id,
                                             std::chrono::steady_clock::time_point deadline,
                                             std::function<void(bool)> answered)
{
    auto answer = std::make_shared<PendingAnswer>();
    answer->answered = std::move(answered);
    std::future<bool> result = answer->promise.get_future();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_closed)
        {
            lock.unlock();
            answer->promise.set_value(false);
            if (answer->answered)
                answer->answered(false);
            return result;
        }
        m_pending.push_back(answer);
        m_queued.push_back({answer, id, deadline});
        if (m_posted)
            return result; // the queued switch takes this one's unit
        m_posted = true;
    }
    m_host.PostRunQueued();
    return result;
}

void DeviceSwitchQueue::RunQueued()
{
    QC_ASSERT_MESSAGE_THREAD();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < m_lastSwitchEnd + Rest)
    {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_lastSwitchEnd + Rest - now);
        m_host.RunQueuedAfter(std::max(std::chrono::milliseconds(1), wait));
        return;
    }
    m_host.RunQueuedAfter(std::chrono::milliseconds(0));
    // A switch waits behind a firmware update: those who cannot wait so long learn it failed.
    if (m_host.IsUpdatingFirmware())
    {
        std::vector<Asker> late;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<Asker> waiting;
            for (Asker& asker : std::exchange(m_queued, {}))
                (now >= asker.deadline ? late : waiting).push_back(std::move(asker));
            m_queued = std::move(waiting);
            if (m_queued.empty())
                m_posted = false;
        }
        for (const Asker& asker : late)
            Answer(asker.answer, false);
        if (!m_queued.empty())
            m_host.RunQueuedAfter(UpdatePoll);
        return;
    }
    // A dialog's loop runs under the handler of a widget that the switch would free: the
    // switch waits for the dialog's end, and those who cannot wait so long learn it failed.
    const bool waitForDialog = m_host.IsDialogOpen();
    std::vector<Asker> askers;
    std::vector<Asker> late;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Asker& asker : std::exchange(m_queued, {}))
            (now >= asker.deadline ? late : (waitForDialog ? m_queued : askers)).push_back(std::move(asker));
        if (!waitForDialog)
            m_posted = false;
    }
    for (const Asker& asker : late)
        Answer(asker.answer, false);
    if (waitForDialog)
    {
        m_host.RunQueuedAfterDialogs();
        return;
    }
    if (askers.empty())
        return;
    const USB::UniqueDeviceIdentifier target = askers.back().id;
    // Asked for again while the switch to it ran: it is open already, nothing to build.
    bool switched = m_host.IsOpen(target);
    if (!switched)
    {
        // Those who wait for the opening of another unit learn that it was given up.
        for (const Asker& waiting : std::exchange(m_awaitingOpen, {}))
            Answer(waiting.answer, false);
        switched = m_host.Switch(target);
    }
    m_lastSwitchEnd = std::chrono::steady_clock::now();
    for (const Asker& asker : askers)
    {
        // A unit is open once its first state read has ended: until then its askers wait.
        if (switched && asker.id.IsSameDevice(target) && m_host.IsOpeningInProgress())
            m_awaitingOpen.push_back(asker);
        else
            Answer(asker.answer, switched && asker.id.IsSameDevice(target));
    }
}

void DeviceSwitchQueue::AnswerAwaitingOpen(bool open, const USB::UniqueDeviceIdentifier& current)
{
    QC_ASSERT_MESSAGE_THREAD();
    for (const Asker& asker : std::exchange(m_awaitingOpen, {}))
        Answer(asker.answer, open && asker.id.IsSameDevice(current));
}

void DeviceSwitchQueue::Close()
{
    std::vector<std::shared_ptr<PendingAnswer>> pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        pending.swap(m_pending);
        m_queued.clear();
    }
    for (const auto& answer : pending)
    {
        answer->promise.set_value(false);
        if (answer->answered)
            answer->answered(false);
    }
}

size_t DeviceSwitchQueue::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

void DeviceSwitchQueue::Answer(const std::shared_ptr<PendingAnswer>& answer, bool switched)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto pending = std::find(m_pending.begin(), m_pending.end(), answer);
        if (pending == m_pending.end())
            return; // answered by Close
        m_pending.erase(pending);
    }
    answer->promise.set_value(switched);
    if (answer->answered)
        answer->answered(switched);
}

} // namespace Tarvel::Baltaro
