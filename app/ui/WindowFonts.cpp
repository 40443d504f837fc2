/*
 * Supplies the parts for fitting a substituted font to fixed window sizes: the font itself, a
 * search for its widest passing stretch, the measured width of texts, and the room and texts of a
 * widget. The search knows nothing of widgets; its caller passes the test that decides what fits.
 * CaptionWidth and Captions check the widget classes in the same order, so a new class has to be
 * added to both.
 */
#include "WindowFonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <cmath>

namespace vireo {

namespace {

constexpr const char* PART_FAMILY = "MS Sans Serif";
constexpr double PIXELS_PER_POINT = 96.0 / 72.0;
constexpr int FULL_WIDTH = 100;        // percent
constexpr int NARROWEST = 60;          // percent; below this the letters crowd each other
constexpr int GROUP_TITLE_INDENT = 8;  // a frame's caption starts this far in and keeps as much free

}  // namespace

QFont PartFont(double points, bool bold) {
    QFont font(PART_FAMILY);
    // A pixel size does not depend on the resolution the screen reports; 10 points give 13.33,
    // rounded to 13.
    font.setPixelSize(static_cast<int>(std::lround(points * PIXELS_PER_POINT)));
    font.setBold(bold);
    return font;
}

QFont NarrowedToFit(QFont font, const std::function<bool(const QFont&)>& fits) {
    // A narrower font never makes a text wider: the widest width that fits is found by halving.
    const auto fitsAt = [&](int stretch) {
        font.setStretch(stretch);
        return fits(font);
    };
    // `tooWide` has failed the test, while `widest` has passed it or is still the floor, which is
    // accepted untested. Between 60 and 100 the first try is 80, then 70 or 90, until the two are
    // 1 apart.
    int widest = NARROWEST;
    if (fitsAt(FULL_WIDTH)) {
        widest = FULL_WIDTH;
    } else {
        int tooWide = FULL_WIDTH;
        while (tooWide - widest > 1) {
            const int middle = (tooWide + widest) / 2;
            (fitsAt(middle) ? widest : tooWide) = middle;
        }
    }
    // The last stretch tried may have been one that failed, so the result is set again.
    font.setStretch(widest);
    return font;
}

double WidestText(const QFont& font, const std::vector<QString>& texts) {
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

int CaptionWidth(const QWidget* widget) {
    QStyle* style = widget->style();
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = list->isEditable();
        option.frame = list->hasFrame();
        // The style knows how much its arrow and frame take, so only the text field is counted.
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
            .width();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            qobject_cast<const QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
            : qobject_cast<const QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                        : QStyle::SE_PushButtonContents;
        return style->subElementRect(contents, &option, button).width();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
        return frame->width() - 2 * GROUP_TITLE_INDENT;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->contentsRect().width();
    return -1;
}

std::vector<QString> Captions(const QWidget* widget) {
    std::vector<QString> captions;
    if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < list->count(); ++i) captions.push_back(list->itemText(i));
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        captions.push_back(button->text());
    } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        captions.push_back(frame->title());
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        captions.push_back(label->text());
    }
    return captions;
}

}  // namespace vireo
