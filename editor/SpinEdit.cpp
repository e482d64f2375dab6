// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/SpinEdit.h"

#include <algorithm>
#include <limits>

namespace convoria {

// Keeps its own bounds apart from the QSpinBox range, which is opened to all of int so that the
// base class lets out-of-bounds typing stand. Stepping and leaving the field both send the value
// through checkValue, which does the clamping. setBounds only stores the limits; the value shown
// is not adjusted until one of those two events.
SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setValue(0);
}

void SpinEdit::setBounds(int minValue, int maxValue)
{
    min_ = minValue;
    max_ = maxValue;
}

int SpinEdit::checkValue(int value) const
{
    if (min_ != max_) {
        if (value < min_)
            return min_;
        if (value > max_)
            return max_;
    }
    return value;
}

void SpinEdit::stepBy(int steps)
{
    // Added in 64 bits: 2147483647 + 1 would overflow an int, while here it is clamped back to
    // 2147483647.
    const long long next = static_cast<long long>(value()) + steps;
    const long long clamped = std::max<long long>(std::numeric_limits<int>::min(),
                                                  std::min<long long>(std::numeric_limits<int>::max(), next));
    setValue(checkValue(static_cast<int>(clamped)));
    selectAll();
}

QSize SpinEdit::narrowed(QSize hint) const
{
    const QFontMetrics metrics = fontMetrics();
    const int spare = metrics.horizontalAdvance(textFromValue(minimum())) - metrics.horizontalAdvance(QStringLiteral("99999"));
    if (spare > 0)
        hint.rwidth() -= spare;
    return hint;
}

QSize SpinEdit::sizeHint() const { return narrowed(QSpinBox::sizeHint()); }
QSize SpinEdit::minimumSizeHint() const { return narrowed(QSpinBox::minimumSizeHint()); }

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class takes in the typed text first, so value() below is current.
    QSpinBox::focusOutEvent(event);
    setValue(checkValue(value()));
}

} // namespace convoria
