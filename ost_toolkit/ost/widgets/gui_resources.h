#pragma once

namespace ost
{
// Registers the toolkit's widget images (":/gui/...") compiled into the
// static widget library. Safe to call any number of times; every widget that
// names one of these images calls it in its constructor.
void init_gui_resources();
}
