#include "ost/widgets/dialog_about.h"

// Local
#include "ost/core/build_revision.h"
#include "ost/widgets/clickable_label.h"
#include "ost/widgets/dialog_3rd_part_lib_info.h"
#include "ost/widgets/label.h"

// Qt
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace
{
// Loaded on the first call and then shared by the size calculation and every repaint; a missing
// resource gives a null image.
const QImage& logo_image()
{
    static const QImage logo(QStringLiteral(":/images/logo.png"));
    return logo;
}

// H pixels high and as wide as the aspect ratio asks, capped at 999999 wide.
// An empty logo has no aspect ratio: it gets width 0.
QSize logo_size(const QImage& logo, int logo_area_height, int logo_margin)
{
    // h is the height left for the logo. Example: area 100, margin 20, a 400x200 logo gives h 80,
    // r 2, size 160x80.
    const int h = logo_area_height - logo_margin;
    if (logo.isNull() || h <= 0)
        return QSize(0, qMax(h, 0));
    const double r = double(logo.width()) / double(logo.height());
    // Comparing r with 999999/h tests the cap before anything is multiplied; the capped branch
    // keeps the ratio by shrinking the height instead.
    if (r > 999999.0 / h)
        return QSize(999999, int(999999.0 / r));
    return QSize(int(r * h), h);
}
}

ost::dialog_about::dialog_about(QWidget* parent, bool, const QString& logo_area_style, int logo_area_height,
                                int logo_margin)
    : QDialog(parent)
{
    const QFont text_font(QStringLiteral("FreeSans"), 9);
    // FreeSansBold.ttf registers as family "FreeSans" with bold weight.
    const QFont caption_font(QStringLiteral("FreeSans"), 11, QFont::Bold);
    // Window flags first: setting them recreates the window, and a font set
    // before that under a "*{}" sheet never reaches the children.
    setWindowFlags(windowFlags() &
                   ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    setFont(text_font);

    setObjectName(QStringLiteral("dialog_about"));
    // The object-name selector keeps the background colour on the dialog itself, while the * rule
    // gives every child the light text colour.
    setStyleSheet(QStringLiteral("#dialog_about{ background-color:rgb(47,47,47); }*{ color:rgb(198,213,210); }"));
    setWindowTitle(tr("About"));

    main_layout = new QVBoxLayout;
    main_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(main_layout);

    auto* logo_area = new QWidget(this);
    logo_area->setFixedHeight(logo_area_height);
    logo_area->setObjectName(QStringLiteral("logobg"));
    logo_area->setStyleSheet(logo_area_style);
    auto* logo_layout = new QHBoxLayout(logo_area);
    logo_layout->setContentsMargins(0, 0, 0, 0);
    logo_layout->setSpacing(0);

    auto* logo = new ost::label(QString(), logo_area);
    // The size comes from the image, not from the empty text; the painter below stretches the
    // image into exactly this rectangle.
    logo->setFixedSize(logo_size(logo_image(), logo_area_height, logo_margin));
    // Replaces QLabel's painting: the image is drawn scaled to the label's current size with
    // smooth filtering.
    logo->custom_paint = [logo](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, logo->width(), logo->height()), logo_image());
    };
    logo->setStyleSheet(QStringLiteral("background-image:none; background-color:none;"));

    // Equal stretches on both sides keep the logo horizontally centred in the strip.
    logo_layout->addStretch(1);
    logo_layout->addWidget(logo);
    logo_layout->addStretch(1);
    main_layout->addWidget(logo_area);

    auto* facts = new QGridLayout;
    facts->setContentsMargins(20, 0, 20, 0);
    main_layout->addLayout(facts, 1);

    auto* version_caption = new QLabel(tr("Version:"), this);
    version_caption->setFont(caption_font);
    facts->addWidget(version_caption, 0, 0);
    // QT_POINTER_SIZE is in bytes. E.g. version 2.1 on a 64-bit build reads "2.1 - 64 Bit".
    facts->addWidget(
        new QLabel(QCoreApplication::applicationVersion() + QStringLiteral(" - %1 Bit").arg(QT_POINTER_SIZE * 8), this),
        0, 1);

    // Added to the main layout after the grid, so the gap sits below both grid rows even though
    // the web row is filled in later.
    main_layout->addSpacing(20);

    auto* web_caption = new QLabel(tr("Webseite:"), this);
    web_caption->setFont(caption_font);
    facts->addWidget(web_caption, 1, 0);
    auto* web_link = new QLabel(
        QStringLiteral("<a style=\"color:#728a84;\" href=\"https://ostrova.example/\">ostrova.example</a>"), this);
    web_link->setOpenExternalLinks(true);
    facts->addWidget(web_link, 1, 1);

    auto* library_line = new ost::clickable_label(tr("Click here for 3rd party library information"), this);
    // show_3rdparty_libs is read at click time, so it may be set or replaced after construction,
    // e.g. by default_3rdparty_libs.
    connect(library_line, &ost::clickable_label::clicked, this, [this] {
        if (show_3rdparty_libs)
            show_3rdparty_libs(this);
    });
    main_layout->addWidget(library_line, 0, Qt::AlignCenter);

    // The end year is the current UTC year at the moment the dialog is built.
    const QString years = QStringLiteral("2013-%1").arg(QDateTime::currentDateTimeUtc().date().year());
    auto* maker_line = new QLabel(tr("Copyright %1 %2").arg(years, QStringLiteral("Ostrova")) +
                                      QStringLiteral(" (%1)").arg(QString::fromStdString(ost::build_revision())),
                                  this);
    maker_line->setObjectName(QStringLiteral("maker_line"));
    main_layout->addWidget(maker_line, 0, Qt::AlignCenter);

    // The height is fixed from the size hint, and the width gets 20% extra, e.g. a 300-pixel hint
    // becomes 360.
    setFixedHeight(sizeHint().height());
    setFixedWidth(int(sizeHint().width() * 1.2));
}

ost::dialog_about::~dialog_about() = default;

void ost::dialog_about::default_3rdparty_libs(bool exiftool, bool freeimage_and_lcms)
{
    // Both flags are captured by value. Each call builds a new library dialog parented to the
    // widget passed in and runs it modally.
    show_3rdparty_libs = [exiftool, freeimage_and_lcms](QWidget* parent) {
        auto* dialog = new ost::dialog_3rd_part_lib_info(parent);
        if (exiftool)
            dialog->add_lib({QStringLiteral("Exiftool"),
                             tr("%1 uses ExifTool by Phil Harvey.\nSee https://exiftool.org for more information.")
                                 .arg(QGuiApplication::applicationDisplayName()),
                             QString()});
        if (freeimage_and_lcms) {
            dialog->add_lib({QStringLiteral("FreeImage"),
                             tr("This software uses the FreeImage open source image library.\n"
                                "See https://freeimage.sourceforge.io for details.\n"
                                "FreeImage is used under the FIPL, version 1.0."),
                             QString()});
            dialog->add_lib({QStringLiteral("Little CMS"),
                             tr("This software uses the Little CMS open source color management library.\n"
                                "See https://www.littlecms.com for details."),
                             QString()});
        }
        dialog->exec();
    };
}

int ost::dialog_about::exec_centered(QWidget* reference)
{
    const QRect own = geometry();
    const QRect other = reference ? reference->geometry() : own;
    // Centre of the reference rectangle. Without a reference the dialog's own rectangle is used,
    // so it stays in place apart from rounding.
    const int centre_x = (other.left() + other.right()) / 2;
    const int centre_y = (other.top() + other.bottom()) / 2;
    QRect moved = own;
    // E.g. a reference spanning x 0..999 and a dialog spanning 0..299: the centre is 499, so the
    // new left edge is 499 - 149 = 350.
    moved.moveTo(centre_x - (own.right() - own.left()) / 2, centre_y - (own.bottom() - own.top()) / 2);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // When the centred rectangle would not lie wholly on the primary screen, or there is no
    // primary screen, the dialog keeps its current geometry.
    if (screen && screen->geometry().contains(moved))
        setGeometry(moved);

    setWindowModality(Qt::ApplicationModal);
    return exec();
}
