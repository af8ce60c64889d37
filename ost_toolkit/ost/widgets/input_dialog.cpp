/*
 * Wraps QInputDialog in free functions that style a stack-local dialog, run it modally and turn
 * the outcome into a return value. Each getter first calls apply_style, then sets its fields, then
 * goes through run, which also reports acceptance through the optional ok pointer. On accept the
 * dialog's value is returned, with texts passed through accepted_text; on cancel each getter
 * returns its own fallback. apply_style registers the widget resources before setting a sheet that
 * refers to them.
 */
#include "ost/widgets/input_dialog.h"

// Local
#include "ost/widgets/gui_resources.h"

// Qt
#include <QComboBox>

namespace
{
// Off: when on, apply_style sets the flat sheet.
constexpr bool use_flat_style = false;
}

// The rules both sheets end with.
#define OST_SCROLL_BAR_RULES                                                                                                 \
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"                         \
    "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"               \
    "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"    \
    "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}" \
    "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}"

// Buttons are drawn from 3-pixel border images in the toolkit's resources, and the combo-box arrow
// is a resource image too, so these rules only render once init_gui_resources has run.
const char* const ost::input_dialog::dark_sheet =
    "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }"
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
    "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}"
    "QLineEdit { border: 1px solid rgb(99,99,99); background-color: rgb(38,38,38); }"
    "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
    "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
    "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
    "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}"
    "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}" OST_SCROLL_BAR_RULES;

// Same selectors as dark_sheet, but with borders removed throughout and some text colours set
// explicitly.
const char* const ost::input_dialog::flat_sheet =
    "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }"
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border:none;}"
    "QAbstractButton::pressed{border-style:none;border:none;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}"
    "QLineEdit {background:rgb(38,38,38);color:rgb(220,220,220);border:none;selection-background-color:rgb(198,213,210);selection-color:#000;}"
    "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);font-size:12px;background-color:rgb(36,36,36);border:none;selection-color:#000;color:rgb(160,160,160);}"
    "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);background-color:rgb(36,36,36);border:none;selection-color:#000;color:rgb(198,213,210);}"
    "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
    "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border:none;}"
    "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}" OST_SCROLL_BAR_RULES;

#undef OST_SCROLL_BAR_RULES

void ost::input_dialog::apply_style(QInputDialog* dialog)
{
    ost::init_gui_resources();
    // Only the help hint is cleared; any flags the caller passed to the constructor are kept.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setStyleSheet(QString::fromLatin1(use_flat_style ? flat_sheet : dark_sheet));
}

namespace
{
bool run(QInputDialog& dialog, bool* ok)
{
    // Any result other than Accepted, including closing the window, counts as a cancel.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted;
}

// An accepted text is never null: Qt hands back a null text when an untouched
// null initial text is accepted, which a caller would take for a cancel.
QString accepted_text(const QString& text)
{
    // An empty literal gives an empty but non-null QString, so a caller can tell accept from
    // cancel with isNull alone. A non-null text is returned unchanged.
    return text.isNull() ? QString(QLatin1String("")) : text;
}
}

QString ost::input_dialog::get_text(QWidget* parent, const QString& title, const QString& label,
                                    QLineEdit::EchoMode echo_mode, const QString& text, bool* ok, Qt::WindowFlags flags,
                                    Qt::InputMethodHints hints, const QString& ok_text, const QString& cancel_text)
{
    QInputDialog dialog(parent, flags);
    apply_style(&dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(echo_mode);
    dialog.setInputMethodHints(hints);
    // An empty ok_text or cancel_text keeps Qt's default button labels.
    if (!ok_text.isEmpty())
        dialog.setOkButtonText(ok_text);
    if (!cancel_text.isEmpty())
        dialog.setCancelButtonText(cancel_text);
    // A cancel returns a null QString whatever was typed, so an edit that was cancelled never
    // reaches the caller.
    if (run(dialog, ok))
        return accepted_text(dialog.textValue());
    return QString();
}

QString ost::input_dialog::get_multiline_text(QWidget* parent, const QString& title, const QString& label,
                                              const QString& text, bool* ok, Qt::WindowFlags flags,
                                              Qt::InputMethodHints hints)
{
    QInputDialog dialog(parent, flags);
    apply_style(&dialog);
    // Switches the input widget to a multi-line plain-text editor, so entered line breaks are kept
    // in the returned text.
    dialog.setOptions(QInputDialog::UsePlainTextEditForTextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setInputMethodHints(hints);
    if (run(dialog, ok))
        return accepted_text(dialog.textValue());
    return QString();
}

QString ost::input_dialog::get_item(QWidget* parent, const QString& title, const QString& label,
                                    const QStringList& items, int current, bool editable, bool* ok,
                                    Qt::WindowFlags flags, Qt::InputMethodHints hints)
{
    // An out-of-range current (e.g. -1, or 5 with 3 items) gives a null starting text; a cancel
    // then also returns null.
    const QString current_text = current >= 0 && current < items.size() ? items.at(current) : QString();
    QInputDialog dialog(parent, flags);
    apply_style(&dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Items go in before the text value, so setTextValue can select the matching entry in the
    // combo box.
    dialog.setComboBoxItems(items);
    dialog.setTextValue(current_text);
    dialog.setComboBoxEditable(editable);
    dialog.setInputMethodHints(hints);
    // No item at current: start with an empty selection, not with the first item.
    if (current_text.isNull())
        if (auto* combo_box = dialog.findChild<QComboBox*>())
            combo_box->setCurrentIndex(-1);
    if (run(dialog, ok))
        return accepted_text(dialog.textValue());
    // Unlike get_text, a cancel gives back the starting item rather than a null text.
    return current_text;
}

int ost::input_dialog::get_int(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                               int maximum, int step, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    apply_style(&dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // The range is set before the value so the spin box clamps the value into it, e.g. value 50
    // with range 0..10 starts at 10.
    dialog.setIntRange(minimum, maximum);
    dialog.setIntValue(value);
    dialog.setIntStep(step);
    if (run(dialog, ok))
        return dialog.intValue();
    // A cancel returns the value as passed in, even if it lay outside the range.
    return value;
}

double ost::input_dialog::get_double(QWidget* parent, const QString& title, const QString& label, double value,
                                     double minimum, double maximum, int decimals, bool* ok, Qt::WindowFlags flags)
{
    QInputDialog dialog(parent, flags);
    apply_style(&dialog);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    // Decimals are set before range and value, since the spin box rounds both to its current
    // number of decimals.
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleRange(minimum, maximum);
    dialog.setDoubleValue(value);
    if (run(dialog, ok))
        return dialog.doubleValue();
    // A cancel returns the value as passed in, unclamped and unrounded.
    return value;
}
