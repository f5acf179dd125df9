#pragma once

#include "EventSource.h"
#include "ProductKey.h"

namespace Tarvel::UpdateManager
{

// Threads: values, raised on the thread that calls the update manager (see UpdateManager).
struct ProductListChangedEvent
{
};

struct ProductChangedEvent
{
    ProductKey key;
};

struct DownloadProgressEvent
{
    ProductKey key;
    double progress = 0.0;
    bool complete = false;
    bool interrupted = false;
};

struct InstallFinishedEvent
{
    ProductKey key;
    bool success = false;
    bool uninstall = false;
};

} // namespace Tarvel::UpdateManager
