/*
 * Adds parameter binding to a status bar class given as the template argument. Bind picks the ids
 * and checks their kinds; model updates then store the progress or the text and decide between
 * showing a percentage, showing the text and starting the hide countdown. Until Bind has run both
 * ids are -1 and updates are ignored.
 */
#pragma once

// A status or progress bar fed from a bound number parameter (the progress) and an optional
// data parameter (the status text). A finished run stays on screen for timeToHideMs.
//
// Thread: the message thread only.

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CException.h"
#include "core/binding/IViewControlled.h"
#include "core/widgets/status/StatusBars.h"

namespace Tarvel::JuceTarvelLib
{

template <class T>
class StatusBarControlled : public T, public DeclarativeUI::IViewControlled
{
public:
    template <class... Args>
    StatusBarControlled(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds,
                        int timeToHide, Args&&... args)
        : T(std::forward<Args>(args)...)
        , IViewControlled(generator, paramIds, this)
        , timeToHideMs(timeToHide)
    {
    }

    // The first id is the progress, a second one (of exactly two) the status text.
    void Bind(const std::vector<int32_t>& paramIds)
    {
        if (paramIds.empty())
            return;
        progressParamId = paramIds.front();
        // A positive maximum text length marks a data parameter, which cannot serve as progress.
        if (GetParameterController(progressParamId).GetMaxTextLength() > 0)
            THROW_TARVEL_EXCEPTION("StatusBar first param should be a float (Progress)");
        if (paramIds.size() == 2)
        {
            statusParamId = paramIds[1];
            if (GetParameterController(statusParamId).GetMaxTextLength() <= 0)
                THROW_TARVEL_EXCEPTION("StatusBar first param should be data (Status)");
        }
    }

    void UpdateViewFromModel(int32_t id) override
    {
        JUCE_ASSERT_MESSAGE_THREAD
        if (id == progressParamId && id != -1)
        {
            this->value.store(static_cast<double>(GetParameterController(id).GetNormalizedValue()));
        }
        else if (id == statusParamId && id != -1)
        {
            const std::string_view raw = GetParameterController(id).GetTextValue();
            // Stops at the first zero byte or at the end of the view, so a zero-padded buffer
            // yields only its text.
            this->statusText.assign(raw.data(), strnlen(raw.data(), raw.size()));
        }
        else
        {
            return;
        }
        // A hidden bar has already stored the new value or text above, but starts no run.
        if (!this->isVisible())
            return;
        const double v = this->value.load();
        if (!this->statusText.empty() && (v <= 0.0 || v >= 1.0))
        {
            // Start comes before the hide timer because starting over a running bar cancels that
            // timer. At 0 the text stays; at 1 it is shown and the countdown begins.
            this->Start(&this->value, false, this->statusText);
            if (v >= 1.0)
                StartHideTimer();
        }
        else if (v > 0.0 && v < 1.0)
        {
            this->Start(&this->value, true, this->statusText);
        }
        else
        {
            StartHideTimer();
        }
        this->repaint();
    }

    int32_t GetProgressParamId() const { return progressParamId; }
    int32_t GetStatusParamId() const { return statusParamId; }

private:
    void StartHideTimer()
    {
        // A countdown under way is left alone, so repeated finished updates without text do not
        // postpone the hiding.
        if (this->isTimerRunning(IStatusBar::kHideTimer))
            return;
        this->repaint();
        this->startTimer(IStatusBar::kHideTimer, timeToHideMs);
    }

    int32_t progressParamId = -1;
    int32_t statusParamId = -1;
    int timeToHideMs = 1000;
};

} // namespace Tarvel::JuceTarvelLib
