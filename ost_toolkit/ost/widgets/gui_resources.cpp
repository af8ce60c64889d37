#include "ost/widgets/gui_resources.h"

// Qt
#include <QtGlobal>

// Q_INIT_RESOURCE declares a function at block scope: it must be called from
// the global namespace or the linker looks for ost::qInitResources_gui.
static void register_ost_gui_resources()
{
    Q_INIT_RESOURCE(gui);
}

void ost::init_gui_resources()
{
    static const bool registered = (register_ost_gui_resources(), true);
    (void)registered;
}
