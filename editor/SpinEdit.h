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

protected:
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    int min_ = 0;
    int max_ = 0;
};

} // namespace convoria
