/*
 * Provides a dark-styled QMessageBox and static helpers built on it. Each helper builds a box with
 * no buttons, adds the requested standard buttons through add_standard_buttons (which also picks
 * the default), may rename them with relabel, and returns the answer from run. run maps an aborted
 * dialog, or one with no clicked button, to Cancel, so callers always get a standard button back.
 * The button rules are shared as dialog_button_sheet and use resource images, which the
 * constructor registers first.
 */
#include "ost/widgets/message_box.h"

// Local
#include "ost/widgets/gui_resources.h"

// Qt
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

// STL
#include <utility>
#include <vector>

// Exported so other dialogs can reuse the button rules; its border images need init_gui_resources
// to have run.
const char* const ost::dialog_button_sheet =
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
    "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}";

namespace
{
// Off: when on, every answer is written as a debug message.
constexpr bool log_message_boxes = false;

// Buttons the box lacks are skipped, so a label given for an absent button has no effect.
void relabel(QMessageBox& box, const std::vector<std::pair<QMessageBox::StandardButton, QString>>& labels)
{
    for (const auto& [button, text] : labels)
        if (QAbstractButton* widget = box.button(button))
            widget->setText(text);
}
}

ost::message_box::message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    // Resources come first because the sheet set below points at resource images.
    ost::init_gui_resources();
    // The QAbstractButton rules are more specific than the * rule, so buttons get the image
    // borders while everything else gets the plain dark background.
    setStyleSheet(QStringLiteral("* {background-color: rgb(47,47,47);color: rgb(198,213,210); }") +
                  QLatin1String(dialog_button_sheet));
}

ost::message_box::~message_box() = default;

void ost::message_box::add_standard_buttons(QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton default_button)
{
    // The icon label is found by the object name QMessageBox gives it; if none is found, nothing
    // changes.
    if (auto* icon_label = findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon_label->setStyleSheet(
            QStringLiteral("background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);"));
    // Needed only to ask an added button's role when no default is given; it may be null, and then
    // no default is chosen that way.
    auto* button_box = findChild<QDialogButtonBox*>();

    QPushButton* chosen_default = nullptr;
    // Walks the standard-button flags from Ok up to RestoreDefaults, one bit at a time, so buttons
    // are added in ascending flag order whatever order the caller wrote them in.
    for (unsigned value = QMessageBox::Ok; value <= QMessageBox::RestoreDefaults; value <<= 1) {
        const auto standard = QMessageBox::StandardButton(value);
        if (!(buttons & standard))
            continue;
        QPushButton* added = addButton(standard);
        // Only the first qualifying button becomes the default; later buttons are still added but
        // not considered.
        if (chosen_default || !added)
            continue;
        // With an explicit default_button, only that button qualifies. With NoButton, the first
        // added button in the accept role qualifies. E.g. Ok|Cancel makes Ok the default, while
        // Yes|No has no accept-role button, so no default is set.
        const bool is_default = default_button != QMessageBox::NoButton
            ? standard == default_button
            : button_box && button_box->buttonRole(added) == QDialogButtonBox::AcceptRole;
        if (is_default) {
            chosen_default = added;
            setDefaultButton(added);
        }
    }
}

QMessageBox::StandardButton ost::message_box::run()
{
    const int result = exec();
    // The clicked button, not exec's return value, decides which standard button is returned.
    QAbstractButton* clicked = clickedButton();
    if (log_message_boxes)
        qDebug("MessageBox \"%s\" \"%s\": %s", qPrintable(windowTitle()), qPrintable(text()),
               result == -1 || !clicked ? "Cancel" : qPrintable(clicked->text()));
    // A result of -1, or no clicked button, becomes Cancel even when the box never showed a Cancel
    // button.
    if (result == -1 || !clicked)
        return QMessageBox::Cancel;
    // A relabelled button still maps to its own flag, e.g. Yes renamed "Save" returns Yes.
    return standardButton(clicked);
}

QMessageBox::StandardButton ost::message_box::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton default_button)
{
    // Built with no buttons, so add_standard_buttons alone decides their order and the default.
    ost::message_box box(icon, title, text, QMessageBox::NoButton, parent);
    box.add_standard_buttons(buttons, default_button);
    return box.run();
}

// information, question, warning and critical differ only in the icon they pass to show.
QMessageBox::StandardButton ost::message_box::information(QWidget* parent, const QString& title, const QString& text,
                                                          QMessageBox::StandardButtons buttons,
                                                          QMessageBox::StandardButton default_button)
{
    return show(parent, QMessageBox::Information, title, text, buttons, default_button);
}

QMessageBox::StandardButton ost::message_box::question(QWidget* parent, const QString& title, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton default_button)
{
    return show(parent, QMessageBox::Question, title, text, buttons, default_button);
}

QMessageBox::StandardButton ost::message_box::warning(QWidget* parent, const QString& title, const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton default_button)
{
    return show(parent, QMessageBox::Warning, title, text, buttons, default_button);
}

QMessageBox::StandardButton ost::message_box::critical(QWidget* parent, const QString& title, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton default_button)
{
    return show(parent, QMessageBox::Critical, title, text, buttons, default_button);
}

// Yes and No keep their flags under the new labels, so the result is Yes, No, or Cancel when the
// box is closed without a click.
QMessageBox::StandardButton ost::message_box::question_two_buttons(QWidget* parent, const QString& title,
                                                                   const QString& text, const QString& yes_text,
                                                                   const QString& no_text,
                                                                   QMessageBox::StandardButton default_button)
{
    ost::message_box box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.add_standard_buttons(QMessageBox::Yes | QMessageBox::No, default_button);
    relabel(box, {{QMessageBox::Yes, yes_text}, {QMessageBox::No, no_text}});
    return box.run();
}

QMessageBox::StandardButton ost::message_box::critical_two_buttons(QWidget* parent, const QString& title,
                                                                   const QString& text, const QString& yes_text,
                                                                   const QString& no_text,
                                                                   QMessageBox::StandardButton default_button)
{
    ost::message_box box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
    box.add_standard_buttons(QMessageBox::Yes | QMessageBox::No, default_button);
    relabel(box, {{QMessageBox::Yes, yes_text}, {QMessageBox::No, no_text}});
    return box.run();
}

// Cancel is a real button here, so pressing it and closing the box without a click both return
// Cancel.
QMessageBox::StandardButton ost::message_box::question_three_buttons(QWidget* parent, const QString& title,
                                                                     const QString& text, const QString& yes_text,
                                                                     const QString& no_text, const QString& cancel_text,
                                                                     QMessageBox::StandardButton default_button)
{
    ost::message_box box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.add_standard_buttons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, default_button);
    relabel(box, {{QMessageBox::Yes, yes_text}, {QMessageBox::No, no_text}, {QMessageBox::Cancel, cancel_text}});
    return box.run();
}

// Closing without a click returns Cancel, a button this box does not show, so callers must handle
// it alongside the four shown answers.
QMessageBox::StandardButton
ost::message_box::question_four_buttons(QWidget* parent, const QString& title, const QString& text,
                                        const QString& yes_text, const QString& no_text, const QString& yes_to_all_text,
                                        const QString& no_to_all_text, QMessageBox::StandardButton default_button)
{
    ost::message_box box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.add_standard_buttons(QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll,
                             default_button);
    relabel(box,
            {{QMessageBox::Yes, yes_text},
             {QMessageBox::No, no_text},
             {QMessageBox::YesToAll, yes_to_all_text},
             {QMessageBox::NoToAll, no_to_all_text}});
    return box.run();
}
