#pragma once

// Qt
#include <QImage>
#include <QString>

// STL
#include <map>

namespace ost
{
// Draws every widget image of the toolkit (button skins, check box and radio
// indicators, combo-box arrow, panel borders, fold and arrow icons), keyed by
// the path below ":/gui/" ("button/dark_normal.png", ...). The PNG files in
// resources/gui/ were written from this; gui_image_generator_main rewrites them.
std::map<QString, QImage> draw_gui_images();
}
