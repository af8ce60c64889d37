#include "thumbnails/image_resources.h"

// Qt
#include <QtGlobal>

// Q_INIT_RESOURCE declares a function at block scope: it must be called from
// a function outside any namespace.
static void register_talvane_images()
{
    Q_INIT_RESOURCE(images);
}

void init_image_resources()
{
    static const bool registered = (register_talvane_images(), true);
    Q_UNUSED(registered);
}
