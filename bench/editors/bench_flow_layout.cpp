// Lays out 1,000 and 5,000 styled labels in a FlowLayout, as the block editor
// holds them: the first pass of a host shown with its labels, a resize, one
// height-for-width query, and labels added to a host already shown; then the
// block editor itself, filled with set_blocks in a resizable scroll area as the
// main window shows it (the editor's own label styling included).
// Run offscreen: QT_QPA_PLATFORM=offscreen bench/bench_flow_layout

// Local
#include "editors/FlowLayout.h"
#include "editors/filename_blocks_widget.h"
#include "renaming/presets_model.h"

// Qt
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

// STL
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

const char label_sheet[] = "QLabel{border:1px solid rgb(90,90,90); border-radius:3px; padding:2px 6px;}";

QLabel* styled_label(int number, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("Block %1").arg(number), parent);
    label->setStyleSheet(QLatin1String(label_sheet));
    return label;
}

void bench_layout(int count)
{
    // Filled while hidden, then shown: Qt shows the labels with their host.
    auto host = std::make_unique<QWidget>();
    auto* layout = new FlowLayout(host.get(), -1, -1, -1);
    for (int i = 0; i < count; ++i)
        layout->addWidget(styled_label(i, host.get()));
    auto start = clock_type::now();
    host->resize(800, 600);
    host->show();
    QApplication::processEvents();
    const double first_ms = ms_since(start);

    start = clock_type::now();
    host->resize(500, 600);
    QApplication::processEvents();
    const double resize_ms = ms_since(start);

    start = clock_type::now();
    const int height = layout->heightForWidth(700);
    const double hfw_ms = ms_since(start);

    // Filled while shown, as an editor takes a preset: every label is shown
    // on its own.
    auto shown = std::make_unique<QWidget>();
    auto* shown_layout = new FlowLayout(shown.get(), -1, -1, -1);
    shown->resize(800, 600);
    shown->show();
    QApplication::processEvents();
    QList<QLabel*> labels;
    for (int i = 0; i < count; ++i)
        labels << styled_label(i, nullptr);
    start = clock_type::now();
    for (QLabel* label : labels)
        shown_layout->addWidget(label);
    QApplication::processEvents();
    const double shown_ms = ms_since(start);

    std::printf("FlowLayout, %5d labels: shown with the host %8.1f ms, resized %7.1f ms, "
                "height for width %6.2f ms (%d px), added to a shown host %8.1f ms\n",
                count, first_ms, resize_ms, hfw_ms, height, shown_ms);
}

void bench_block_editor(int count)
{
    QList<presets_model::filename_block_type> blocks;
    for (int i = 0; i < count; ++i)
        blocks << presets_model::filename_block_type(presets_model::text, QStringLiteral("Block %1").arg(i));

    QScrollArea area;
    area.setWidgetResizable(true);
    auto* editor = new filename_blocks_widget(&area);
    area.setWidget(editor);
    area.resize(800, 200);
    area.show();
    QApplication::processEvents();

    auto start = clock_type::now();
    editor->set_blocks(blocks);
    const double set_ms = ms_since(start);

    start = clock_type::now();
    QApplication::processEvents();
    const double shown_ms = ms_since(start);

    start = clock_type::now();
    area.resize(500, 200);
    QApplication::processEvents();
    const double resize_ms = ms_since(start);

    start = clock_type::now();
    editor->set_blocks(blocks);
    QApplication::processEvents();
    const double again_ms = ms_since(start);

    std::printf("Block editor, %5d labels: set_blocks %8.1f ms, layout and paint %8.1f ms, resize %8.1f ms, "
                "set again and lay out %8.1f ms\n",
                count, set_ms, shown_ms, resize_ms, again_ms);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    presets_model::register_metatypes();
    for (const int count : {1000, 5000})
        bench_layout(count);
    for (const int count : {1000, 5000})
        bench_block_editor(count);
    return 0;
}
