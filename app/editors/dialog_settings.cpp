/*
 * Builds the settings dialog in three steps: controls, layout, then values read from QSettings.
 * Every value is written back when the dialog is accepted or rejected. Each pair of radio buttons
 * is an exclusive group whose dot or decimal option is checked by default. The shutter fraction
 * choice enables the fraction character field and disables the shutter separator radios. The
 * single-character fields use the file-name validator with a length of one, and the digit count
 * field takes only 0 to 8.
 */
#include "editors/dialog_settings.h"

// Local
#include "editors/file_name_validator.h"
#include "ost/widgets/button_dark.h"
#include "ost/widgets/checkbox.h"
#include "ost/widgets/combobox.h"
#include "ost/frame/language.h"
#include "ost/widgets/lineedit.h"
#include "ost/widgets/panel.h"
#include "ost/widgets/radio.h"

// Qt
#include <QButtonGroup>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QVBoxLayout>

namespace
{
// Sets the object name and returns the widget, so creating and naming fit in one expression.
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Qt 5.15's QIntValidator passes a number above the top as Intermediate when
// it has no more digits than the top ("9" for 0 to 8), so it could be left in
// the field and stored; this one refuses it, as earlier Qt versions did.
class int_range_validator : public QIntValidator
{
public:
    using QIntValidator::QIntValidator;

    State validate(QString& input, int& pos) const override
    {
        // Only Intermediate answers are rechecked; Acceptable and Invalid from the base class
        // stand.
        const State state = QIntValidator::validate(input, pos);
        if (state != Intermediate)
            return state;
        bool ok = false;
        const int value = locale().toInt(input, &ok);
        // A number that parses but lies outside bottom..top is refused, e.g. "9" for 0..8; input
        // that does not parse, such as an empty field, stays Intermediate.
        return ok && (value > top() || value < bottom()) ? Invalid : state;
    }
};

QButtonGroup* exclusive_group(QObject* owner, QAbstractButton* first, QAbstractButton* second)
{
    auto* group = new QButtonGroup(owner);
    // Checking one button of the pair unchecks the other.
    group->setExclusive(true);
    group->addButton(first);
    group->addButton(second);
    return group;
}
}

dialog_settings::dialog_settings(QWidget* parent) : QDialog(parent)
{
    // Blocks input to every other window of the application while open.
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("background-color:rgb(47,47,47);color:rgb(198,213,210);border-color:rgb(99,99,99);"));
    setWindowFlags(windowFlags() &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    setSizeGripEnabled(false);
    setWindowTitle(tr("Settings"));

    build_controls();
    build_layout();

    // Taken from the layout's size hint, so build_controls and build_layout must already have run;
    // 50 pixels of width are added.
    setFixedHeight(sizeHint().height());
    setFixedWidth(sizeHint().width() + 50);

    // Saving is connected to both accepted and rejected, so closing with Escape or the title-bar
    // button also stores the current values. The direct connection saves before accept or reject
    // returns.
    connect(this, &QDialog::accepted, this, &dialog_settings::save_settings, Qt::DirectConnection);
    connect(this, &QDialog::rejected, this, &dialog_settings::save_settings, Qt::DirectConnection);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before load_settings, so a stored value that checks the fraction radio already
    // updates the dependent controls.
    connect(shutter_fraction_radio, &QRadioButton::toggled, this, &dialog_settings::on_fraction_toggled);

    // Runs last, after the toggled connection, so loaded values set the enabled states.
    load_settings();
}

void dialog_settings::build_controls()
{
    labels.focal_length = new QLabel(tr("Decimal separator for focal length:"), this);
    focal_length_comma_radio = named(new ost::radio(tr("Comma (,)"), this), "focal_length_comma_radio");
    focal_length_dot_radio = named(new ost::radio(tr("Dot (.)"), this), "focal_length_dot_radio");
    // Dot stays checked unless the stored value checks comma, which the exclusive group turns into
    // unchecking dot.
    focal_length_dot_radio->setChecked(true);
    focal_length_group = exclusive_group(this, focal_length_dot_radio, focal_length_comma_radio);
    focal_length_trailing_zeros_checkbox = named(new ost::checkbox(tr("Remove trailing zeros from focal length"), this),
                                                 "focal_length_trailing_zeros_checkbox");

    labels.fstop = new QLabel(tr("Decimal separator for fstop:"), this);
    fstop_comma_radio = named(new ost::radio(tr("Comma (,)"), this), "fstop_comma_radio");
    fstop_dot_radio = named(new ost::radio(tr("Dot (.)"), this), "fstop_dot_radio");
    fstop_dot_radio->setChecked(true);
    fstop_group = exclusive_group(this, fstop_dot_radio, fstop_comma_radio);
    fstop_trailing_zeros_checkbox =
        named(new ost::checkbox(tr("Remove trailing zeros from fstop"), this), "fstop_trailing_zeros_checkbox");

    labels.shutter = new QLabel(tr("Shutter Speed settings:"), this);
    shutter_decimal_radio =
        named(new ost::radio(tr("Display shutter speed as decimal (0.x)"), this), "shutter_decimal_radio");
    shutter_fraction_radio =
        named(new ost::radio(tr("Display shutter speed as fraction (1/x)"), this), "shutter_fraction_radio");
    shutter_kind_group = exclusive_group(this, shutter_decimal_radio, shutter_fraction_radio);

    labels.fraction_char = new QLabel(tr("Character to use to indicate fraction:"), this);
    fraction_char_field = named(new ost::lineedit(this), "fraction_char_field");
    // Shows the default character while the field is empty.
    fraction_char_field->setPlaceholderText(QStringLiteral("_"));
    fraction_char_field->setValidator(new file_name_validator(this));
    // One character at most, further limited by file_name_validator.
    fraction_char_field->setMaxLength(1);
    fraction_char_field->setFixedHeight(22);

    labels.shutter_separator = new QLabel(tr("Decimal separator:"), this);
    shutter_comma_radio = named(new ost::radio(tr("Comma (,)"), this), "shutter_comma_radio");
    shutter_dot_radio = named(new ost::radio(tr("Dot (.)"), this), "shutter_dot_radio");
    shutter_dot_radio->setChecked(true);
    shutter_separator_group = exclusive_group(this, shutter_dot_radio, shutter_comma_radio);

    labels.replace_invalid = new QLabel(tr("Replace invalid characters in exif data with:"), this);
    replace_invalid_field = named(new ost::lineedit(this), "replace_invalid_field");
    replace_invalid_field->setPlaceholderText(tr("<delete>"));
    replace_invalid_field->setValidator(new file_name_validator(this));
    replace_invalid_field->setMaxLength(1);
    replace_invalid_field->setFixedHeight(22);

    labels.decimal_digits = new QLabel(tr("Number of decimal places for exif data:"), this);
    decimal_digits_field = named(new ost::lineedit(this), "decimal_digits_field");
    // Digits 0 to 8; "8" is the default until load_settings replaces it.
    decimal_digits_field->setValidator(new int_range_validator(0, 8, this));
    decimal_digits_field->setText(QStringLiteral("8"));
    decimal_digits_field->setFixedHeight(22);

    extension_checkbox =
        named(new ost::checkbox(tr("Allow replacing characters in file extensions"), this), "extension_checkbox");

    labels.language = new QLabel(tr("Language:"), this);
    language_combobox = named(new ost::combobox(this), "language_combobox");
    language_combobox->setFixedSize(100, 20);
    // The insert policy applies only to text the user enters, so items keep the order of the
    // addItem calls.
    language_combobox->setInsertPolicy(QComboBox::InsertAlphabetically);

    ok_button = named(new ost::button_dark(QStringLiteral("Ok"), this), "ok_button");
    ok_button->setFixedSize(50, 22);
    // The default button, so Enter accepts the dialog.
    ok_button->setDefault(true);
}

void dialog_settings::build_layout()
{
    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);

    // Gives every section the same 20-pixel margins and 8-pixel spacing.
    const auto framed = [](QLayout* content) {
        content->setContentsMargins(20, 20, 20, 20);
        content->setSpacing(8);
        return content;
    };

    auto* focal_length_layout = new QVBoxLayout();
    focal_length_layout->addWidget(labels.focal_length);
    focal_length_layout->addWidget(focal_length_dot_radio);
    focal_length_layout->addWidget(focal_length_comma_radio);
    focal_length_layout->addWidget(focal_length_trailing_zeros_checkbox);
    main_layout->addWidget(new ost::panel(framed(focal_length_layout), true, this));

    auto* fstop_layout = new QVBoxLayout();
    fstop_layout->addWidget(labels.fstop);
    fstop_layout->addWidget(fstop_dot_radio);
    fstop_layout->addWidget(fstop_comma_radio);
    fstop_layout->addWidget(fstop_trailing_zeros_checkbox);
    main_layout->addWidget(new ost::panel(framed(fstop_layout), false, this));

    auto* shutter_layout = new QGridLayout();
    // An empty 20-pixel first column indents the separator and fraction controls under their radio
    // buttons; the caption and the two kind radios span both columns.
    shutter_layout->setColumnMinimumWidth(0, 20);
    shutter_layout->addWidget(labels.shutter, 0, 0, 1, 2);
    shutter_layout->addWidget(shutter_decimal_radio, 1, 0, 1, 2);
    shutter_layout->addWidget(labels.shutter_separator, 2, 1);
    shutter_layout->addWidget(shutter_dot_radio, 3, 1);
    shutter_layout->addWidget(shutter_comma_radio, 4, 1);
    shutter_layout->addWidget(shutter_fraction_radio, 5, 0, 1, 2);
    shutter_layout->addWidget(labels.fraction_char, 6, 1);
    shutter_layout->addWidget(fraction_char_field, 7, 1);
    main_layout->addWidget(new ost::panel(framed(shutter_layout), false, this));

    auto* general_layout = new QVBoxLayout();
    general_layout->addWidget(extension_checkbox);
    general_layout->addWidget(labels.replace_invalid);
    general_layout->addWidget(replace_invalid_field);
    general_layout->addWidget(labels.decimal_digits);
    general_layout->addWidget(decimal_digits_field);
    general_layout->addWidget(labels.language);
    general_layout->addWidget(language_combobox);
    // A stretch of 1 with right alignment puts Ok at the right end of the last section.
    general_layout->addWidget(ok_button, 1, Qt::AlignRight);
    main_layout->addWidget(new ost::panel(framed(general_layout), false, this));
}

void dialog_settings::load_settings()
{
    // Comma is checked only when stored as true; otherwise the dot default from build_controls
    // remains.
    focal_length_comma_radio->setChecked(settings.value(QStringLiteral("exif_focal_length_use_comma"), false).toBool());
    focal_length_trailing_zeros_checkbox->setChecked(
        settings.value(QStringLiteral("exif_focal_length_remove_trailing_zeros"), false).toBool());
    fstop_comma_radio->setChecked(settings.value(QStringLiteral("exif_fstop_use_comma"), false).toBool());
    fstop_trailing_zeros_checkbox->setChecked(
        settings.value(QStringLiteral("exif_fstop_remove_trailing_zeros"), false).toBool());
    shutter_fraction_radio->setChecked(settings.value(QStringLiteral("exif_fractional_shutter_speed"), true).toBool());
    // Set explicitly, because unchecking the fraction radio does not check its partner; with no
    // stored value, fraction is chosen.
    shutter_decimal_radio->setChecked(!shutter_fraction_radio->isChecked());
    fraction_char_field->setText(
        settings.value(QStringLiteral("exif_fractional_shutter_speed_char"), QStringLiteral("_")).toString());
    shutter_comma_radio->setChecked(settings.value(QStringLiteral("exif_shutter_speed_use_comma"), false).toBool());
    extension_checkbox->setChecked(settings.value(QStringLiteral("replace_in_file_extension"), false).toBool());
    replace_invalid_field->setText(settings.value(QStringLiteral("exif_replace_invalid_with"), QString()).toString());
    // The digit count is stored and restored as text; a missing key gives "8".
    decimal_digits_field->setText(
        settings.value(QStringLiteral("exif_decimal_digits"), QStringLiteral("8")).toString());

    // Only the interface languages the application ships are offered.
    language_combobox->addItem(QStringLiteral("English"), QStringLiteral("en"));
    language_combobox->addItem(QStringLiteral("Deutsch"), QStringLiteral("de"));
    // Any value other than "de" from current_language selects English.
    const QString language = ost::current_language(QStringLiteral("lang"));
    language_combobox->setCurrentIndex(
        language_combobox->findData(language == QLatin1String("de") ? QStringLiteral("de") : QStringLiteral("en")));

    // Called directly, because toggled fires only when the fraction radio changes state.
    on_fraction_toggled(shutter_fraction_radio->isChecked());
}

void dialog_settings::on_fraction_toggled(bool checked)
{
    // Fraction display uses the fraction character, and decimal display uses the separator radios,
    // so each control is enabled only in its own mode.
    fraction_char_field->setEnabled(checked);
    shutter_dot_radio->setEnabled(!checked);
    shutter_comma_radio->setEnabled(!checked);
}

void dialog_settings::save_settings()
{
    settings.setValue(QStringLiteral("exif_focal_length_use_comma"), focal_length_comma_radio->isChecked());
    settings.setValue(QStringLiteral("exif_focal_length_remove_trailing_zeros"),
                      focal_length_trailing_zeros_checkbox->isChecked());
    settings.setValue(QStringLiteral("exif_fstop_use_comma"), fstop_comma_radio->isChecked());
    settings.setValue(QStringLiteral("exif_fstop_remove_trailing_zeros"), fstop_trailing_zeros_checkbox->isChecked());
    settings.setValue(QStringLiteral("exif_shutter_speed_use_comma"), shutter_comma_radio->isChecked());
    settings.setValue(QStringLiteral("exif_fractional_shutter_speed"), shutter_fraction_radio->isChecked());
    // Text fields are stored as they stand, so an empty field is written as an empty string.
    settings.setValue(QStringLiteral("exif_fractional_shutter_speed_char"), fraction_char_field->text());
    settings.setValue(QStringLiteral("replace_in_file_extension"), extension_checkbox->isChecked());
    settings.setValue(QStringLiteral("exif_replace_invalid_with"), replace_invalid_field->text());
    settings.setValue(QStringLiteral("exif_decimal_digits"), decimal_digits_field->text());
    // The language code, "en" or "de", taken from the item's data.
    settings.setValue(QStringLiteral("lang"), language_combobox->currentData(Qt::UserRole).toString());
}
