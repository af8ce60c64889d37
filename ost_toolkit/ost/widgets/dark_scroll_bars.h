/*
 * Supplies the dark scroll-bar style sheets and a template that applies them to any type offering
 * verticalScrollBar() and horizontalScrollBar(). The template pairs both sheets with one Fusion
 * style object. The sheets give the add-line and sub-line subcontrols zero length, so the bars
 * show no arrow buttons.
 */
#pragma once

// Qt
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

namespace ost
{
// An 11px track whose handle has a 20px minimum length; the 5px radius rounds the handle's ends
// within that width.
inline const char* dark_vertical_scroll_bar_sheet =
    "QScrollBar:vertical {    border: none;    background-color:rgb(47,47,47);    width:11px;        margin: 0px 0px 0px 0px;}"
    "QScrollBar::handle:vertical {    border: 1px solid black;    border-radius: 5px;    background: rgb(0,0,0);    min-height: 20px;}"
    "QScrollBar::add-line:vertical {    background: black;    height: 0px;    subcontrol-position: bottom;    subcontrol-origin: margin;}"
    "QScrollBar::sub-line:vertical {    background: black;    height: 0px;    subcontrol-position: top;    subcontrol-origin: margin;}";

inline const char* dark_horizontal_scroll_bar_sheet =
    "QScrollBar:horizontal {    border: none;    background-color:rgb(47,47,47);    height:11px;        margin: 0px 0px 0px 0px;}"
    "QScrollBar::handle:horizontal {    border: 1px solid black;    border-radius: 5px;    background: rgb(0,0,0);    min-width: 20px;}"
    "QScrollBar::add-line:horizontal {    background: black;    width: 0px;    subcontrol-position: left;    subcontrol-origin: margin;}"
    "QScrollBar::sub-line:horizontal {    background: black;    width: 0px;    subcontrol-position: right;    subcontrol-origin: margin;}";

// Gives both scroll bars of a QAbstractScrollArea subclass the Fusion style
// (owned by the area) and the dark 11-pixel sheets.
template <class scroll_area>
void set_dark_scroll_bars(scroll_area* area)
{
    // One style object serves both bars and is parented to the area, so it is deleted with it. A
    // null result from the factory is passed to setStyle unchanged.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"));
    if (fusion)
        fusion->setParent(area);
    area->verticalScrollBar()->setStyle(fusion);
    area->verticalScrollBar()->setStyleSheet(QString::fromLatin1(dark_vertical_scroll_bar_sheet));
    area->horizontalScrollBar()->setStyle(fusion);
    area->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(dark_horizontal_scroll_bar_sheet));
}
}
