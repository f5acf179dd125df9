#include "core/widgets/windows/ModalMenu.h"

namespace Tarvel::JuceTarvelLib
{

int ShowMenuModally(const juce::PopupMenu& menu, juce::Component* target, int minimumWidth)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    juce::PopupMenu::Options options;
    if (minimumWidth > 0)
        options = options.withMinimumWidth(minimumWidth);
    if (target != nullptr)
        options = options.withTargetComponent(target);
    return shown.showMenu(options);
#else
    (void)menu, (void)target, (void)minimumWidth;
    return 0;
#endif
}

} // namespace Tarvel::JuceTarvelLib
