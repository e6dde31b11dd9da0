#pragma once

#include <QColor>
#include <QWidget>

// A screen whose background is a vertical gradient and whose controls lie
// in one fixed-size container kept centred in the window.
class GradientForm : public QWidget
{
    Q_OBJECT

public:
    GradientForm(const QColor &top, const QColor &bottom, QWidget *parent = nullptr);

protected:
    // The container to keep centred (the form's panContainer).
    void setContainer(QWidget *container);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void centreContainer();

    QColor m_top;
    QColor m_bottom;
    QWidget *m_container = nullptr;
};
