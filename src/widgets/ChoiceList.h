#pragma once

#include <QListWidget>

// A list whose entry the user chooses: taking the focus never makes an
// entry current, so no entry looks chosen while none is. The first arrow
// key then chooses the first entry.
class ChoiceList : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent *event) override;
};
