/*
 * Builds a modal dialog that lists third-party libraries. The constructor lays down a vertical
 * layout with a heading and the Qt entry. add_lib appends one sub-layout per lib_info, built by
 * create_layout. exec then freezes the dialog at its size hint and runs it, so entries added after
 * exec would not enlarge the fixed size.
 */
#include "ost/widgets/dialog_3rd_part_lib_info.h"

// Qt
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

ost::dialog_3rd_part_lib_info::dialog_3rd_part_lib_info(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About 3rd party libraries"));
    setStyleSheet(QStringLiteral("QDialog{background-color:rgb(47,47,47); color:rgb(198,213,210);}"));

    main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(20, 10, 20, 10);
    main_layout->setSpacing(10);

    auto* header = new QLabel(tr("%1 uses the following open source and/or 3rd party libraries:")
                                  .arg(QGuiApplication::applicationDisplayName()),
                              this);
    header->setStyleSheet(QStringLiteral("font-size:16px;"));
    main_layout->addWidget(header);

    add_lib({QStringLiteral("Qt ") + QStringLiteral(QT_VERSION_STR),
             tr("This software dynamically links to Qt which is licensed under the LGPL license.\n"
                "The source code of the Qt SDK can be found at https://download.qt.io/archive/qt/."),
             QString()});
}

ost::dialog_3rd_part_lib_info::~dialog_3rd_part_lib_info() = default;

void ost::dialog_3rd_part_lib_info::add_lib(const lib_info& info)
{
    // Stretch 0: every entry keeps its natural height, in the order added.
    main_layout->addLayout(info.create_layout(), 0);
}

int ost::dialog_3rd_part_lib_info::exec()
{
    // Fixed here rather than in the constructor, so that entries added after construction count
    // toward the size.
    setFixedSize(sizeHint());
    return QDialog::exec();
}

QVBoxLayout* ost::dialog_3rd_part_lib_info::lib_info::create_layout() const
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    auto* name_label = new QLabel(name);
    name_label->setStyleSheet(QStringLiteral("font-size:14px; font-weight:bold;"));
    layout->addWidget(name_label);

    auto* text_label = new QLabel(text);
    text_label->setStyleSheet(QStringLiteral("font-size:12px;"));
    layout->addWidget(text_label);

    if (!license_resource.isEmpty()) {
        QString license_text;
        QFile file(license_resource);
        // A null read gives an empty text. fromUtf8 on constData reads up to the first zero byte,
        // so text after such a byte is dropped.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            license_text = bytes.isNull() ? QString() : QString::fromUtf8(bytes.constData());
            file.close();
        } else
            license_text = QCoreApplication::translate("ost::dialog_3rd_part_lib_info",
                                                       "Could not open license text resource at ") +
                license_resource;

        // Plain text: a licence is not HTML, and read as HTML its lines would run together.
        auto* license_edit = new QTextEdit;
        license_edit->setPlainText(license_text);
        license_edit->setReadOnly(true);
        layout->addWidget(license_edit);
    }
    return layout;
}
