/*
 * Passes parent and flags straight to QMainWindow and adds no behaviour.
 */
#include "ost/widgets/main_window.h"

ost::main_window::main_window(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}

ost::main_window::~main_window() = default;
