// One JUCE session for a fuzz target's whole run, for targets that build components or fonts
// (which belong to the message thread). It ends from an exit handler registered once the font
// machinery exists, dropping the services that hold JUCE objects first, so that it ends before
// JUCE's leak checks run.
#pragma once

#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"

class JuceFuzzSession
{
public:
    static void Start()
    {
        static JuceFuzzSession* session = nullptr;
        if (session != nullptr)
            return;
        session = new JuceFuzzSession();
        Tarvel::JuceTarvelLib::TFont::GetInstance()->GetFont("<Sans-Serif>").getTypefacePtr();
        std::atexit([] {
            Tarvel::JuceTarvelLib::TColour::DestroyInstance();
            Tarvel::JuceTarvelLib::TFont::DestroyInstance();
            Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
            delete session;
        });
    }

private:
    JuceFuzzSession() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }
    juce::ScopedJuceInitialiser_GUI m_juce;
};
