#pragma once

// Local
#include "renaming/presets_model.h"
#include "ost/widgets/main_window.h"

// Qt
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QStringListModel>

// STL
#include <functional>
#include <map>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QShortcut;
class QVBoxLayout;
class ListViewExtended;
class drop_images_widget;
class filename_blocks_widget;
class filenames_list_model;
class filenames_tableview;
class image_preview_list;
class images_table_model;
class rename_batch;
class replace_block_widget;
class sort_images_set_proxy_model;

namespace ost
{
class application_log;
class button_dark;
class combobox;
class lineedit;
class progress_dialog;
}

// The application's only top-level window: the drop area, the recipe editors,
// the presets, the file table and the thumbnail strip, and the commands that
// drive the models and the rename run.
//
// Threads: GUI thread. While files are being added, the metadata loading lets
// events run; whatever would reorder or empty the file list meanwhile waits
// until the loading has ended (the latest request of each kind).
class MainWindow : public ost::main_window
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Public: the application object hands every event it receives to the
    // window while it is visible.
    bool event(QEvent* e) override;

    // 1 or more when the recipe has blocks but none for the extension.
    int update_extension_warning(const presets_model::preset_type& recipe);
    void set_warning(bool visible, const QString& tooltip);

    bool adding_files() const { return is_adding_files; }

public slots:
    void files_dropped(QStringList files);
    void on_button_add_text_block_clicked();
    void on_button_add_interval_block_clicked();
    void on_button_apply_preset_clicked();
    void on_button_create_preset_clicked();
    void on_button_delete_preset_clicked();
    void on_button_load_images_clicked();
    void on_button_clear_image_list_clicked();
    void on_button_rename_clicked();
    void on_button_undo_rename_clicked();
    void on_button_rename_preset_clicked();
    void on_button_import_preset_clicked();
    void on_button_export_preset_clicked();
    void on_button_add_replacement_clicked();
    void on_button_settings_clicked();
    void on_button_about_clicked();
    void on_button_help_clicked();
    void on_button_reset_new_filename_clicked();
    void blocks_changed();
    void on_button_edit_text_block_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ost::button_dark* make_icon_button(const QString& icon_path, int y_offset);
    ost::combobox* make_block_combobox(QStringListModel* items);

    QHBoxLayout* build_header_buttons();
    QHBoxLayout* build_header_bar();
    QVBoxLayout* build_drop_area();
    QGridLayout* build_filename_options_panel();
    QGridLayout* build_new_filename_panel();
    QGridLayout* build_image_table();
    QGridLayout* build_preview_strip();
    void build_ui();
    void fill_combobox_models();
    void setup_preset_list();
    void setup_image_table();
    void connect_block_comboboxes();
    void create_shortcuts();
    void name_widgets();
    void connect_buttons();
    void setup_renamer();

    void on_block_combobox_changed(int block_type, QComboBox* combobox, int index);
    void add_default_blocks();

    void load_last_file_load_path();
    void save_last_file_load_path();
    void apply_preview_order();
    void on_image_deleted(const QString& path);
    void on_preview_order_changed(const QStringList& paths);
    void on_sort_choice_changed(int order);
    void run_rename();

    bool selected_preset(presets_model::preset_type& preset, bool need_selection) const;
    bool confirm_overwrite(const QString& name);
    void warn_preset_refused();

    enum class deferred_kind
    {
        remove_image,
        order,
        sort,
        clear,
        apply_preset,
    };
    // Runs action now, or once the loading has ended when files are being
    // added; a later request of the same kind and key replaces an earlier one.
    void when_not_loading(deferred_kind kind, const QString& key, const std::function<void()>& action);
    void when_not_loading(deferred_kind kind, const std::function<void()>& action);
    void run_deferred_actions();
    void warn_if_metadata_unavailable();
    // Cancels every thumbnail job and drops the queued ones.
    void stop_thumbnail_jobs();
    // A close that has to wait for running thumbnail jobs: the busy dialog
    // over the window, and the close again once the pool is idle.
    void open_thumbnail_wait_dialog();
    void close_after_thumbnail_jobs();

    ost::application_log* application_log = nullptr;
    QComboBox* sort_combobox = nullptr;
    presets_model* presets = nullptr;
    images_table_model* images = nullptr;
    sort_images_set_proxy_model* sorted_images = nullptr;
    filenames_list_model* filenames = nullptr;
    QStringListModel original_name_items;
    QStringListModel date_items;
    QStringListModel time_items;
    QStringListModel filler_items;
    QStringListModel exif_items;
    QStringListModel extension_items;
    QStringListModel sort_order_items;
    QString last_file_load_path;
    QPointer<ost::progress_dialog> rename_progress_dialog;
    QPointer<ost::progress_dialog> thumbnail_wait_dialog;
    presets_model::preset_type current_preset;
    std::map<int, QShortcut*> filler_shortcuts;
    QFont title_font;
    QLabel* warning_label = nullptr;
    ost::combobox* original_name_combobox = nullptr;
    ost::combobox* date_combobox = nullptr;
    ost::combobox* time_combobox = nullptr;
    ost::combobox* filler_combobox = nullptr;
    ost::combobox* exif_combobox = nullptr;
    ost::combobox* extension_combobox = nullptr;
    ost::lineedit* text_field = nullptr;
    ost::lineedit* number_field = nullptr;
    ost::lineedit* interval_field = nullptr;
    ost::lineedit* replace_what_field = nullptr;
    ost::lineedit* replace_with_field = nullptr;
    ListViewExtended* preset_list = nullptr;
    filenames_tableview* table = nullptr;
    image_preview_list* preview_strip = nullptr;
    filename_blocks_widget* block_editor = nullptr;
    replace_block_widget* replacement_editor = nullptr;
    drop_images_widget* drop_area = nullptr;
    ost::button_dark* button_settings = nullptr;
    ost::button_dark* button_about = nullptr;
    ost::button_dark* button_help = nullptr;
    ost::button_dark* button_rename = nullptr;
    ost::button_dark* button_undo_rename = nullptr;
    ost::button_dark* button_clear_image_list = nullptr;
    ost::button_dark* button_load_images = nullptr;
    ost::button_dark* button_add_text_block = nullptr;
    ost::button_dark* button_add_interval_block = nullptr;
    ost::button_dark* button_edit_text_block = nullptr;
    ost::button_dark* button_reset_new_filename = nullptr;
    ost::button_dark* button_import_preset = nullptr;
    ost::button_dark* button_export_preset = nullptr;
    ost::button_dark* button_rename_preset = nullptr;
    ost::button_dark* button_create_preset = nullptr;
    ost::button_dark* button_apply_preset = nullptr;
    ost::button_dark* button_delete_preset = nullptr;
    ost::button_dark* button_add_replacement = nullptr;

    // The rename and undo logic; rename_map and undo_list live in it.
    rename_batch* renamer = nullptr;

    bool is_adding_files = false;
    QStringList files_waiting; // dropped while a batch was loading
    bool close_pending = false;
    bool closing_after_jobs = false; // under the busy dialog until the jobs end
    struct deferred_action
    {
        deferred_kind kind;
        QString key;
        std::function<void()> run;
    };
    QList<deferred_action> deferred_actions;
};
