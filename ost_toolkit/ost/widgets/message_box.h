/*
 * Declares a dark QMessageBox subclass that can be built and run directly or used through static
 * helpers that return the chosen standard button. The helpers come in two kinds. The first kind
 * takes a StandardButtons set and a default button, with the icon either passed in (show) or left
 * out of the arguments (information, question, warning, critical). The second kind takes the
 * answer texts as strings for two, three or four answers. A shared button style sheet string is
 * declared alongside.
 */
#pragma once

// Qt
#include <QMessageBox>

namespace ost
{
// The dark message box. The static helpers build one on the stack, run it
// modally and return the clicked standard button, or Cancel when the box
// ended without one.
class message_box : public QMessageBox
{
public:
    // buttons defaults to NoButton here, while the static helpers default to Ok, or to Yes and No
    // for question.
    message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                QMessageBox::StandardButtons buttons = QMessageBox::NoButton, QWidget* parent = nullptr);
    ~message_box() override;

    void add_standard_buttons(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button);
    QMessageBox::StandardButton run();

    // The only static helper with the icon as a parameter; information, question, warning and
    // critical take the same arguments without it.
    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
             QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton default_button = QMessageBox::NoButton);

    // These helpers take one string per answer instead of a StandardButtons set, yet report the
    // answer as a StandardButton; only default_button is optional.
    static QMessageBox::StandardButton
    question_two_buttons(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                         const QString& no_text, QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    critical_two_buttons(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                         const QString& no_text, QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    question_three_buttons(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                           const QString& no_text, const QString& cancel_text,
                           QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    // Adds texts for the yes-to-all and no-to-all answers beside yes and no.
    static QMessageBox::StandardButton
    question_four_buttons(QWidget* parent, const QString& title, const QString& text, const QString& yes_text,
                          const QString& no_text, const QString& yes_to_all_text, const QString& no_to_all_text,
                          QMessageBox::StandardButton default_button = QMessageBox::NoButton);
};

// The dialog button rules the message box and the input dialogs share.
extern const char* const dialog_button_sheet;
}
