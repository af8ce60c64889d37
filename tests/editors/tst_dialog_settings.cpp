// The settings dialog: what it loads from a fresh and a filled store, how the
// shutter choice enables its fields, what its fields refuse, and the eleven
// keys it writes however it is closed.

// Local
#include "editors/dialog_settings.h"
#include "ost/widgets/button_dark.h"
#include "ost/widgets/checkbox.h"
#include "ost/widgets/combobox.h"
#include "ost/frame/language.h"
#include "ost/widgets/lineedit.h"
#include "ost/widgets/radio.h"

// Qt
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// STL
#include <functional>
#include <memory>

namespace
{
// Drives the settings dialog through QTest and checks it against a QSettings store kept in a
// temporary folder, so runs never touch the user's own settings. initTestCase points the store
// there once, and init empties it before every test function, so each test sees no keys or only
// the keys it wrote itself. Each test builds a fresh dialog, finds its controls by object name
// through the helpers below, changes them, and closes the dialog by accept, reject, Escape or
// close. It then reads the store back as strings. all_keys is compared, sorted, with the store's
// whole key list after a close.
const QStringList all_keys = {"exif_focal_length_use_comma",
                              "exif_focal_length_remove_trailing_zeros",
                              "exif_fstop_use_comma",
                              "exif_fstop_remove_trailing_zeros",
                              "exif_shutter_speed_use_comma",
                              "exif_fractional_shutter_speed",
                              "exif_fractional_shutter_speed_char",
                              "replace_in_file_extension",
                              "exif_replace_invalid_with",
                              "exif_decimal_digits",
                              "lang"};

// Looks a child up by object name and type. A missing or renamed control aborts the whole run
// through qFatal instead of failing one check, because every later step would use a null pointer.
template <class Widget>
Widget* control(QDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Typed shorthands for control. The type must match the widget's class, or findChild returns null
// and the run aborts.
ost::radio* radio(QDialog& dialog, const char* name)
{
    return control<ost::radio>(dialog, name);
}

ost::lineedit* field(QDialog& dialog, const char* name)
{
    return control<ost::lineedit>(dialog, name);
}

ost::checkbox* checkbox(QDialog& dialog, const char* name)
{
    return control<ost::checkbox>(dialog, name);
}

// Reads a key from a fresh QSettings as text, so booleans compare as "true" or "false". A missing
// key and a stored empty value both give an empty string, so tests that must tell them apart also
// check contains or isValid.
QString stored(const char* key)
{
    return QSettings().value(QLatin1String(key)).toString();
}

// Clears first so each typed sequence starts from empty. keyClicks sends one key event per
// character, so the field's validator judges each keystroke and can drop single characters.
void type_into(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}
}

class tst_dialog_settings : public QObject
{
    Q_OBJECT

private:
    // Holds the settings files for the whole run. QTemporaryDir removes the folder when the test
    // object is destroyed.
    QTemporaryDir settings_folder;

private slots:
    void initTestCase()
    {
        QVERIFY(settings_folder.isValid());
        // A QSettings built without arguments takes its organisation and application names from
        // QCoreApplication, so these must be set before any test builds a dialog or reads the
        // store.
        QCoreApplication::setOrganizationName(QStringLiteral("Ostrova"));
        QCoreApplication::setApplicationName(QStringLiteral("Talvane"));
        // Redirects user-scope native settings into the temporary folder. setPath only affects
        // QSettings objects created after this call.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_folder.path());
    }

    // Runs before every test function and before each data row, so values written by one close
    // never leak into the next test.
    void init() { QSettings().clear(); }

    // With an empty store the dialog shows its defaults: dot separators, trailing zeros kept,
    // fractional shutter speed with "_" as its character, eight decimal digits and no replacement
    // text.
    void fresh_store()
    {
        dialog_settings dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        // None of the three title-bar buttons may be requested. The mask test fails if any one of
        // these flags is set.
        QVERIFY(!(dialog.windowFlags() &
                  (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QVERIFY(!dialog.isSizeGripEnabled());
        // Equal minimum and maximum sizes mean the dialog cannot be resized, which agrees with the
        // disabled size grip.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

        QVERIFY(radio(dialog, "focal_length_dot_radio")->isChecked());
        QVERIFY(!radio(dialog, "focal_length_comma_radio")->isChecked());
        QVERIFY(radio(dialog, "fstop_dot_radio")->isChecked());
        QVERIFY(radio(dialog, "shutter_dot_radio")->isChecked());
        QVERIFY(!checkbox(dialog, "focal_length_trailing_zeros_checkbox")->isChecked());
        QVERIFY(!checkbox(dialog, "fstop_trailing_zeros_checkbox")->isChecked());
        QVERIFY(radio(dialog, "shutter_fraction_radio")->isChecked());
        QVERIFY(!radio(dialog, "shutter_decimal_radio")->isChecked());
        QCOMPARE(field(dialog, "fraction_char_field")->text(), QStringLiteral("_"));
        QVERIFY(field(dialog, "fraction_char_field")->isEnabled());
        // While fraction is chosen, both shutter separator radios are disabled, even though
        // shutter_dot_radio stays checked.
        QVERIFY(!radio(dialog, "shutter_dot_radio")->isEnabled());
        QVERIFY(!radio(dialog, "shutter_comma_radio")->isEnabled());
        // The field starts empty and only the placeholder shows. The empty text is the value that
        // gets stored, as the closing test checks.
        QCOMPARE(field(dialog, "replace_invalid_field")->text(), QString());
        QCOMPARE(field(dialog, "replace_invalid_field")->placeholderText(), QStringLiteral("<delete>"));
        QCOMPARE(field(dialog, "decimal_digits_field")->text(), QStringLiteral("8"));
        QVERIFY(!checkbox(dialog, "extension_checkbox")->isChecked());

        auto* language = control<ost::combobox>(dialog, "language_combobox");
        QCOMPARE(language->count(), 2);
        QCOMPARE(language->itemText(0), QStringLiteral("English"));
        QCOMPARE(language->itemText(1), QStringLiteral("Deutsch"));
        // The default selection is whatever ost::current_language reports for the "lang" key, so
        // the test follows that function's fallback instead of assuming English.
        QCOMPARE(language->currentData().toString(), ost::current_language(QStringLiteral("lang")));

        auto* ok = control<ost::button_dark>(dialog, "ok_button");
        QCOMPARE(ok->text(), QStringLiteral("Ok"));
        // Being the default button, ok is the button that Enter triggers in the dialog.
        QVERIFY(ok->isDefault());

        // Nothing is written while the dialog is open.
        QVERIFY(QSettings().allKeys().isEmpty());
    }

    // Each row names a way of closing: 0 clicks ok, 1 presses Escape and 2 calls close(). All
    // three must store the same keys.
    void every_way_of_closing_writes_all_keys_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("ok button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close button") << 2;
    }

    void every_way_of_closing_writes_all_keys()
    {
        QFETCH(int, way);

        // Held by unique_ptr so the dialog can be destroyed before the store is read.
        auto dialog = std::make_unique<dialog_settings>();
        // The dialog must be shown and exposed before the synthesized mouse click and Escape key
        // can reach it.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // One change away from the defaults proves that the written values come from the controls
        // rather than from the defaults.
        checkbox(*dialog, "fstop_trailing_zeros_checkbox")->setChecked(true);
        if (way == 0)
            QTest::mouseClick(control<ost::button_dark>(*dialog, "ok_button"), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        // Escape goes through QDialog::reject, so every path must hide the dialog, and the writes
        // cannot depend on accept alone.
        QVERIFY(!dialog->isVisible());
        // Destroying the dialog before reading means the checks hold whether the keys are written
        // on close or on destruction.
        dialog.reset();

        QSettings settings;
        QStringList keys = settings.allKeys();
        // Sorting both lists makes the comparison independent of the order QSettings returns keys
        // in. Any extra or missing key still fails it.
        keys.sort();
        QStringList expected = all_keys;
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(stored("exif_focal_length_use_comma"), QStringLiteral("false"));
        QCOMPARE(stored("exif_focal_length_remove_trailing_zeros"), QStringLiteral("false"));
        QCOMPARE(stored("exif_fstop_use_comma"), QStringLiteral("false"));
        QCOMPARE(stored("exif_fstop_remove_trailing_zeros"), QStringLiteral("true"));
        QCOMPARE(stored("exif_shutter_speed_use_comma"), QStringLiteral("false"));
        QCOMPARE(stored("exif_fractional_shutter_speed"), QStringLiteral("true"));
        QCOMPARE(stored("exif_fractional_shutter_speed_char"), QStringLiteral("_"));
        QCOMPARE(stored("replace_in_file_extension"), QStringLiteral("false"));
        QCOMPARE(stored("exif_replace_invalid_with"), QString());
        QCOMPARE(stored("exif_decimal_digits"), QStringLiteral("8"));
        QCOMPARE(stored("lang"), ost::current_language(QStringLiteral("lang")));
        // stored() cannot tell an empty value from an absent key, so this checks that the key
        // really exists and holds an empty value.
        QVERIFY(settings.value(QStringLiteral("exif_replace_invalid_with")).isValid());
    }

    void stored_values_are_loaded_and_written_back()
    {
        {
            QSettings settings;
            settings.setValue("exif_focal_length_use_comma", true);
            settings.setValue("exif_focal_length_remove_trailing_zeros", true);
            settings.setValue("exif_fstop_use_comma", true);
            settings.setValue("exif_fstop_remove_trailing_zeros", false);
            settings.setValue("exif_shutter_speed_use_comma", true);
            settings.setValue("exif_fractional_shutter_speed", false);
            settings.setValue("exif_fractional_shutter_speed_char", "-");
            settings.setValue("replace_in_file_extension", true);
            settings.setValue("exif_replace_invalid_with", "~");
            settings.setValue("exif_decimal_digits", "3");
            settings.setValue("lang", "de");
        }
        dialog_settings dialog;
        QVERIFY(radio(dialog, "focal_length_comma_radio")->isChecked());
        QVERIFY(!radio(dialog, "focal_length_dot_radio")->isChecked());
        QVERIFY(checkbox(dialog, "focal_length_trailing_zeros_checkbox")->isChecked());
        QVERIFY(radio(dialog, "fstop_comma_radio")->isChecked());
        QVERIFY(!checkbox(dialog, "fstop_trailing_zeros_checkbox")->isChecked());
        // With decimal chosen, the separator radios are enabled and the fraction character field
        // is disabled, yet the field keeps the stored "-".
        QVERIFY(radio(dialog, "shutter_decimal_radio")->isChecked());
        QVERIFY(radio(dialog, "shutter_comma_radio")->isChecked());
        QVERIFY(radio(dialog, "shutter_comma_radio")->isEnabled());
        QVERIFY(!field(dialog, "fraction_char_field")->isEnabled());
        QCOMPARE(field(dialog, "fraction_char_field")->text(), QStringLiteral("-"));
        QVERIFY(checkbox(dialog, "extension_checkbox")->isChecked());
        QCOMPARE(field(dialog, "replace_invalid_field")->text(), QStringLiteral("~"));
        QCOMPARE(field(dialog, "decimal_digits_field")->text(), QStringLiteral("3"));
        QCOMPARE(control<ost::combobox>(dialog, "language_combobox")->currentText(), QStringLiteral("Deutsch"));

        // A disabled field is still written with its value.
        radio(dialog, "focal_length_dot_radio")->setChecked(true);
        control<ost::combobox>(dialog, "language_combobox")->setCurrentIndex(0);
        // accept writes at once, so the store can be read while the dialog still exists.
        dialog.accept();
        QCOMPARE(stored("exif_focal_length_use_comma"), QStringLiteral("false"));
        // The untouched shutter keys come back as they were loaded, including the character of the
        // disabled field.
        QCOMPARE(stored("exif_fractional_shutter_speed"), QStringLiteral("false"));
        QCOMPARE(stored("exif_fractional_shutter_speed_char"), QStringLiteral("-"));
        QCOMPARE(stored("exif_shutter_speed_use_comma"), QStringLiteral("true"));
        // Index 0 is English, and it is stored as its code "en", not as its display text.
        QCOMPARE(stored("lang"), QStringLiteral("en"));
    }

    // The two shutter radios are exclusive: clicking one unchecks the other. The enabled state of
    // the fields follows the choice in both directions.
    void shutter_choice_enables_its_fields()
    {
        dialog_settings dialog;
        auto* fraction_field = field(dialog, "fraction_char_field");
        auto* dot = radio(dialog, "shutter_dot_radio");
        auto* comma = radio(dialog, "shutter_comma_radio");

        radio(dialog, "shutter_decimal_radio")->click();
        QVERIFY(!radio(dialog, "shutter_fraction_radio")->isChecked());
        QVERIFY(!fraction_field->isEnabled());
        QVERIFY(dot->isEnabled() && comma->isEnabled());

        radio(dialog, "shutter_fraction_radio")->click();
        QVERIFY(fraction_field->isEnabled());
        QVERIFY(!dot->isEnabled() && !comma->isEnabled());
    }

    void fields_refuse_invalid_input()
    {
        dialog_settings dialog;
        auto* digits = field(dialog, "decimal_digits_field");
        // The digits field takes a single digit and refuses 9. Typing "10" keeps only "1", and
        // typing "x-0" keeps only "0", so letters, signs and a second digit are all dropped key by
        // key.
        type_into(digits, QStringLiteral("9"));
        QCOMPARE(digits->text(), QString());
        type_into(digits, QStringLiteral("10"));
        QCOMPARE(digits->text(), QStringLiteral("1"));
        type_into(digits, QStringLiteral("x-0"));
        QCOMPARE(digits->text(), QStringLiteral("0"));

        // Both single-character fields refuse "?" and keep only the first of two typed letters.
        for (const char* name : {"fraction_char_field", "replace_invalid_field"}) {
            auto* single = field(dialog, name);
            type_into(single, QStringLiteral("?"));
            QCOMPARE(single->text(), QString());
            type_into(single, QStringLiteral("ab"));
            QCOMPARE(single->text(), QStringLiteral("a"));
        }
    }

    // Cleared fields are not replaced by defaults on close. reject still writes, and it writes the
    // empty text.
    void emptied_decimal_places_are_stored_empty()
    {
        dialog_settings dialog;
        field(dialog, "decimal_digits_field")->clear();
        field(dialog, "fraction_char_field")->clear();
        dialog.reject();
        QCOMPARE(stored("exif_decimal_digits"), QString());
        QCOMPARE(stored("exif_fractional_shutter_speed_char"), QString());
        // contains confirms the key was written empty rather than left out.
        QVERIFY(QSettings().contains(QStringLiteral("exif_decimal_digits")));
    }

    void language_choice_data()
    {
        QTest::addColumn<QString>("stored_language");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("written");
        // A choice of -1 leaves the combobox as it was loaded. A stored code the dialog does not
        // offer, such as "fr", shows English and is overwritten with "en" on accept.
        QTest::newRow("German chosen") << QStringLiteral("en") << 1 << QStringLiteral("de");
        QTest::newRow("English kept") << QStringLiteral("en") << -1 << QStringLiteral("en");
        QTest::newRow("German kept") << QStringLiteral("de") << -1 << QStringLiteral("de");
        QTest::newRow("unsupported language shows English") << QStringLiteral("fr") << -1 << QStringLiteral("en");
    }

    void language_choice()
    {
        QFETCH(QString, stored_language);
        QFETCH(int, choice);
        QFETCH(QString, written);

        // Written before the dialog is built, because the dialog loads the store when it is
        // constructed.
        QSettings().setValue(QStringLiteral("lang"), stored_language);
        dialog_settings dialog;
        if (choice >= 0)
            control<ost::combobox>(dialog, "language_combobox")->setCurrentIndex(choice);
        dialog.accept();
        QCOMPARE(stored("lang"), written);
    }
};

QTEST_MAIN(tst_dialog_settings)
#include "tst_dialog_settings.moc"
