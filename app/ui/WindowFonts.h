// The windows' fonts: the windows are laid out for "MS Sans Serif" at a size in points; the system
// substitutes a family for it, usually a wider one. The substitute keeps that height and is narrowed
// as far as the window's own sizes need for its texts to show whole.
#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace vireo {

inline constexpr double DIALOG_FONT_POINTS = 8.25;

// "MS Sans Serif" at `points` on a 96 dots-per-inch screen (8.25 points are 11 pixels).
QFont PartFont(double points, bool bold = false);

// `font` narrowed, from its full width down in steps of one percent, until `fits` holds; a font
// that fits nowhere comes back at the narrowest width tried.
QFont NarrowedToFit(QFont font, const std::function<bool(const QFont&)>& fits);

// The widest of `texts` in `font`, in pixels.
double WidestText(const QFont& font, const std::vector<QString>& texts);

// The width a widget has for its caption or items as laid out: a list's text field, a button's or
// box's caption area, a label's contents; -1 for widgets that show no text.
int CaptionWidth(const QWidget* widget);

// The caption or list items `widget` shows (a run/stop button's both captions are given by the
// caller).
std::vector<QString> Captions(const QWidget* widget);

}  // namespace vireo
