// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A number field with bounds that are applied when the field loses the focus or its arrows
// are used; while the author types, and when both bounds are equal, any value stands.
#include <QSpinBox>

namespace convoria {

class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    void setBounds(int minValue, int maxValue);
    int minBound() const { return min_; }
    int maxBound() const { return max_; }
    // The value pulled back into the bounds when they differ.
    int checkValue(int value) const;

    void stepBy(int steps) override;
    // As wide as five digits need, not as wide as the whole integer range would be.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    QSize narrowed(QSize hint) const;

    int min_ = 0;
    int max_ = 0;
};

} // namespace convoria
