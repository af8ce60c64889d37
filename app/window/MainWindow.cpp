/*
 * Builds and runs the main window of a batch file renamer. The constructor creates a chain of
 * models (images, a sort proxy over them, the new filenames over the proxy), builds the panels,
 * wires combo boxes, shortcuts and buttons, and hands rename_batch its GUI callbacks. Files arrive
 * by drop, the load button or a file-open event and all go through files_dropped, which adds them
 * to the preview strip and the image model while is_adding_files blocks other work; requests made
 * meanwhile are queued by when_not_loading and run once the load ends. Closing waits for a rename
 * run, a load and the thumbnail jobs, and the destructor waits until the pool holds no job.
 */
#include "window/MainWindow.h"

// Local
#include "editors/ListViewExtended.h"
#include "editors/custom_tableview_header.h"
#include "editors/dialog_settings.h"
#include "editors/drop_images_widget.h"
#include "editors/file_name_validator.h"
#include "editors/filename_blocks_widget.h"
#include "renaming/filenames_list_model.h"
#include "editors/filenames_tableview.h"
#include "thumbnails/image_preview.h"
#include "thumbnails/image_preview_list.h"
#include "thumbnails/image_resources.h"
#include "metadata/images_table_model.h"
#include "renaming/rename_batch.h"
#include "editors/replace_block_widget.h"
#include "metadata/sort_images_set_proxy_model.h"
#include "thumbnails/thumbnail_pool.h"
#include "ost/frame/application.h"
#include "ost/frame/application_log.h"
#include "ost/core/async.h"
#include "ost/widgets/button_dark.h"
#include "ost/widgets/combobox.h"
#include "ost/widgets/dark_scroll_bars.h"
#include "ost/widgets/dialog_3rd_part_lib_info.h"
#include "ost/widgets/dialog_about.h"
#include "ost/exiftool/exiftool.h"
#include "ost/frame/help.h"
#include "ost/widgets/input_dialog.h"
#include "ost/frame/language.h"
#include "ost/widgets/lineedit.h"
#include "ost/widgets/message_box.h"
#include "ost/widgets/panel.h"
#include "ost/widgets/progress_dialog.h"

// Qt
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

// STL
#include <cstdio>
#include <map>

namespace
{
constexpr std::uint32_t icon_normal_colour = 0xff818885;
constexpr std::uint32_t icon_hover_colour = 0xfff0f0f0;

const char* const scroll_area_sheet =
    "QScrollArea {border-image:none;background:rgb(38,38,38);color:rgb(198,213,210);border: 1px solid rgb(99,99,99);}";

// Writes the text as UTF-8 with a newline straight to stdout and flushes at once, so the line is
// out even if the process ends right after.
void print_line(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A dialog the user cannot close gets a title bar without buttons. Clearing
// the button hints alone changes nothing on X11: without CustomizeWindowHint
// the window manager draws its own close, minimise and maximise buttons.
void show_title_only(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// A std::map iterates by key, so the entries are listed sorted by key; the keys become row indexes
// 0, 1, 2 only because every list here is numbered without gaps.
void fill(QStringListModel& model, const std::map<int, QString>& items)
{
    QStringList texts;
    for (const auto& item : items)
        texts.append(item.second);
    model.setStringList(texts);
}

// The widget is kept as wide as the area and only scrolls vertically; the area also accepts drops
// and uses the dark scroll bars.
QScrollArea* make_editor_area(QWidget* parent, const QSize& minimum)
{
    auto* area = new QScrollArea(parent);
    area->setStyleSheet(QString::fromLatin1(scroll_area_sheet));
    area->setAcceptDrops(true);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ost::set_dark_scroll_bars(area);
    area->setMinimumSize(minimum);
    return area;
}
}

MainWindow::MainWindow(QWidget* parent) : ost::main_window(parent)
{
    // Kept so the log shortcuts can open the log window; the shortcut checks it for null before
    // use.
    application_log = ost::application_log::instance();
    init_image_resources();

    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/images/FreeSansBold.ttf"));
    // The bundled fonts are registered first, so the application font can resolve to FreeSans.
    QFont application_font(QStringLiteral("FreeSans"));
    application_font.setPointSize(9);
    QApplication::setFont(application_font);
    // FreeSansBold.ttf registers as family "FreeSans" with bold weight.
    title_font = QFont(QStringLiteral("FreeSans"), 11, QFont::Bold);

    setMinimumSize(1000, 749);
    // The title the window manager and the smoke test find it by.
    setWindowTitle(QStringLiteral("Talvane"));
    resize(1200, 800);
    // Only reads the saved folder; a missing folder prints a warning and nothing more.
    load_last_file_load_path();

    // The models form a chain: images feeds the sort proxy, which feeds the filename list, so the
    // table lists new names in the proxy's order.
    presets = new presets_model(this);
    images = new images_table_model(this);
    sorted_images = new sort_images_set_proxy_model(images, this);
    filenames = new filenames_list_model(sorted_images, this);
    renamer = new rename_batch(this);

    // The order matters: the combo models are filled before build_ui creates the boxes that use
    // them, and build_ui creates every widget that the later setup, connect and naming steps
    // dereference.
    fill_combobox_models();
    build_ui();
    setup_preset_list();
    setup_image_table();
    connect_block_comboboxes();
    create_shortcuts();

    connect(replacement_editor, &replace_block_widget::blocks_changed, this, &MainWindow::blocks_changed);
    connect(block_editor, &filename_blocks_widget::filename_blocks_changed, this, &MainWindow::blocks_changed);
    // A drop goes through files_dropped, the same path as the load button and a file-open event.
    connect(drop_area, &drop_images_widget::files_dropped, this, &MainWindow::files_dropped);

    name_widgets();
    connect_buttons();
    setup_renamer();
    // Added after blocks_changed is connected, so any change signal the default blocks raise
    // reaches it.
    add_default_blocks();
}

MainWindow::~MainWindow()
{
    // Nothing of the window may be running when it goes: thumbnail jobs end
    // soon once cancelled, a rename run has ended (closing waits for it).
    stop_thumbnail_jobs();
    // Each call sleeps at most 100 ms; the loop repeats until the pool holds no taken job, with no
    // limit on the time.
    while (busy_thumbnail_jobs() > 0)
        wait_for_thumbnail_jobs(1);
    // Waits for work started through ost::async, such as a rename run, before the ExifTool process
    // is shut down.
    ost::async_join();
    ost::exiftool::shutdown_if_running();
}

void MainWindow::stop_thumbnail_jobs()
{
    if (preview_strip)
        preview_strip->cancel_all();
    // Jobs already taken by a worker run to their end, so callers follow this with a wait on
    // busy_thumbnail_jobs.
    image_preview::clear_pending_thumbnail_jobs();
}

// ---------------------------------------------------------------- construction

ost::button_dark* MainWindow::make_icon_button(const QString& icon_path, int y_offset)
{
    // All small panel buttons share this 23 x 22 size and the two icon colours; y_offset goes
    // straight to set_icon.
    auto* button = new ost::button_dark(this);
    button->set_icon(icon_path, -1, y_offset, icon_hover_colour, icon_normal_colour);
    button->setFixedSize(23, 22);
    return button;
}

ost::combobox* MainWindow::make_block_combobox(QStringListModel* items)
{
    // Index 0 holds the box's title entry; the box returns to it after every pick, in
    // on_block_combobox_changed.
    auto* combobox = new ost::combobox;
    combobox->setModel(items);
    combobox->setCurrentIndex(0);
    combobox->setFixedSize(220, 22);
    combobox->setItemDelegate(new QStyledItemDelegate(this));
    return combobox;
}

void MainWindow::fill_combobox_models()
{
    // Index 0 of each block list is a title, never a block; every other key is passed as it stands
    // as the block's variant, so renumbering or reordering an entry here changes which block gets
    // added.
    fill(original_name_items,
         {{0, tr("Filename")},
          {1, tr("Original filename")},
          {2, tr("Original filename without numbers")},
          {3, tr("Only numbers from original filename")}});
    fill(date_items,
         {{0, tr("Recording Date")},
          {1, tr("DD")},
          {2, tr("MM")},
          {3, tr("YYYY")},
          {4, tr("YYYY-MM-DD")},
          {5, tr("DD-MM-YYYY")},
          {6, tr("YYYY_MM_DD")},
          {7, tr("DD_MM_YYYY")},
          {8, tr("YYYY.MM.DD")},
          {9, tr("DD.MM.YYYY")},
          {10, tr("YY")}});
    fill(time_items,
         {{0, tr("Recording Time")},
          {1, tr("(HH)")},
          {2, tr("(MM)")},
          {3, tr("(SS)")},
          {4, tr("(HH-MM)")},
          {5, tr("(HH_MM)")},
          {6, tr("(HH.MM)")}});
    fill(filler_items, {{0, tr("Filler")}, {1, tr("_")}, {2, tr("-")}, {3, tr(".")}, {4, tr(",")}, {5, tr("'space'")}});
    fill(exif_items,
         {{0, tr("Exif")},
          {1, tr("fstop")},
          {2, tr("iso")},
          {3, tr("focal_length")},
          {4, tr("lens")},
          {5, tr("camera")},
          {6, tr("resolution (a x b)")},
          {7, tr("resolution (MP)")},
          {8, tr("shutter speed (s)")},
          {9, tr("user comment")}});
    fill(extension_items,
         {{0, tr("File Extension")},
          {1, tr("keep as is")},
          {2, tr("convert suffix to uppercase")},
          {3, tr("convert suffix to lowercase")},
          {4, tr("change .jpeg to .jpg")},
          {5, tr("change .jpg to .jpeg")},
          {6, tr("change .tiff to .tif")},
          {7, tr("change .tif to .tiff")}});
    // Sort choices reach sorted_images->set_sort_order by index; index 6, User defined, is the one
    // a drag in the preview strip selects.
    fill(sort_order_items,
         {{0, tr("0-9, A-Z (Filename)")},
          {1, tr("Z-A, 9-0 (Filename)")},
          {2, tr("Recording Date (Exif) Increasing")},
          {3, tr("Recording Date (Exif) Decreasing")},
          {4, tr("Stars Decreasing (Same amount -> Filename)")},
          {5, tr("Stars Increasing (Same amount -> Filename)")},
          {6, tr("User defined")}});
}

QHBoxLayout* MainWindow::build_header_buttons()
{
    // Header buttons are 27 px square, larger than the panel icon buttons; settings sits left of
    // the stretch, about and help right of it.
    auto make = [this](const QString& icon) {
        auto* button = new ost::button_dark(this);
        button->set_icon(icon, -1, -1, icon_hover_colour, icon_normal_colour);
        button->setFixedSize(27, 27);
        return button;
    };
    button_settings = make(QStringLiteral(":/images/icon_settings.png"));
    button_about = make(QStringLiteral(":/images/icon_about.png"));
    button_help = make(QStringLiteral(":/images/icon_help.png"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 10, 0);
    row->addWidget(button_settings);
    row->addStretch(1);
    row->addWidget(button_about);
    row->addSpacing(5);
    row->addWidget(button_help);
    return row;
}

QHBoxLayout* MainWindow::build_header_bar()
{
    // The header images differ per language: the current language fills the %1 of each image path.
    const QString lang = ost::current_language(QStringLiteral("lang"));
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("header_bar"));
    // For the bar alone: a bare declaration would reach every tooltip shown
    // from the bar, which would draw the image too.
    bar->setStyleSheet(
        QStringLiteral("QWidget#header_bar{background-image:url(:/images/head_medium_dark_without_shadow.png);}"));
    bar->setFixedHeight(66);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    auto make = [this, &lang](const QString& icon_template) {
        auto* button = new ost::button_dark(this);
        button->set_skin(QStringLiteral("header"));
        button->set_icon(icon_template.arg(lang), -1, -1, icon_hover_colour, icon_normal_colour);
        button->setFixedHeight(46);
        button->set_fixed_width_around_icon(3, 3);
        // Both header buttons start disabled; files_dropped enables rename, and the renamer's
        // set_undo_enabled callback drives undo.
        button->setEnabled(false);
        return button;
    };
    button_rename = make(QStringLiteral(":/images/header_rename_%1.png"));
    button_undo_rename = make(QStringLiteral(":/images/header_undo_%1.png"));

    warning_label = new QLabel(this);
    warning_label->setPixmap(QPixmap(QStringLiteral(":/images/warning_yellow.png")));
    // The window's ground would cover the bar around the sign. The tooltip,
    // also a QLabel, takes the later QToolTip rule.
    warning_label->setStyleSheet(QStringLiteral(
        "QLabel{background: none;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/logo_header.png")));
    logo->setStyleSheet(QStringLiteral("background: none; border: none;"));
    logo->setFixedHeight(46);
    logo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // 233 px is the drop area's fixed width, so the header buttons start where the panels to its
    // right start.
    row->addSpacing(233);
    row->addWidget(button_rename, 0, Qt::AlignVCenter);
    row->addWidget(button_undo_rename, 0, Qt::AlignVCenter);
    row->addWidget(warning_label);
    row->addStretch(1);
    row->addWidget(logo);
    row->addSpacing(10);

    outer->addWidget(bar, 1);
    return outer;
}

QVBoxLayout* MainWindow::build_drop_area()
{
    const QString lang = ost::current_language(QStringLiteral("lang"));
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* holder = new QWidget(this);
    holder->setStyleSheet(QStringLiteral("background-color: black;"));
    // Holder and drop area share the 233 px that grid column 0 is held to in build_ui.
    holder->setFixedWidth(233);
    auto* holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(0, 0, 0, 0);
    holder_layout->setSpacing(0);

    drop_area = new drop_images_widget(this);
    drop_area->setStyleSheet(QStringLiteral("background-color: black;"));
    drop_area->setAcceptDrops(true);
    drop_area->setFixedWidth(233);
    auto* grid = new QGridLayout(drop_area);

    button_clear_image_list = make_icon_button(QStringLiteral(":/images/icon_reset.png"), -1);
    button_load_images = make_icon_button(QStringLiteral(":/images/icon_load.png"), -1);
    auto* drop_label = new QLabel(this);
    // The drop hint image is language-specific in the same way as the header images.
    drop_label->setPixmap(QPixmap(QStringLiteral(":/images/drop_images_here_%1.png").arg(lang)));

    // Stretch rows 0 and 3 keep the buttons and the hint centred vertically.
    grid->setRowStretch(0, 1);
    grid->addWidget(button_clear_image_list, 1, 0, 1, 1, Qt::AlignRight);
    grid->addWidget(button_load_images, 1, 1, 1, 1, Qt::AlignLeft);
    grid->addWidget(drop_label, 2, 0, 1, 2, Qt::AlignHCenter);
    grid->setRowStretch(3, 1);

    holder_layout->addWidget(drop_area);
    column->addWidget(holder);
    return column;
}

QGridLayout* MainWindow::build_filename_options_panel()
{
    auto* fields = new QGridLayout;
    fields->setSpacing(6);

    auto* title = new QLabel(tr("Filename Options"), this);
    title->setFont(title_font);
    fields->addWidget(title, 0, 1);

    fields->addWidget(new QLabel(tr("Text"), this), 1, 0, Qt::AlignRight);
    text_field = new ost::lineedit(this);
    text_field->setFixedSize(190, 22);
    text_field->setValidator(new file_name_validator(this));
    fields->addWidget(text_field, 1, 1);
    button_add_text_block = make_icon_button(QStringLiteral(":/images/icon_arrow_right_down.png"), 6);
    button_add_text_block->setToolTip(tr("Adds the text as a textblock to the new file name"));
    fields->addWidget(button_add_text_block, 1, 2);

    fields->addWidget(new QLabel(tr("Number"), this), 2, 0, Qt::AlignRight);
    number_field = new ost::lineedit(this);
    number_field->setFixedSize(190, 22);
    number_field->setValidator(new QIntValidator(this));
    fields->addWidget(number_field, 2, 1);
    button_add_interval_block = make_icon_button(QStringLiteral(":/images/icon_arrow_right_down.png"), 6);
    button_add_interval_block->setToolTip(
        tr("Creates a number block for the new filename.\nIt starts at the entered number, has the same amount\nof "
           "digits and increases as defined by the interval"));
    // The interval button spans the number and interval rows, since one click reads both fields.
    fields->addWidget(button_add_interval_block, 2, 2, 2, 1, Qt::AlignVCenter);

    fields->addWidget(new QLabel(tr("Interval"), this), 3, 0, Qt::AlignRight);
    interval_field = new ost::lineedit(this);
    interval_field->setFixedSize(190, 22);
    auto* interval_validator = new QIntValidator(this);
    // A typed interval must be at least 1; the field starts at 1 and is set back to 1 after each
    // number block.
    interval_validator->setBottom(1);
    interval_field->setValidator(interval_validator);
    interval_field->setText(QStringLiteral("1"));
    fields->addWidget(interval_field, 3, 1);

    original_name_combobox = make_block_combobox(&original_name_items);
    date_combobox = make_block_combobox(&date_items);
    time_combobox = make_block_combobox(&time_items);
    filler_combobox = make_block_combobox(&filler_items);
    filler_combobox->setToolTip(tr("To quickly insert a filler block press <Ctrl> and any of the fillers."));
    exif_combobox = make_block_combobox(&exif_items);
    extension_combobox = make_block_combobox(&extension_items);

    auto* combos = new QGridLayout;
    combos->setHorizontalSpacing(10);
    combos->setVerticalSpacing(8);
    combos->addWidget(original_name_combobox, 0, 0);
    combos->addWidget(date_combobox, 1, 0);
    combos->addWidget(time_combobox, 2, 0);
    combos->addWidget(filler_combobox, 0, 1);
    combos->addWidget(exif_combobox, 1, 1);
    combos->addWidget(extension_combobox, 2, 1);

    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addLayout(fields);
    row->addStretch(1);
    row->addLayout(combos);
    row->addSpacing(10);

    // Made without a parent; it gets one when the returned layout is installed in the central
    // grid.
    auto* panel = new ost::panel(row, true, nullptr);
    panel->setFixedHeight(130);
    auto* holder = new QGridLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(panel);
    return holder;
}

QGridLayout* MainWindow::build_new_filename_panel()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(8);

    auto* title = new QLabel(tr("New Filename"), this);
    title->setFont(title_font);
    grid->addWidget(title, 0, 0, Qt::AlignLeft);
    button_edit_text_block = make_icon_button(QStringLiteral(":/images/icon_rename.png"), -1);
    button_edit_text_block->hide();
    button_edit_text_block->setToolTip(tr("Change block text"));
    grid->addWidget(button_edit_text_block, 0, 1);
    button_reset_new_filename = make_icon_button(QStringLiteral(":/images/icon_reset.png"), -1);
    button_reset_new_filename->setToolTip(tr("Clear new filename box"));
    grid->addWidget(button_reset_new_filename, 0, 2);

    auto* presets_title = new QLabel(tr("Presets"), this);
    presets_title->setFont(title_font);
    grid->addWidget(presets_title, 0, 4, Qt::AlignLeft);
    button_import_preset = make_icon_button(QStringLiteral(":/images/icon_load.png"), -1);
    button_import_preset->setToolTip(tr("Import preset"));
    grid->addWidget(button_import_preset, 0, 6);
    button_export_preset = make_icon_button(QStringLiteral(":/images/icon_save.png"), -1);
    button_export_preset->setToolTip(tr("Export preset"));
    grid->addWidget(button_export_preset, 0, 7);
    button_rename_preset = make_icon_button(QStringLiteral(":/images/icon_rename.png"), -1);
    button_rename_preset->setToolTip(tr("Rename preset"));
    grid->addWidget(button_rename_preset, 0, 8);

    // Both editor areas keep a minimum width of 350 px; the block area spans three grid rows, the
    // replacement area two.
    QScrollArea* block_area = make_editor_area(this, QSize(350, 93));
    block_editor = new filename_blocks_widget(block_area);
    block_editor->setFocusPolicy(Qt::StrongFocus);
    block_area->setWidget(block_editor);
    grid->addWidget(block_area, 1, 0, 3, 3);

    button_create_preset = make_icon_button(QStringLiteral(":/images/icon_arrow_right.png"), 5);
    button_create_preset->setToolTip(tr("Save preset"));
    grid->addWidget(button_create_preset, 1, 3);

    preset_list = new ListViewExtended(this);
    preset_list->setStyleSheet(QStringLiteral(
        "QListView {border-image:none;background:rgb(38,38,38);color:rgb(198,213,210);border: 1px solid "
        "rgb(99,99,99);show-decoration-selected: 1;}QListView::item:selected {border: none;background:  rgb(68, 68, "
        "68);color: rgb(198,213,210);}QListView::item:hover {border: 1px solid rgb(99,99,99);background:  rgb(68, "
        "68, 68);}"));
    grid->addWidget(preset_list, 1, 4, 3, 5);

    button_apply_preset = make_icon_button(QStringLiteral(":/images/icon_arrow_left.png"), 5);
    button_apply_preset->setToolTip(tr("Load preset"));
    grid->addWidget(button_apply_preset, 2, 3);
    button_delete_preset = make_icon_button(QStringLiteral(":/images/icon_delete.png"), -1);
    button_delete_preset->setToolTip(tr("Delete preset"));
    grid->addWidget(button_delete_preset, 3, 3);

    QScrollArea* replacement_area = make_editor_area(this, QSize(350, 50));
    replacement_editor = new replace_block_widget(replacement_area);
    replacement_editor->setFocusPolicy(Qt::StrongFocus);
    replacement_area->setWidget(replacement_editor);
    grid->addWidget(replacement_area, 4, 0, 2, 3);

    grid->addWidget(new QLabel(tr("Replace"), this), 4, 4, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(new QLabel(tr("with"), this), 4, 5, 1, 4, Qt::AlignLeft | Qt::AlignBottom);
    button_add_replacement = make_icon_button(QStringLiteral(":/images/icon_arrow_left.png"), 5);
    button_add_replacement->setToolTip(tr("Create replacement"));
    grid->addWidget(button_add_replacement, 5, 3);
    replace_what_field = new ost::lineedit(this);
    replace_what_field->setFixedSize(185, 22);
    grid->addWidget(replace_what_field, 5, 4);
    replace_with_field = new ost::lineedit(this);
    replace_with_field->setFixedSize(185, 22);
    replace_with_field->setValidator(new file_name_validator(this));
    grid->addWidget(replace_with_field, 5, 5, 1, 4);
    // Column 0 takes the spare width, so the block and replacement editors grow while the preset
    // column keeps its size.
    grid->setColumnStretch(0, 1);

    auto* panel = new ost::panel(grid, false, this);
    panel->setFixedHeight(204);
    auto* holder = new QGridLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(panel);
    return holder;
}

QGridLayout* MainWindow::build_image_table()
{
    table = new filenames_tableview(this);
    table->setStyleSheet(QStringLiteral(
        "background: none;alternate-background-color: rgb(68, 68, 68);background-color: rgb(47,47,47);QTableView "
        "QTableCornerButton::section {border: none;}"));
    table->setAlternatingRowColors(true);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->setFrameShape(QFrame::NoFrame);

    auto* content = new QGridLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(table);
    auto* panel = new ost::panel(content, false, this);
    auto* holder = new QGridLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(panel);
    return holder;
}

QGridLayout* MainWindow::build_preview_strip()
{
    // The strip's deleted and reordered signals come back here and go through when_not_loading, so
    // they wait while files load.
    preview_strip = new image_preview_list(this);
    preview_strip->setFixedHeight(165);
    auto* holder = new QGridLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    holder->setSpacing(0);
    holder->addWidget(preview_strip);
    connect(preview_strip, &image_preview_list::image_deleted, this, &MainWindow::on_image_deleted);
    connect(preview_strip, &image_preview_list::preview_order_changed, this,
            [this](const QList<QString>& order) { on_preview_order_changed(order); });
    return holder;
}

void MainWindow::build_ui()
{
    auto* central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background-color: rgb(47,47,47);color: rgb(198,213,210);"));
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Rows 0 and 1 hold the header across both columns; column 0 of rows 2 and 3 holds the drop
    // area beside the two panels; row 4 holds the table and takes all spare height; row 5 holds
    // the preview strip.
    grid->addLayout(build_header_buttons(), 0, 0, 1, 2);
    grid->setRowMinimumHeight(0, 37);
    grid->addLayout(build_header_bar(), 1, 0, 1, 2);
    grid->addLayout(build_drop_area(), 2, 0, 2, 1);
    grid->setColumnMinimumWidth(0, 233);
    grid->addLayout(build_filename_options_panel(), 2, 1);
    grid->addLayout(build_new_filename_panel(), 3, 1);
    grid->addLayout(build_image_table(), 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    grid->addLayout(build_preview_strip(), 5, 0, 1, 2);
    setCentralWidget(central);
}

void MainWindow::setup_preset_list()
{
    // Column 0 shows the names; selected_preset reads column 1 under UserRole for the whole
    // preset.
    preset_list->setModel(presets);
    preset_list->setModelColumn(0);
    // Losing focus drops the selection, so apply, which needs a selection, works only right after
    // choosing; a double click applies at once.
    connect(preset_list, &ListViewExtended::focusLost, preset_list, &QAbstractItemView::clearSelection);
    connect(preset_list, &QAbstractItemView::doubleClicked, button_apply_preset, &QAbstractButton::click);
    ost::set_dark_scroll_bars(preset_list);
}

void MainWindow::setup_image_table()
{
    table->setModel(filenames);
    ost::set_dark_scroll_bars(table);
    auto* header = new custom_tableview_header(table);
    sort_combobox = header->sort_combobox;
    sort_combobox->setItemDelegate(new QStyledItemDelegate(this));
    sort_combobox->setModel(&sort_order_items);
    // A sort choice goes through on_sort_choice_changed, which waits while files load.
    connect(sort_combobox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_sort_choice_changed);
    // Any change of the sort order rebuilds the new names and puts the strip's tiles in the
    // proxy's order.
    connect(sorted_images, &sort_images_set_proxy_model::sort_order_changed, this, &MainWindow::blocks_changed);
    connect(sorted_images, &sort_images_set_proxy_model::sort_order_changed, this, &MainWindow::apply_preview_order);
    table->setHorizontalHeader(header);
    header->setStretchLastSection(true);
    header->setMinimumHeight(40);
    header->setSectionResizeMode(QHeaderView::Stretch);
}

void MainWindow::connect_block_comboboxes()
{
    // Each box's number goes with the picked index to add_block; the filler shortcuts below use
    // number 5, the same as filler_combobox.
    const std::pair<ost::combobox*, int> boxes[] = {{original_name_combobox, 2}, {date_combobox, 3},
                                                    {time_combobox, 4},          {filler_combobox, 5},
                                                    {exif_combobox, 6},          {extension_combobox, 7}};
    for (const auto& [combobox, block_type] : boxes) {
        // Copied into plain locals for the lambda's capture list.
        QComboBox* box = combobox;
        const int type = block_type;
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), box,
                [this, box, type](int index) { on_block_combobox_changed(type, box, index); });
    }
}

void MainWindow::create_shortcuts()
{
    // Two key sequences open the log window; WindowShortcut limits them to when this window is
    // active.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (application_log)
                application_log->open_log_window();
        });
    }

    const std::pair<int, int> fillers[] = {
        {1, Qt::Key_Underscore}, {2, Qt::Key_Minus}, {3, Qt::Key_Period}, {4, Qt::Key_Comma}, {5, Qt::Key_Space}};
    for (const auto& [variant, key] : fillers) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        // Kept by variant; variants 1 to 5 match the filler list: 1 '_', 2 '-', 3 '.', 4 ',', 5
        // space.
        filler_shortcuts[variant] = shortcut;
        // ApplicationShortcut: they fire while any window of the application is active, not only
        // this one.
        shortcut->setContext(Qt::ApplicationShortcut);
        const int value = variant;
        // Same as picking that filler in filler_combobox: block type 5 with the variant as index.
        connect(shortcut, &QShortcut::activated, this, [this, value] { block_editor->add_block(5, value, true); });
    }

    // The help page promises Ctrl+Q; the platform's Quit sequence may be empty.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // close() goes through closeEvent, so Ctrl+Q waits for a rename, a load and the thumbnail jobs
    // like any other close.
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void MainWindow::name_widgets()
{
    // Tests find the widgets by these names.
    const std::pair<QWidget*, const char*> named[] = {
        {button_about, "button_about"},
        {button_add_interval_block, "button_add_interval_block"},
        {button_add_replacement, "button_add_replacement"},
        {button_add_text_block, "button_add_text_block"},
        {button_apply_preset, "button_apply_preset"},
        {button_create_preset, "button_create_preset"},
        {button_delete_preset, "button_delete_preset"},
        {button_edit_text_block, "button_edit_text_block"},
        {button_export_preset, "button_export_preset"},
        {button_help, "button_help"},
        {button_import_preset, "button_import_preset"},
        {button_load_images, "button_load_images"},
        {button_rename, "button_rename"},
        {button_rename_preset, "button_rename_preset"},
        {button_clear_image_list, "button_clear_image_list"},
        {button_reset_new_filename, "button_reset_new_filename"},
        {button_settings, "button_settings"},
        {button_undo_rename, "button_undo_rename"},
        {text_field, "text_field"},
        {number_field, "number_field"},
        {interval_field, "interval_field"},
        {replace_what_field, "replace_what_field"},
        {replace_with_field, "replace_with_field"},
        {original_name_combobox, "original_name_combobox"},
        {date_combobox, "date_combobox"},
        {time_combobox, "time_combobox"},
        {filler_combobox, "filler_combobox"},
        {exif_combobox, "exif_combobox"},
        {extension_combobox, "extension_combobox"},
        {warning_label, "warning_label"},
    };
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));
}

void MainWindow::connect_buttons()
{
    const std::pair<ost::button_dark*, void (MainWindow::*)()> buttons[] = {
        {button_about, &MainWindow::on_button_about_clicked},
        {button_add_interval_block, &MainWindow::on_button_add_interval_block_clicked},
        {button_add_replacement, &MainWindow::on_button_add_replacement_clicked},
        {button_add_text_block, &MainWindow::on_button_add_text_block_clicked},
        {button_apply_preset, &MainWindow::on_button_apply_preset_clicked},
        {button_create_preset, &MainWindow::on_button_create_preset_clicked},
        {button_delete_preset, &MainWindow::on_button_delete_preset_clicked},
        {button_edit_text_block, &MainWindow::on_button_edit_text_block_clicked},
        {button_export_preset, &MainWindow::on_button_export_preset_clicked},
        {button_help, &MainWindow::on_button_help_clicked},
        {button_import_preset, &MainWindow::on_button_import_preset_clicked},
        {button_load_images, &MainWindow::on_button_load_images_clicked},
        {button_rename, &MainWindow::on_button_rename_clicked},
        {button_rename_preset, &MainWindow::on_button_rename_preset_clicked},
        {button_clear_image_list, &MainWindow::on_button_clear_image_list_clicked},
        {button_reset_new_filename, &MainWindow::on_button_reset_new_filename_clicked},
        {button_settings, &MainWindow::on_button_settings_clicked},
        {button_undo_rename, &MainWindow::on_button_undo_rename_clicked},
    };
    // Every button's clicked signal goes to its own member slot; the clicked flag is dropped since
    // the slots take no arguments.
    for (const auto& [button, slot] : buttons)
        connect(button, &QAbstractButton::clicked, this, slot);

    // Return in the text or number field acts as a click on its add button.
    connect(text_field, &QLineEdit::returnPressed, button_add_text_block, &QAbstractButton::click);
    connect(number_field, &QLineEdit::returnPressed, button_add_interval_block, &QAbstractButton::click);
}

void MainWindow::setup_renamer()
{
    // The renamer calls back through these for every need of the GUI: questions, messages, the
    // header warning, the two header buttons and its progress dialog.
    renamer->update_extension_warning = [this](const presets_model::preset_type& recipe) {
        // True when the recipe has no extension block, which also shows the header warning.
        return update_extension_warning(recipe) > 0;
    };
    renamer->ask_question = [this](const QString& title, const QString& text) {
        return ost::message_box::question(this, title, text, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::NoButton) == QMessageBox::Yes;
    };
    renamer->show_critical = [this](const QString& title, const QString& text) {
        ost::message_box::critical(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    renamer->show_warning = [this](const QString& title, const QString& text) {
        ost::message_box::warning(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    };
    renamer->show_header_warning = [this](const QString& tooltip) { set_warning(true, tooltip); };
    renamer->set_rename_enabled = [this](bool enabled) { button_rename->setEnabled(enabled); };
    renamer->set_undo_enabled = [this](bool enabled) { button_undo_rename->setEnabled(enabled); };
    renamer->open_progress = [this](const QString& label, int maximum) {
        // A new dialog for each run; close_progress deletes it later and nulls the pointer, so a
        // set_progress after the close does nothing.
        rename_progress_dialog = new ost::progress_dialog(this);
        show_title_only(rename_progress_dialog);
        rename_progress_dialog->setValue(0);
        rename_progress_dialog->setMaximum(maximum);
        rename_progress_dialog->setLabelText(label);
        // No cancel button and a title bar without close, so the dialog gives no way to stop a
        // run.
        rename_progress_dialog->setCancelButton(nullptr);
        // WindowModal keeps input away from this window while the run goes.
        rename_progress_dialog->setWindowModality(Qt::WindowModal);
        rename_progress_dialog->show();
    };
    renamer->set_progress = [this](int value) {
        if (rename_progress_dialog)
            rename_progress_dialog->setValue(value);
    };
    renamer->close_progress = [this] {
        if (rename_progress_dialog) {
            rename_progress_dialog->close();
            rename_progress_dialog->deleteLater();
            rename_progress_dialog = nullptr;
        }
    };
    // Empties the list through the same path as the clear button, so it too waits while files
    // load.
    renamer->clear_image_list = [this] { on_button_clear_image_list_clicked(); };
    // The window refuses to close while the run goes, and main joins the run
    // before it deletes the window.
    renamer->start_background = [this](const std::function<void()>&) { ost::async([this] { run_rename(); }); };
}

void MainWindow::on_block_combobox_changed(int block_type, QComboBox* combobox, int index)
{
    // Index 0 is the title entry; setting the box back to it below fires this slot again, which
    // then adds nothing.
    if (index == 0)
        return;
    block_editor->add_block(block_type, index, true);
    combobox->setCurrentIndex(0);
}

void MainWindow::add_default_blocks()
{
    // By the mapping in connect_block_comboboxes, type 2 index 1 is 'Original filename' and type 7
    // index 1 is 'keep as is'.
    block_editor->add_block(2, 1, true);
    block_editor->add_block(7, 1, true);
}

// ---------------------------------------------------------------- adding, clearing, closing

void MainWindow::load_last_file_load_path()
{
    // The system pictures folder is used when no folder has been saved.
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QSettings settings;
    last_file_load_path = settings.value(QStringLiteral("last_file_load_path"), fallback).toString();
    // Only a warning: the file dialog still opens with this path.
    if (!QFileInfo::exists(last_file_load_path))
        print_line(QStringLiteral("Warning: Neither last_file_load_path nor the system's default image location ('") +
                   fallback + QStringLiteral("'') exist..."));
}

void MainWindow::save_last_file_load_path()
{
    QSettings settings;
    settings.setValue(QStringLiteral("last_file_load_path"), last_file_load_path);
}

void MainWindow::files_dropped(QStringList files)
{
    // A nested call only queues its files; the outer call drains files_waiting in the loop below
    // before it ends the load.
    if (is_adding_files) {
        // A file-open event during the loading: added behind the running batch.
        files_waiting.append(files);
        return;
    }
    is_adding_files = true;
    // Rename, load and drop stay disabled for the whole load, across every batch.
    button_rename->setEnabled(false);
    button_load_images->setEnabled(false);
    drop_area->setEnabled(false);

    // The window may be deleted while the adding calls run; the guard then returns without
    // touching any member.
    QPointer<MainWindow> self(this);
    QStringList batch = files;
    // Repeats while files keep arriving: a drop of 3 files with 2 more opened meanwhile runs as
    // two batches, after which the batch is empty and the loop ends.
    while (!batch.isEmpty()) {
        preview_strip->add_previews(batch);
        images->add_files(batch);
        if (!self)
            return;
        batch = files_waiting;
        files_waiting.clear();
    }

    // Sorting and the strip order are done once for all batches, not after each one.
    sorted_images->invalidate();
    sorted_images->sort(0, Qt::AscendingOrder);
    apply_preview_order();

    button_rename->setEnabled(true);
    button_load_images->setEnabled(true);
    drop_area->setEnabled(true);
    // The flag drops before the warning, the deferred actions and the pending close, so what they
    // start runs at once instead of being queued again.
    is_adding_files = false;

    warn_if_metadata_unavailable();

    // Clears, removals, sorts and presets asked for during the load run here.
    run_deferred_actions();
    if (close_pending) {
        close_pending = false;
        // Queued, so the close runs once this call has returned to the event loop.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void MainWindow::warn_if_metadata_unavailable()
{
    // The files are still listed and can be renamed; the user must know which
    // batch lacks dates, ratings and camera values, and why.
    const images_table_model::load_report report = images->take_load_report();
    // A batch whose metadata was all read gives no message.
    if (report.files_without_metadata == 0)
        return;
    QString text;
    // Three cases: the tool never started; it stopped with every file read, so files_read is all
    // the files added; or it stopped and a cancel left files_skipped unread, both counts worded by
    // %n plurals.
    if (report.failure == ost::exiftool_failure::not_started)
        text = tr("ExifTool could not be started, so recording dates, star ratings and camera "
                  "values of these files are missing.\n\nInstall ExifTool (on Debian the package "
                  "libimage-exiftool-perl) and add the files again.");
    else if (report.files_skipped == 0)
        text = tr("ExifTool stopped while reading the metadata, so recording dates, star ratings and camera "
                  "values of %1 of the %2 files added are missing. Names built from recording dates use the "
                  "file times for them.\n\nClear the list and add the files again to read their metadata.")
                   .arg(report.files_without_metadata)
                   .arg(report.files_read);
    else
        // A close or a clear cancelled the loading: the files after it were never read.
        text = tr("ExifTool stopped while reading the metadata, so recording dates, star ratings and camera "
                  "values of %1 of the %n files read are missing.",
                  "", report.files_read)
                   .arg(report.files_without_metadata) +
            QLatin1Char(' ') +
            tr("%n further files were not read because the loading was cancelled. Names built from recording "
               "dates use the file times for all of them.\n\nClear the list and add the files again to read their "
               "metadata.",
               "", report.files_skipped);
    const QString title = tr("Metadata not available");
    // A box would hold up the close the user asked for (a logout waits on it).
    if (close_pending) {
        // simplified() turns the text's line breaks into spaces, so it prints as one stdout line.
        print_line(QStringLiteral("Warning: ") + title + QStringLiteral(": ") + text.simplified());
        return;
    }
    ost::message_box::warning(this, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

void MainWindow::when_not_loading(deferred_kind kind, const QString& key, const std::function<void()>& action)
{
    // Outside a load the action runs now, inside the caller.
    if (!is_adding_files) {
        action();
        return;
    }
    // One queued action per kind and key: a newer one replaces the older and moves to the end. Two
    // sort choices made during a load keep only the last; removals of different paths all stay,
    // each keyed by its path.
    for (int position = 0; position < deferred_actions.size(); ++position)
        if (deferred_actions[position].kind == kind && deferred_actions[position].key == key) {
            deferred_actions.removeAt(position);
            break;
        }
    deferred_actions.append({kind, key, action});
}

void MainWindow::when_not_loading(deferred_kind kind, const std::function<void()>& action)
{
    // An empty key, so these kinds keep only the latest request.
    when_not_loading(kind, QString(), action);
}

void MainWindow::run_deferred_actions()
{
    // An action may delete the window or start a new load; the loop stops on either, and a new
    // load runs the rest when it ends.
    QPointer<MainWindow> self(this);
    while (self && !is_adding_files && !deferred_actions.isEmpty()) {
        // Taken off the list before it runs, so an action that queues itself again is not lost or
        // run twice here.
        const std::function<void()> action = deferred_actions.takeFirst().run;
        action();
    }
}

void MainWindow::on_button_load_images_clicked()
{
    const QStringList chosen =
        QFileDialog::getOpenFileNames(this, tr("Select files to rename"), last_file_load_path, QString());
    if (chosen.isEmpty())
        return;
    // The folder of the first chosen file is saved as the next start folder even if every file is
    // filtered out below.
    last_file_load_path = QFileInfo(chosen.first()).absolutePath();
    save_last_file_load_path();
    int left_out = 0;
    // The dialog lists FIFOs and devices too.
    const QStringList files =
        drop_images_widget::existing_files(drop_images_widget::representable_paths(chosen, left_out));
    QPointer<MainWindow> self(this);
    files_dropped(files);
    // The left-out warning appears only if the window outlived the add.
    if (self)
        drop_images_widget::warn_left_out(this, left_out);
}

bool MainWindow::event(QEvent* e)
{
    // A file-open event from the platform takes the same path as the load button.
    if (e->type() == QEvent::FileOpen) {
        int left_out = 0;
        // files_of_path turns the path into files and counts what it leaves out.
        const QStringList files = drop_images_widget::files_of_path(static_cast<QFileOpenEvent*>(e)->file(), left_out);
        QPointer<MainWindow> self(this);
        files_dropped(files);
        if (self)
            drop_images_widget::warn_left_out(this, left_out);
        return true;
    }
    // Queued calls, timers and deferred deletes of the application object
    // belong to it and have been handled there already.
    if (ost::is_forwarded_application_event(e))
        return false;
    return QMainWindow::event(e);
}

void MainWindow::apply_preview_order()
{
    QStringList order;
    // Column 0's display text of every proxy row, top to bottom, is the order the strip takes.
    for (int row = 0; row < sorted_images->rowCount(); ++row)
        order.append(sorted_images->index(row, 0).data(Qt::DisplayRole).toString());
    preview_strip->set_order(order);
}

void MainWindow::on_image_deleted(const QString& path)
{
    // Keyed by path: repeated deletions of one image during a load collapse into one, while
    // different images each stay queued.
    when_not_loading(deferred_kind::remove_image, path, [this, path] {
        preview_strip->remove_preview(path);
        images->remove_file(path);
    });
}

void MainWindow::on_preview_order_changed(const QStringList& paths)
{
    when_not_loading(deferred_kind::order, [this, paths] {
        QList<int> ids;
        // The user order is kept as file ids, one per path in the strip's order.
        for (const QString& path : paths)
            ids.append(images->file_id(path));
        images->set_user_order(ids);
        // From another row the combo box's wiring already sorts by the new
        // order; sorting twice costs a second pass over every tile.
        const bool was_user_order = sort_combobox->currentIndex() == 6;
        sort_combobox->setCurrentIndex(6);
        // When the box already shows User defined, setCurrentIndex emits nothing, so the sort is
        // applied directly.
        if (was_user_order)
            sorted_images->set_sort_order(6);
    });
}

void MainWindow::on_sort_choice_changed(int order)
{
    // During a load only the last sort choice is kept.
    when_not_loading(deferred_kind::sort, [this, order] { sorted_images->set_sort_order(order); });
}

void MainWindow::on_button_clear_image_list_clicked()
{
    if (is_adding_files) {
        // No reason to read files that go anyway: the loading ends at the
        // next file and the clear follows.
        images->cancel_loading();
        // The waiting files are never added, since the clear would remove them.
        files_waiting.clear();
    }
    when_not_loading(deferred_kind::clear, [this] {
        // Queued thumbnail jobs are dropped first, then up to 10 x 100 ms is spent on taken ones;
        // the clear goes on whether or not they ended.
        image_preview::clear_pending_thumbnail_jobs();
        wait_for_thumbnail_jobs(10);
        images->clear();
        preview_strip->clear();
        // Index 0 is the 0-9, A-Z filename order.
        sort_combobox->setCurrentIndex(0);
        // Nothing to rename until files are added again.
        button_rename->setEnabled(false);
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close during a rename is refused outright; nothing retries it when the run ends.
    if (renamer->is_running()) {
        event->ignore();
        return;
    }
    if (is_adding_files) {
        // The loading ends at the next file, below this event; the close
        // follows then.
        images->cancel_loading();
        files_waiting.clear();
        // files_dropped finds close_pending when the load ends and closes again.
        close_pending = true;
        event->ignore();
        return;
    }

    // The window stays, under the busy dialog, until the jobs have ended and
    // the close goes through; a second request changes nothing meanwhile.
    if (closing_after_jobs) {
        event->ignore();
        return;
    }
    // First close attempt: stop the jobs, then wait up to 5 x 100 ms; if any is still taken, the
    // busy dialog waits on and closes later.
    stop_thumbnail_jobs();
    if (!wait_for_thumbnail_jobs(5)) {
        open_thumbnail_wait_dialog();
        event->ignore();
        return;
    }
    // The only place where a close goes through.
    ost::main_window::closeEvent(event);
}

void MainWindow::open_thumbnail_wait_dialog()
{
    closing_after_jobs = true;
    thumbnail_wait_dialog = new ost::progress_dialog(this);
    show_title_only(thumbnail_wait_dialog);
    thumbnail_wait_dialog->setValue(0);
    // A range of 0 to 0 makes the bar a busy bar with no percentage.
    thumbnail_wait_dialog->setRange(0, 0);
    thumbnail_wait_dialog->setLabelText(tr("Waiting for thumbnail generation to finish"));
    thumbnail_wait_dialog->setCancelButton(nullptr);
    // open() shows the dialog window-modal and returns at once, so closeEvent returns and the
    // event loop keeps running.
    thumbnail_wait_dialog->open();
    // The dialog is the context, so this connection ends when the dialog is deleted.
    connect(preview_strip, &image_preview_list::thumbnail_generation_done, thumbnail_wait_dialog,
            [this] { close_after_thumbnail_jobs(); });
    // The pool lets go of a job a moment after the job has announced its
    // end, so that announcement alone may come too early: look again until
    // the pool is idle.
    auto* recheck = new QTimer(thumbnail_wait_dialog);
    connect(recheck, &QTimer::timeout, this, &MainWindow::close_after_thumbnail_jobs);
    // The timer is the dialog's child and goes with it.
    recheck->start(100);
}

void MainWindow::close_after_thumbnail_jobs()
{
    // Reached from the signal and the timer alike; it acts only once, when no job is taken.
    if (!closing_after_jobs || busy_thumbnail_jobs() > 0)
        return;
    closing_after_jobs = false;
    if (thumbnail_wait_dialog) {
        thumbnail_wait_dialog->hide();
        // Later: this may run in a signal of the dialog's own timer.
        thumbnail_wait_dialog->deleteLater();
        thumbnail_wait_dialog = nullptr;
    }
    // Goes through closeEvent again; with no job taken the wait there ends at once, so the close
    // normally goes through.
    close();
}

// ---------------------------------------------------------------- rename and undo

void MainWindow::on_button_rename_clicked()
{
    // The renamer gets the list of new names and the recipe last stored by blocks_changed.
    renamer->start(*filenames, current_preset);
}

void MainWindow::run_rename()
{
    renamer->run();
}

void MainWindow::on_button_undo_rename_clicked()
{
    renamer->undo();
}

// ---------------------------------------------------------------- blocks, presets, settings, help, about

int MainWindow::update_extension_warning(const presets_model::preset_type& recipe)
{
    // 1 when the recipe has no extension block, else 0; the header warning follows the result.
    const int lacks = presets_model::lacks_extension_block(recipe) ? 1 : 0;
    if (lacks > 0)
        set_warning(true, tr("You have specified no file extension. Proceed with caution."));
    else
        set_warning(false, QString());
    return lacks;
}

void MainWindow::set_warning(bool visible, const QString& tooltip)
{
    warning_label->setVisible(visible);
    warning_label->setToolTip(tooltip);
}

void MainWindow::blocks_changed()
{
    // Rebuilt from both editors on every change; the same recipe drives the warning, the stored
    // current preset and the filenames model.
    presets_model::preset_type recipe;
    recipe.blocks = block_editor->blocks();
    recipe.replacements = replacement_editor->replacements();
    update_extension_warning(recipe);
    current_preset = recipe;
    filenames->set_preset(recipe);
}

void MainWindow::on_button_add_text_block_clicked()
{
    // An empty field adds nothing; the field is cleared only after a block is added.
    if (text_field->text().isEmpty())
        return;
    block_editor->add_block(0, text_field->text(), true);
    text_field->clear();
}

void MainWindow::on_button_add_interval_block_clicked()
{
    const QString start = number_field->text();
    // Empty or non-numeric interval text gives 0.
    const int interval = interval_field->text().toInt(nullptr, 10);
    if (start.isEmpty())
        return;
    // Block type 1 carries the start as text with the interval; per the button's tooltip the
    // number keeps the start's digit count, so a start such as '007' keeps its leading zeros.
    block_editor->add_block(1, QVariant::fromValue(presets_model::number_block_type(start, interval)), true);
    number_field->clear();
    interval_field->setText(QStringLiteral("1"));
}

void MainWindow::on_button_add_replacement_clicked()
{
    const QString what = replace_what_field->text();
    const QString with = replace_with_field->text();
    // The replacement may be empty, the searched text may not.
    if (what.isEmpty())
        return;
    replacement_editor->add_replacement(what, with, false);
    replace_what_field->setText(QString());
    replace_with_field->setText(QString());
}

void MainWindow::on_button_reset_new_filename_clicked()
{
    block_editor->clear_blocks();
    replacement_editor->clear_replacements();
    add_default_blocks();
}

void MainWindow::on_button_edit_text_block_clicked()
{
    // The label may go while the dialog runs (a clear of the recipe).
    QPointer<QWidget> label(block_editor->current_label);
    if (!label) {
        print_line(QStringLiteral("label is null"));
        return;
    }
    const auto block = label->property("filename_block").value<presets_model::filename_block_type>();
    // Only text blocks, type 0 as added by on_button_add_text_block_clicked, can be edited.
    if (block.first != 0)
        return;
    bool ok = false;
    const QString text = ost::input_dialog::get_text(this, tr("Edit Block"), tr("New text:"), QLineEdit::Normal,
                                                     block.second.toString(), &ok);
    // The label is checked again, since it may have gone while the dialog ran.
    if (!ok || !label)
        return;
    label->setProperty("filename_block", QVariant::fromValue(presets_model::filename_block_type(0, text)));
    // The shown text is set only when the label is a QLabel.
    if (auto* text_label = qobject_cast<QLabel*>(label.data()))
        text_label->setText(text);
    // The recipe is rebuilt, since a block's text changed.
    blocks_changed();
}

bool MainWindow::selected_preset(presets_model::preset_type& preset, bool need_selection) const
{
    const QModelIndex current = preset_list->currentIndex();
    // No current row, no preset.
    if (!current.isValid())
        return false;
    // Apply needs an actual selection; delete, rename and export need only a current row.
    if (need_selection && !preset_list->selectionModel()->hasSelection())
        return false;
    // Column 1 holds the whole preset under UserRole.
    preset = presets->data(presets->index(current.row(), 1), Qt::UserRole).value<presets_model::preset_type>();
    return true;
}

bool MainWindow::confirm_overwrite(const QString& name)
{
    return ost::message_box::question(this, tr("Overwrite preset?"),
                                      tr("A preset with name %1 already exists. Overwrite?").arg(name),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) == QMessageBox::Yes;
}

// An empty recipe is refused without a reason and stays silent.
void MainWindow::warn_preset_refused()
{
    if (!presets->last_error().isEmpty())
        ost::message_box::warning(this, tr("Preset not saved"), presets->last_error(), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void MainWindow::on_button_create_preset_clicked()
{
    presets_model::preset_type preset;
    preset.blocks = block_editor->blocks();
    preset.replacements = replacement_editor->replacements();
    bool ok = false;
    const QString name = ost::input_dialog::get_text(this, tr("Name preset"), tr("Preset name:"), QLineEdit::Normal,
                                                     presets->default_preset_name(), &ok);
    // A cancelled dialog reaches this error too, since it counts like an empty name.
    if (!ok || name.isEmpty()) {
        ost::message_box::critical(this, tr("No preset name"),
                                   tr("The presets name is empty. Please specify a name for the preset."),
                                   QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    preset.name = name;
    // Declining the overwrite abandons the save.
    if (presets->has_preset(name) && !confirm_overwrite(name))
        return;
    if (!presets->add_preset(preset))
        warn_preset_refused();
}

void MainWindow::on_button_apply_preset_clicked()
{
    presets_model::preset_type preset;
    if (!selected_preset(preset, true))
        return;
    // Applying during a load waits; a second apply before the load ends replaces the first.
    when_not_loading(deferred_kind::apply_preset, [this, preset] {
        block_editor->set_blocks(preset.blocks);
        replacement_editor->set_replacements(preset.replacements);
    });
}

void MainWindow::on_button_delete_preset_clicked()
{
    presets_model::preset_type preset;
    if (!selected_preset(preset, false))
        return;
    const auto answer = ost::message_box::question_two_buttons(
        this, tr("Delete preset?"),
        tr("Do you really want to delete the preset \"%1\"?\nThis action can't be undone.").arg(preset.name),
        tr("Delete"), tr("Keep"), QMessageBox::No);
    // The default answer is No.
    if (answer == QMessageBox::Yes)
        presets->delete_preset(preset.name);
}

void MainWindow::on_button_rename_preset_clicked()
{
    presets_model::preset_type preset;
    if (!selected_preset(preset, false))
        return;
    bool ok = false;
    const QString new_name = ost::input_dialog::get_text(this, tr("Rename preset"), tr("New preset name:"),
                                                         QLineEdit::Normal, preset.name, &ok);
    // A cancelled, empty or unchanged name does nothing.
    if (!ok || new_name.isEmpty() || new_name == preset.name)
        return;
    if (presets->has_preset(new_name) && !confirm_overwrite(new_name))
        return;
    if (!presets->rename_preset(preset.name, new_name))
        warn_preset_refused();
}

void MainWindow::on_button_import_preset_clicked()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Import preset"), QString(), QStringLiteral("Preset files (*.kzr)"));
    if (path.isEmpty())
        return;
    presets_model::file_read read = presets_model::file_read::whole;
    const presets_model::preset_type preset = presets_model::load_preset_file(path, &read);
    // A damaged file may still give a name: only a whole preset with a recipe
    // is one to import.
    const bool empty_recipe = preset.blocks.isEmpty() && preset.replacements.isEmpty();
    // An incomplete read, a missing name or an empty recipe rejects the file.
    if (read != presets_model::file_read::whole || preset.name.isEmpty() || empty_recipe) {
        ost::message_box::critical(this, tr("Invalid preset file"),
                                   tr("This preset file can't be read.\nPlease check the file permissions and that "
                                      "the file actually contains a preset."),
                                   QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    if (presets->has_preset(preset.name) && !confirm_overwrite(preset.name))
        return;
    if (!presets->add_preset(preset))
        warn_preset_refused();
}

void MainWindow::on_button_export_preset_clicked()
{
    presets_model::preset_type preset;
    if (!selected_preset(preset, false))
        return;
    // The dialog's own question about replacing a file would name the typed
    // name, not the one the suffix makes: this command asks itself.
    QString path = QFileDialog::getSaveFileName(this, tr("Export preset"), QString(), tr("Preset files (*.kzr)"),
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // A name may hold dots of its own ("Trip v1.2"); only ".kzr" lets import list the file.
    if (!path.endsWith(QLatin1String(".kzr"), Qt::CaseInsensitive))
        path += QStringLiteral(".kzr");
    const QFileInfo target(path);
    // isSymLink catches a link whose target is missing, which exists() reports as absent.
    if (target.exists() || target.isSymLink()) {
        const auto answer = ost::message_box::question(
            this, tr("Export preset"),
            tr("The file \"%1\" already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    presets->export_preset(preset.name, path);
}

void MainWindow::on_button_settings_clicked()
{
    const QString language_before = ost::current_language(QStringLiteral("lang"));
    {
        dialog_settings dialog(this);
        dialog.exec();
    }
    // The names are rebuilt after every settings dialog, whether anything changed or not.
    blocks_changed();
    // Same language: no restart question.
    if (ost::current_language(QStringLiteral("lang")) == language_before)
        return;
    const auto answer = ost::message_box::question_two_buttons(
        this, tr("Application language changed"),
        tr("The application language has been changed.\nThe application needs to be restarted to use the new "
           "language."),
        tr("Continue working"), tr("Quit now"), QMessageBox::Yes);
    // Quitting goes through close(), so the window ends its jobs first.
    if (answer == QMessageBox::No)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::on_button_help_clicked()
{
    // The path keeps its %1 placeholder; open_help receives it as is.
    ost::open_help(QStringLiteral(":/help/index_%1.html"));
}

void MainWindow::on_button_about_clicked()
{
    ost::dialog_about about(this, true, QStringLiteral("#logobg{ background-image:url(:/images/Head.png);}"), 97, 10);
    // Runs only when the about dialog asks for it, with the parent the dialog passes.
    about.show_3rdparty_libs = [](QWidget* parent) {
        auto* libraries = new ost::dialog_3rd_part_lib_info(parent);
        ost::dialog_3rd_part_lib_info::lib_info exiftool;
        exiftool.name = QStringLiteral("Exiftool");
        exiftool.text = tr("Talvane uses ExifTool by Phil Harvey to read the metadata of images.\n"
                           "https://exiftool.org/");
        libraries->add_lib(exiftool);
        libraries->exec();
    };
    // Centres the dialog on the main window only if that rect lies wholly on the primary screen;
    // otherwise it keeps its own place.
    QRect area = about.geometry();
    area.moveCenter(geometry().center());
    if (QGuiApplication::primaryScreen()->geometry().contains(area))
        about.setGeometry(area);
    about.exec();
}
