#pragma once

// Qt
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>

namespace ost::input_dialog
{
// Each function runs a local dark QInputDialog modally and destroys it before
// returning. ok (when given) tells whether the dialog was accepted.

// Accepted: the entered text, never null (an empty line gives an empty text);
// cancelled: a null QString.
QString get_text(QWidget* parent, const QString& title, const QString& label,
                 QLineEdit::EchoMode echo_mode = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags(), Qt::InputMethodHints hints = Qt::ImhNone,
                 const QString& ok_text = QString(), const QString& cancel_text = QString());

QString get_multiline_text(QWidget* parent, const QString& title, const QString& label, const QString& text = QString(),
                           bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                           Qt::InputMethodHints hints = Qt::ImhNone);

// Cancelled: the item at current, or a null QString when current is outside the list.
QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items, int current = 0,
                 bool editable = true, bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                 Qt::InputMethodHints hints = Qt::ImhNone);

// Cancelled: the given value.
int get_int(QWidget* parent, const QString& title, const QString& label, int value = 0, int minimum = -2147483647,
            int maximum = 2147483647, int step = 1, bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

double get_double(QWidget* parent, const QString& title, const QString& label, double value = 0,
                  double minimum = -2147483647, double maximum = 2147483647, int decimals = 1, bool* ok = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags());

// Removes the context-help button and sets the dark sheet.
void apply_style(QInputDialog* dialog);

extern const char* const dark_sheet;
extern const char* const flat_sheet;
}
