#pragma once

// Qt
#include <QColor>
#include <QImage>
#include <QString>

namespace ost
{
// Natural order: digit runs compare by their value, any length.
bool natural_less(const QString& a, const QString& b);

// Cohen-Sutherland outcode against 0..x_max by 0..y_max.
int outcode(int x, int y, int x_max, int y_max);
// Clips the line in place; false when (the clipped part) is to be drawn,
// true when it lies entirely outside.
bool clip_line(int& x0, int& y0, int& x1, int& y1, int x_max, int y_max);

// FreeImage format number of a file, from its content, else from its suffix;
// negative when unknown.
int freeimage_format_from_extension(const QString& path);

// Multiplies every channel by the colour's channel / 255.
QImage tinted(QImage image, const QColor& colour);
} // namespace ost
