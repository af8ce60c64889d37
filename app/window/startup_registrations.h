#pragma once

class QApplication;
class QString;

// The start-up steps between installing the style and creating the main
// window: the recipe types, the interface translators (children of app) and
// the application log. Runs once, on the GUI thread.
void run_startup_registrations(QApplication& app);

// Loads and installs the three translators for the language code, in the
// order Qt's, the application's, the toolkit's (the last installed is asked
// first).
void install_translators(QApplication& app, const QString& lang);
