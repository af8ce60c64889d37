#pragma once

// Qt
#include <QDialog>
#include <QSettings>

class QButtonGroup;

namespace ost
{
class button_dark;
class checkbox;
class combobox;
class lineedit;
class radio;
}

// The settings dialog: the formatting settings the new-name builder reads,
// whether replacements reach the file extension, and the interface language.
// Reads every key when built and writes every key when it closes, however it
// is closed. GUI thread only.
class dialog_settings : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_settings(QWidget* parent = nullptr);

    void save_settings();

private:
    void build_controls();
    void build_layout();
    void load_settings();
    void on_fraction_toggled(bool checked);

    QSettings settings;

    ost::radio* focal_length_dot_radio = nullptr;
    ost::radio* focal_length_comma_radio = nullptr;
    QButtonGroup* focal_length_group = nullptr;
    ost::checkbox* focal_length_trailing_zeros_checkbox = nullptr;

    ost::radio* fstop_dot_radio = nullptr;
    ost::radio* fstop_comma_radio = nullptr;
    QButtonGroup* fstop_group = nullptr;
    ost::checkbox* fstop_trailing_zeros_checkbox = nullptr;

    ost::radio* shutter_decimal_radio = nullptr;
    ost::radio* shutter_fraction_radio = nullptr;
    QButtonGroup* shutter_kind_group = nullptr;
    ost::lineedit* fraction_char_field = nullptr;

    ost::radio* shutter_dot_radio = nullptr;
    ost::radio* shutter_comma_radio = nullptr;
    QButtonGroup* shutter_separator_group = nullptr;

    ost::lineedit* replace_invalid_field = nullptr;
    ost::lineedit* decimal_digits_field = nullptr;

    ost::checkbox* extension_checkbox = nullptr;

    ost::combobox* language_combobox = nullptr;

    ost::button_dark* ok_button = nullptr;

    // Labels, kept for the layout step.
    struct labels_type
    {
        QWidget* focal_length = nullptr;
        QWidget* fstop = nullptr;
        QWidget* shutter = nullptr;
        QWidget* fraction_char = nullptr;
        QWidget* shutter_separator = nullptr;
        QWidget* replace_invalid = nullptr;
        QWidget* decimal_digits = nullptr;
        QWidget* language = nullptr;
    } labels;
};
