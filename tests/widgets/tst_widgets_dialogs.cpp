// Message boxes, input dialogs, the progress dialog, the about dialog and the
// library list, answered from a timer through QApplication::activeModalWidget().

// Local
#include "process_movement.h"
#include "ost/core/build_revision.h"
#include "ost/widgets/clickable_label.h"
#include "ost/widgets/dialog_3rd_part_lib_info.h"
#include "ost/widgets/dialog_about.h"
#include "ost/widgets/input_dialog.h"
#include "ost/widgets/label.h"
#include "ost/widgets/main_window.h"
#include "ost/widgets/message_box.h"
#include "ost/widgets/progress_dialog.h"
#include "tst_widgets_helpers.h"

// Qt
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <QWindow>

// Registering both enum types lets the data-driven tests below use them as QTest columns and read
// them back with QFETCH.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

namespace
{
// Returns the first descendant button whose text matches exactly, so standard buttons must be
// looked up with their mnemonic, as in "&Yes". It returns nullptr when nothing matches, which the
// caller's QVERIFY2 reports together with the text it searched for.
QAbstractButton* button_with_text(QWidget* dialog, const QString& text)
{
    for (auto* button : dialog->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// The dark input-dialog sheet, rule by rule.
const char* const expected_input_dialog_sheet =
    "* {background: none;background-color: rgb(47,47,47);border-image: none;color: rgb(198,213,210); }"
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; "
    "border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
    "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
    "QAbstractButton::hover{color:#f0f0f0;}"
    "QAbstractButton::disabled{color:rgba(129,136,133,50%);}"
    "QLineEdit { border: 1px solid rgb(99,99,99); background-color: rgb(38,38,38); }"
    "QComboBox{padding-left:0.2em;margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);"
    "font-size:12px;background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
    "QComboBox QAbstractItemView{margin-top:0px;margin-bottom:0px;outline:0px;selection-background-color:rgb(200,210,200);"
    "background-color:rgb(36,36,36);border: 1px solid rgb(99,99,99);selection-color:#000;}"
    "QComboBox QAbstractItemView::item{padding-left:0.5em;}"
    "QComboBox::drop-down{outline:0px;selection-background-color:rgb(200,210,200);border-width:0px;border-left:1px solid rgb(99,99,99);}"
    "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}"
    "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"
    "QScrollBar:vertical{border: none; background-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }"
    "QScrollBar::handle:vertical{border: 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}"
    "QScrollBar::add-line:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-origin: margin;}";

// Only nested layouts of the main layout count as entries. Their name is the QLabel at index 0. A
// widget placed directly in the main layout, such as the list's header label, has no layout() and
// is skipped. If the dialog's layout is not a QVBoxLayout, the result is an empty list.
QStringList entry_names(QWidget* dialog)
{
    QStringList names;
    // Entries in layout order: walk the main layout.
    auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout());
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QLayout* entry = layout->itemAt(i)->layout())
            if (auto* name = qobject_cast<QLabel*>(entry->itemAt(0)->widget()))
                names << name->text();
    return names;
}
}

// The temporary folder lives for the whole test object. It holds the logo image, its .qrc and
// compiled .rcc, and the licence file written in library_entry_layouts.
class tst_widgets_dialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        // The about dialog is later expected to show "2.1.3 - 64 Bit", built from this version.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.3"));
        // The library list's header is expected to start with this display name.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvane"));

        // The application's logo, 300 x 150, as a registered resource ":/images/logo.png".
        QImage logo(300, 150, QImage::Format_ARGB32);
        // A 300 x 150 image gives the 2:1 width-to-height ratio that about_dialog_layout checks
        // against the logo label's size.
        logo.fill(QColor(200, 30, 30));
        // The image is saved to disk first because rcc compiles files, not in-memory images.
        QVERIFY(logo.save(folder.filePath("logo.png")));
        QFile qrc(folder.filePath("logo.qrc"));
        QVERIFY(qrc.open(QIODevice::WriteOnly));
        // The prefix "/images" plus the file name yields the resource path ":/images/logo.png".
        qrc.write("<RCC><qresource prefix=\"/images\"><file>logo.png</file></qresource></RCC>");
        qrc.close();
        QProcess rcc;
        rcc.setWorkingDirectory(folder.path());
        // "-binary" makes rcc write a standalone resource file, which can be registered at run
        // time instead of being linked in.
        rcc.start(QStringLiteral(OST_RCC), {"-binary", "logo.qrc", "-o", "logo.rcc"});
        // The exit code is only read after the helper reports that the process finished.
        QVERIFY(finish_unless_stuck(rcc));
        QCOMPARE(rcc.exitCode(), 0);
        // Registration makes the logo visible process-wide under ":/" for every dialog built later
        // in this run.
        QVERIFY(QResource::registerResource(folder.filePath("logo.rcc")));
        // Reading the image back confirms that the registered path resolves before any test
        // depends on it.
        QVERIFY(!QImage(QStringLiteral(":/images/logo.png")).isNull());
    }

    // ------------------------------------------------------------ message box

    void message_box_sheet_and_flags()
    {
        ost::message_box box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"));
        // The whole sheet is compared as one string, so any change of spacing or rule order in
        // message_box breaks this check.
        QCOMPARE(
            box.styleSheet(),
            QStringLiteral(
                "* {background-color: rgb(47,47,47);color: rgb(198,213,210); }"
                "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}"
                "QAbstractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.png) 3 stretch;}"
                "QAbstractButton::hover{color:#f0f0f0;}"
                "QAbstractButton::disabled{color:rgba(129,136,133,50%);}"));
        QVERIFY(box.windowFlags() & Qt::Dialog);
        QVERIFY(box.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        // The icon label is looked up by Qt's internal object name only after add_standard_buttons
        // has run, and its own sheet is expected to be set by then.
        box.add_standard_buttons(QMessageBox::Ok, QMessageBox::NoButton);
        auto* icon_label = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        QVERIFY(icon_label);
        QCOMPARE(icon_label->styleSheet(),
                 QStringLiteral("background: none; background-color: rgb(47,47,47); color: rgb(184,196,191);"));
    }

    // Rows: Yes/No with nothing requested gets no default. Ok/Cancel picks Ok. An explicit request
    // wins if that button is present; requesting No when only Ok exists leaves no default. For
    // Abort/Retry/Ignore, Retry is chosen as the first button in Qt's accept role.
    void message_box_default_button_data()
    {
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("requested");
        QTest::addColumn<QMessageBox::StandardButton>("expected");
        QTest::newRow("yes no: none") << QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No)
                                      << QMessageBox::NoButton << QMessageBox::NoButton;
        QTest::newRow("ok cancel: ok") << QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel)
                                       << QMessageBox::NoButton << QMessageBox::Ok;
        QTest::newRow("requested cancel")
            << QMessageBox::StandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
            << QMessageBox::Cancel << QMessageBox::Cancel;
        QTest::newRow("requested absent")
            << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::No << QMessageBox::NoButton;
        QTest::newRow("first accept role")
            << QMessageBox::StandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
            << QMessageBox::NoButton << QMessageBox::Retry;
    }

    void message_box_default_button()
    {
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, requested);
        QFETCH(QMessageBox::StandardButton, expected);
        ost::message_box box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"));
        box.add_standard_buttons(buttons, requested);
        QCOMPARE(box.standardButtons(), buttons);
        // box.button(NoButton) is not used for the "no default" rows; nullptr is compared directly
        // instead.
        QCOMPARE(box.defaultButton(), expected == QMessageBox::NoButton ? nullptr : box.button(expected));
    }

    // The helper column selects a case of the switch in message_box_helpers_answer. The click
    // column is the visible button text. Custom texts map back to standard results, e.g. the
    // second custom button of question_two_buttons returns No.
    void message_box_helpers_answer_data()
    {
        QTest::addColumn<int>("helper");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QMessageBox::StandardButton>("expected");
        QTest::newRow("question yes") << 0 << "&Yes" << QMessageBox::Yes;
        QTest::newRow("question no") << 0 << "&No" << QMessageBox::No;
        QTest::newRow("information ok") << 1 << "OK" << QMessageBox::Ok;
        QTest::newRow("two buttons first") << 2 << "Continue working" << QMessageBox::Yes;
        QTest::newRow("two buttons second") << 2 << "Quit now" << QMessageBox::No;
        QTest::newRow("critical two buttons") << 3 << "Retry it" << QMessageBox::Yes;
        QTest::newRow("three buttons cancel") << 4 << "Forget it" << QMessageBox::Cancel;
        QTest::newRow("four buttons yes to all") << 5 << "All" << QMessageBox::YesToAll;
        QTest::newRow("four buttons no to all") << 5 << "None" << QMessageBox::NoToAll;
    }

    void message_box_helpers_answer()
    {
        QFETCH(int, helper);
        QFETCH(QString, click);
        QFETCH(QMessageBox::StandardButton, expected);
        QString icon_name;
        // The callback runs while the static helper's modal loop is active. A failing QVERIFY
        // inside it returns only from the lambda, but the failure is still recorded for the test.
        modal_answerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            icon_name = QString::number(int(box->icon()));
            QAbstractButton* button = button_with_text(box, click);
            QVERIFY2(button, qPrintable(click));
            button->click();
        });
        // Starting at NoButton means a helper index with no case would fail the final comparison
        // rather than pass by chance.
        QMessageBox::StandardButton result = QMessageBox::NoButton;
        const QString title = QStringLiteral("Title");
        const QString text = QStringLiteral("Text");
        switch (helper) {
        case 0:
            result = ost::message_box::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No);
            break;
        case 1:
            result = ost::message_box::information(nullptr, title, text, QMessageBox::Ok);
            break;
        case 2:
            result = ost::message_box::question_two_buttons(nullptr, title, text, QStringLiteral("Continue working"),
                                                            QStringLiteral("Quit now"), QMessageBox::Yes);
            break;
        case 3:
            result = ost::message_box::critical_two_buttons(nullptr, title, text, QStringLiteral("Retry it"),
                                                            QStringLiteral("Give up"));
            break;
        case 4:
            result = ost::message_box::question_three_buttons(nullptr, title, text, QStringLiteral("Y"),
                                                              QStringLiteral("N"), QStringLiteral("Forget it"));
            break;
        case 5:
            result =
                ost::message_box::question_four_buttons(nullptr, title, text, QStringLiteral("Y"), QStringLiteral("N"),
                                                        QStringLiteral("All"), QStringLiteral("None"));
            break;
        }
        // Exactly one call proves the helper opened a single modal dialog and did not return
        // before being answered.
        QCOMPARE(answerer.answered, 1);
        QCOMPARE(result, expected);
    }

    // how: 0 sends a window-system close, 1 ends exec with -1, 2 rejects through QDialog and
    // bypasses the message box's own done. Both 1 and 2 are expected to yield Cancel even though
    // no Cancel button exists.
    void message_box_ended_without_a_button_data()
    {
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<int>("how");
        QTest::addColumn<QMessageBox::StandardButton>("expected");
        // Closing through the title bar follows Qt's escape-button rule.
        QTest::newRow("closed yes no") << QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No) << 0
                                       << QMessageBox::No;
        QTest::newRow("closed ok") << QMessageBox::StandardButtons(QMessageBox::Ok) << 0 << QMessageBox::Ok;
        QTest::newRow("exec -1") << QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No) << 1
                                 << QMessageBox::Cancel;
        QTest::newRow("rejected without button")
            << QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No) << 2 << QMessageBox::Cancel;
    }

    void message_box_ended_without_a_button()
    {
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(int, how);
        QFETCH(QMessageBox::StandardButton, expected);
        modal_answerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // The close event goes to the QWindow so it takes the same path as a title-bar close.
            if (how == 0) {
                QCloseEvent close; // as from the title bar
                QApplication::sendEvent(box->windowHandle(), &close);
            } else if (how == 1)
                box->done(-1);
            else
                box->QDialog::done(QDialog::Rejected);
        });
        QCOMPARE(ost::message_box::warning(nullptr, QStringLiteral("t"), QStringLiteral("x"), buttons), expected);
    }

    // With NoButton, Qt's QMessageBox adds a single OK button itself. The test expects that button
    // to be the only one and its result to come back as Ok.
    void message_box_without_buttons_gets_qt_ok()
    {
        QStringList texts;
        modal_answerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            for (auto* button : box->buttons())
                texts << button->text();
            box->buttons().first()->click();
        });
        QCOMPARE(ost::message_box::critical(nullptr, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::NoButton),
                 QMessageBox::Ok);
        QCOMPARE(texts, QStringList{QStringLiteral("OK")});
    }

    // ------------------------------------------------------------ input dialogs

    void get_text_results_data()
    {
        QTest::addColumn<int>("answer"); // 0 cancel, 1 accept as is, 2 type then accept
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("null");
        QTest::addColumn<QString>("result");
        // Cancelling gives a null string even when an initial text was supplied.
        QTest::newRow("cancelled") << 0 << "abc" << false << true << "";
        // Accepting with a null initial text gives an empty but non-null string, so callers can
        // tell accept from cancel by isNull().
        QTest::newRow("accepted empty") << 1 << QString() << true << false << "";
        QTest::newRow("accepted initial") << 1 << "abc" << true << false << "abc";
        QTest::newRow("accepted typed") << 2 << "" << true << false << "typed";
    }

    void get_text_results()
    {
        QFETCH(int, answer);
        QFETCH(QString, initial);
        QFETCH(bool, ok);
        QFETCH(bool, null);
        QFETCH(QString, result);
        modal_answerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
            QCOMPARE(dialog->styleSheet(), QString::fromLatin1(expected_input_dialog_sheet));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
            QCOMPARE(dialog->labelText(), QStringLiteral("Label"));
            if (answer == 0)
                dialog->reject();
            else {
                if (answer == 2)
                    dialog->setTextValue(QStringLiteral("typed"));
                dialog->accept();
            }
        });
        // The flag starts as the opposite of the expected result, so the test passes only if
        // get_text writes through the pointer.
        bool accepted = !ok;
        const QString text =
            ost::input_dialog::get_text(nullptr, QStringLiteral("Title"), QStringLiteral("Label"), QLineEdit::Normal,
                                        initial, &accepted, Qt::Window, Qt::ImhNone, QString(), QString());
        QCOMPARE(answerer.answered, 1);
        QCOMPARE(accepted, ok);
        QCOMPARE(text.isNull(), null);
        QCOMPARE(text, result);
    }

    void get_text_button_texts()
    {
        QStringList texts;
        modal_answerer answerer([&](QWidget* modal) {
            auto* box = modal->findChild<QDialogButtonBox*>();
            for (auto* button : box->buttons())
                texts << button->text();
            qobject_cast<QDialog*>(modal)->reject();
        });
        // A null ok pointer must be accepted. "Rename" replaces OK, while Cancel keeps its default
        // text.
        ost::input_dialog::get_text(nullptr, QStringLiteral("t"), QStringLiteral("l"), QLineEdit::Normal, QString(),
                                    nullptr, Qt::Window, Qt::ImhNone, QStringLiteral("Rename"), QString());
        QVERIFY(texts.contains(QStringLiteral("Rename")));
        QVERIFY(texts.contains(QStringLiteral("Cancel")));

        texts.clear();
        modal_answerer second([&](QWidget* modal) {
            for (auto* button : modal->findChild<QDialogButtonBox*>()->buttons())
                texts << button->text();
            qobject_cast<QDialog*>(modal)->reject();
        });
        // The short overload relies on default arguments and is expected to show the standard OK
        // and Cancel texts.
        ost::input_dialog::get_text(nullptr, QStringLiteral("t"), QStringLiteral("l"));
        QVERIFY(texts.contains(QStringLiteral("OK")));
        QVERIFY(texts.contains(QStringLiteral("Cancel")));
    }

    // Current index 5 is outside the three items. The editable dialog then starts with empty text,
    // and cancelling returns a null string with ok false.
    void get_item_results()
    {
        const QStringList items{"one", "two", "three"};
        QString start_text = QStringLiteral("unset");
        modal_answerer answerer([&](QWidget* modal) {
            start_text = qobject_cast<QInputDialog*>(modal)->textValue();
            qobject_cast<QDialog*>(modal)->reject();
        });
        bool ok = true;
        const QString cancelled = ost::input_dialog::get_item(nullptr, "t", "l", items, 5, true, &ok);
        QVERIFY(start_text.isEmpty());
        QVERIFY(cancelled.isNull());
        QVERIFY(!ok);

        modal_answerer second([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // Here a cancel with current index 1 returns the item "two" rather than a null string,
        // unlike the editable out-of-range case above.
        QCOMPARE(ost::input_dialog::get_item(nullptr, "t", "l", items, 1, false, &ok), QStringLiteral("two"));

        modal_answerer third([](QWidget* modal) {
            qobject_cast<QInputDialog*>(modal)->setTextValue(QStringLiteral("three"));
            qobject_cast<QDialog*>(modal)->accept();
        });
        // An accepted dialog returns the text set in the dialog, not the item at the start index.
        QCOMPARE(ost::input_dialog::get_item(nullptr, "t", "l", items, 0, false, &ok), QStringLiteral("three"));
        QVERIFY(ok);
    }

    void get_number_results()
    {
        bool ok = true;
        modal_answerer cancel_int([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // Cancelling returns the initial value 7 and sets ok to false.
        QCOMPARE(ost::input_dialog::get_int(nullptr, "t", "l", 7, 0, 10, 1, &ok), 7);
        QVERIFY(!ok);

        modal_answerer accept_int([](QWidget* modal) {
            qobject_cast<QInputDialog*>(modal)->setIntValue(9);
            qobject_cast<QDialog*>(modal)->accept();
        });
        QCOMPARE(ost::input_dialog::get_int(nullptr, "t", "l", 7, 0, 10, 1, &ok), 9);
        QVERIFY(ok);

        modal_answerer cancel_double([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        // With 2 decimals, 2.5 and 3.25 are both exactly representable, so plain equality is used.
        QCOMPARE(ost::input_dialog::get_double(nullptr, "t", "l", 2.5, 0, 10, 2, &ok), 2.5);
        QVERIFY(!ok);

        modal_answerer accept_double([](QWidget* modal) {
            qobject_cast<QInputDialog*>(modal)->setDoubleValue(3.25);
            qobject_cast<QDialog*>(modal)->accept();
        });
        QCOMPARE(ost::input_dialog::get_double(nullptr, "t", "l", 2.5, 0, 10, 2, &ok), 3.25);
        QVERIFY(ok);
    }

    // The multiline variant is recognised by Qt's UsePlainTextEditForTextInput option, and the
    // embedded newline must survive the round trip.
    void get_multiline_text_uses_a_plain_text_edit()
    {
        bool plain = false;
        modal_answerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            plain = dialog->testOption(QInputDialog::UsePlainTextEditForTextInput);
            dialog->setTextValue(QStringLiteral("two\nlines"));
            dialog->accept();
        });
        bool ok = false;
        QCOMPARE(ost::input_dialog::get_multiline_text(nullptr, "t", "l", QString(), &ok),
                 QStringLiteral("two\nlines"));
        QVERIFY(plain);
        QVERIFY(ok);
    }

    // ------------------------------------------------------------ progress dialog

    void progress_dialog_ends_only_from_code()
    {
        ost::main_window window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The exact class name is compared, so the window must be ost::main_window itself and
        // carry its own meta-object.
        QCOMPARE(QString(window.metaObject()->className()), QStringLiteral("ost::main_window"));

        // QPointer turns null once deleteLater has run, which the final QTRY_VERIFY waits for. The
        // parent makes the window-modal open() below meaningful.
        QPointer<ost::progress_dialog> dialog = new ost::progress_dialog(&window);
        QCOMPARE(
            dialog->styleSheet(),
            QStringLiteral("*{color: rgb(198,213,210);  background-color: rgb(47,47,47);}"
                           "QProgressBar {border: 2px solid rgb(55,63,61); border-radius: 4px; text-align: center;}"
                           "QProgressBar::chunk {background-color: rgb(91,91,91); width: 5px;}"));
        // The close and help hints are removed before open() so the title bar offers no way to end
        // the dialog.
        dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
        dialog->setValue(0);
        dialog->setMaximum(3);
        dialog->setLabelText(QStringLiteral("Renaming files"));
        dialog->setCancelButton(nullptr);
        // QDialog::open shows the dialog window-modal, checked just below.
        dialog->open();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));

        // QProgressDialog's default auto-close would hide the dialog at its maximum; here the
        // dialog is expected to stay visible at 3 of 3.
        dialog->setValue(3);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->value(), 3);

        // Escape must neither hide the dialog nor mark it cancelled.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->wasCanceled());

        QCloseEvent close;
        // Sent to the window, it reaches the dialog as the window system's close.
        QApplication::sendEvent(dialog->windowHandle(), &close);
        QVERIFY(dialog->isVisible());
        // An unaccepted event means closeEvent ignored the window-system close.
        QVERIFY(!close.isAccepted());

        // Both calls are queued, so close runs before deleteLater. QTRY_VERIFY spins the event
        // loop until the pointer clears.
        QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
        QMetaObject::invokeMethod(dialog, "deleteLater", Qt::QueuedConnection);
        QTRY_VERIFY(dialog.isNull());
    }

    void progress_dialog_busy_indicator()
    {
        ost::progress_dialog dialog;
        dialog.setValue(0);
        // A range of 0 to 0 puts QProgressBar into its busy-indicator mode, confirmed by the bar's
        // maximum of 0.
        dialog.setRange(0, 0);
        dialog.setCancelButton(nullptr);
        dialog.open();
        QVERIFY(dialog.isVisible());
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!dialog.wasCanceled());
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    // ------------------------------------------------------------ about dialog

    void about_dialog_layout()
    {
        // The third argument becomes the logo strip's style sheet and 97 its height, both checked
        // below.
        ost::dialog_about about(nullptr, true, QStringLiteral("#logobg{ background-image:url(:/images/Head.png);}"), 97,
                                10);
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.objectName(), QStringLiteral("dialog_about"));
        QVERIFY(!(about.windowFlags() &
                  (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        // Equal minimum and maximum sizes make the dialog non-resizable.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QCOMPARE(about.font().family(), QStringLiteral("FreeSans"));
        // The font the labels really get, not the font asked for.
        for (QLabel* label : about.findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("Version:") || label->text() == QLatin1String("Webseite:") ||
                dynamic_cast<ost::label*>(label))
                continue;
            QVERIFY2(label->fontInfo().family() == QLatin1String("FreeSans"),
                     qPrintable(label->text() + QLatin1Char(' ') + label->fontInfo().family()));
            QCOMPARE(label->fontInfo().pointSize(), 9);
        }

        auto* strip = about.findChild<QWidget*>(QStringLiteral("logobg"));
        QVERIFY(strip);
        QCOMPARE(strip->height(), 97);
        QCOMPARE(strip->styleSheet(), QStringLiteral("#logobg{ background-image:url(:/images/Head.png);}"));

        ost::label* logo = nullptr;
        // If several ost::label children exist under the strip, the last one found is checked.
        for (QLabel* label : strip->findChildren<QLabel*>())
            if (auto* found = dynamic_cast<ost::label*>(label))
                logo = found;
        QVERIFY(logo);
        // 87 high, r = 300 / 150 = 2.
        QCOMPARE(logo->size(), QSize(174, 87));
        // The minimum size equals the size, so the layout cannot shrink the logo below 174 x 87.
        QCOMPARE(logo->minimumSize(), QSize(174, 87));

        QStringList texts;
        QLabel* version_caption = nullptr;
        for (QLabel* label : about.findChildren<QLabel*>()) {
            texts << label->text();
            if (label->text() == QStringLiteral("Version:"))
                version_caption = label;
        }
        QVERIFY(texts.contains(QStringLiteral("2.1.3 - 64 Bit")));
        QVERIFY(texts.contains(QStringLiteral("Webseite:")));
        QVERIFY(version_caption);
        QCOMPARE(version_caption->font().family(), QStringLiteral("FreeSans"));
        QCOMPARE(version_caption->font().weight(), int(QFont::Bold));
        QCOMPARE(version_caption->font().pointSize(), 11);

        auto* maker = about.findChild<QLabel*>(QStringLiteral("maker_line"));
        QVERIFY(maker);
        // The end year is the current UTC year, computed at run time so the expectation follows
        // the clock.
        const QString years = QStringLiteral("2013-%1").arg(QDateTime::currentDateTimeUtc().date().year());
        QVERIFY2(maker->text().contains(years), qPrintable(maker->text()));
        QVERIFY(maker->text().contains(QStringLiteral("Ostrova")));
        // The line must end with the build revision in parentheses, with nothing after it.
        QVERIFY(maker->text().endsWith(QStringLiteral(" (%1)").arg(QString::fromStdString(ost::build_revision()))));
    }

    // The library line has a default show_3rdparty_libs that does nothing when clicked. Once a
    // function is assigned, a mouse press alone is expected to call it with the about dialog as
    // parent.
    void about_library_line_calls_the_function()
    {
        ost::dialog_about about(nullptr, true, QString(), 97, 10);
        auto* line = about.findChild<ost::clickable_label*>();
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Click here for 3rd party library information"));
        emit line->clicked(); // empty function: nothing happens

        QWidget* called_with = nullptr;
        about.show_3rdparty_libs = [&](QWidget* parent) { called_with = parent; };
        QTest::mousePress(line, Qt::LeftButton);
        QCOMPARE(called_with, &about);
    }

    // The Qt entry always comes first and carries the compile-time version. With freeimage set,
    // "FreeImage" and "Little CMS" follow "Exiftool".
    void default_library_lists_data()
    {
        QTest::addColumn<bool>("exiftool");
        QTest::addColumn<bool>("freeimage");
        QTest::addColumn<QStringList>("names");
        const QString qt = QStringLiteral("Qt " QT_VERSION_STR);
        QTest::newRow("none") << false << false << QStringList{qt};
        QTest::newRow("all") << true << true << QStringList{qt, "Exiftool", "FreeImage", "Little CMS"};
        QTest::newRow("exiftool") << true << false << QStringList{qt, "Exiftool"};
    }

    void default_library_lists()
    {
        QFETCH(bool, exiftool);
        QFETCH(bool, freeimage);
        QFETCH(QStringList, names);
        ost::dialog_about about(nullptr, true, QString(), 97, 10);
        // default_3rdparty_libs installs the function that show_3rdparty_libs calls below, which
        // opens the list modally.
        about.default_3rdparty_libs(exiftool, freeimage);
        QStringList seen;
        QString header;
        bool fixed = false;
        modal_answerer answerer([&](QWidget* modal) {
            QVERIFY(qobject_cast<ost::dialog_3rd_part_lib_info*>(modal));
            seen = entry_names(modal);
            // The header is the widget at index 0 of the main layout, which is why entry_names
            // does not count it.
            header = qobject_cast<QLabel*>(modal->layout()->itemAt(0)->widget())->text();
            // A fixed size is taken to mean equal minimum and maximum sizes and a size matching
            // sizeHint.
            fixed = modal->minimumSize() == modal->maximumSize() && modal->size() == modal->sizeHint();
            qobject_cast<QDialog*>(modal)->reject();
        });
        about.show_3rdparty_libs(&about);
        QCOMPARE(seen, names);
        QCOMPARE(header, QStringLiteral("Talvane uses the following open source and/or 3rd party libraries:"));
        QVERIFY(fixed);
        // The list stays a child of the about dialog.
        QCOMPARE(about.findChildren<ost::dialog_3rd_part_lib_info*>().size(), 1);
    }

    void library_entry_layouts()
    {
        // The licence is a plain file path rather than a resource, to show that lib_info opens
        // either kind.
        QFile licence(folder.filePath("licence.txt"));
        QVERIFY(licence.open(QIODevice::WriteOnly));
        licence.write("line one\nline two\n");
        licence.close();

        ost::dialog_3rd_part_lib_info dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About 3rd party libraries"));
        QCOMPARE(dialog.styleSheet(),
                 QStringLiteral("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}"));
        // main_layout is public, and the test adds entries to it directly.
        QCOMPARE(dialog.main_layout->contentsMargins(), QMargins(20, 10, 20, 10));

        // With an empty licence path, the entry is only two labels: name at 14px bold, description
        // at 12px.
        const ost::dialog_3rd_part_lib_info::lib_info plain{"Plain", "no licence", QString()};
        QVBoxLayout* layout = plain.create_layout();
        QCOMPARE(layout->count(), 2);
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(0)->widget())->styleSheet(),
                 QStringLiteral("font-size:14px; font-weight:bold;"));
        QCOMPARE(qobject_cast<QLabel*>(layout->itemAt(1)->widget())->styleSheet(), QStringLiteral("font-size:12px;"));
        dialog.main_layout->addLayout(layout);

        // An unreadable path still adds a read-only text edit, which shows an error message naming
        // the path.
        const ost::dialog_3rd_part_lib_info::lib_info missing{"Missing", "x", ":/missing/licence.txt"};
        layout = missing.create_layout();
        QCOMPARE(layout->count(), 3);
        auto* missing_text = qobject_cast<QTextEdit*>(layout->itemAt(2)->widget());
        QVERIFY(missing_text && missing_text->isReadOnly());
        QCOMPARE(missing_text->toPlainText(),
                 QStringLiteral("Could not open license text resource at :/missing/licence.txt"));
        dialog.main_layout->addLayout(layout);

        const ost::dialog_3rd_part_lib_info::lib_info present{"Present", "x", folder.filePath("licence.txt")};
        // add_lib adds the entry itself, unlike the two layouts appended by hand above.
        dialog.add_lib(present);
        const auto texts = dialog.findChildren<QTextEdit*>();
        // Only the entries with a licence path contribute a text edit, so "Plain" adds none.
        QCOMPARE(texts.size(), 2);
        QStringList contents;
        for (auto* text : texts)
            contents << text->toPlainText();
        QVERIFY(contents.contains(QStringLiteral("line one\nline two\n")));
        // The Qt entry already exists on construction and stays first, followed by the entries in
        // the order they were added.
        QCOMPARE(entry_names(&dialog), (QStringList{"Qt " QT_VERSION_STR, "Plain", "Missing", "Present"}));
    }

    // A reference on screen moves the dialog to its centre. A reference far off screen leaves Qt's
    // own placement.
    void exec_centered_data()
    {
        QTest::addColumn<QRect>("reference");
        QTest::addColumn<bool>("moved");
        QTest::newRow("on screen") << QRect(100, 100, 500, 400) << true;
        QTest::newRow("partly off screen") << QRect(-3000, -3000, 400, 300) << false;
    }

    void exec_centered()
    {
        QFETCH(QRect, reference);
        QFETCH(bool, moved);
        QWidget reference_widget;
        reference_widget.setGeometry(reference);
        ost::dialog_about about(nullptr, true, QString(), 97, 10);
        // The geometry before exec_centered is the basis for the expected centred position.
        const QRect before = about.geometry();
        QRect during;
        Qt::WindowModality modality = Qt::NonModal;
        modal_answerer answerer([&](QWidget* modal) {
            during = modal->geometry();
            modality = modal->windowModality();
            qobject_cast<QDialog*>(modal)->reject();
        });
        about.exec_centered(&reference_widget);
        // exec_centered runs the dialog application-modal regardless of the reference widget.
        QCOMPARE(modality, Qt::ApplicationModal);
        if (moved) {
            // The centre uses inclusive right and bottom. For (100,100,500,400): right 599, bottom
            // 499, centre (349,299). The top-left is then offset by (width-1)/2 and (height-1)/2
            // in integer division.
            const QPoint centre((reference.left() + reference.right()) / 2, (reference.top() + reference.bottom()) / 2);
            QCOMPARE(during.topLeft(),
                     QPoint(centre.x() - (before.right() - before.left()) / 2,
                            centre.y() - (before.bottom() - before.top()) / 2));
        } else {
            // Left where Qt placed it: not at the centre of the reference,
            // and not resized.
            const QPoint centre((reference.left() + reference.right()) / 2, (reference.top() + reference.bottom()) / 2);
            QVERIFY(during.topLeft() !=
                    QPoint(centre.x() - (before.right() - before.left()) / 2,
                           centre.y() - (before.bottom() - before.top()) / 2));
            // Off-screen placement must still overlap the primary screen and keep the dialog's
            // size.
            QVERIFY(QGuiApplication::primaryScreen()->geometry().intersects(during));
            QCOMPARE(during.size(), before.size());
        }
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end for Q_OBJECT
// to link.
QTEST_MAIN(tst_widgets_dialogs)
#include "tst_widgets_dialogs.moc"
