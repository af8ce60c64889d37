#pragma once

// Registers the application's built-in images and fonts (":/images/...").
// Safe to call more than once; GUI thread.
void init_image_resources();
