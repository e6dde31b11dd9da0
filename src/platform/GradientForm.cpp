/*
 * Paints a two-colour backdrop and recentres one child widget after each resize, without changing
 * the child's size.
 */
#include "platform/GradientForm.h"

#include <QLinearGradient>
#include <QPainter>

GradientForm::GradientForm(const QColor &top, const QColor &bottom, QWidget *parent)
    : QWidget(parent), m_top(top), m_bottom(bottom)
{
}

void GradientForm::setContainer(QWidget *container)
{
    m_container = container;
    centreContainer();
}

void GradientForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_bottom);
    painter.fillRect(rect(), gradient);
}

void GradientForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    centreContainer();
}

void GradientForm::centreContainer()
{
    if (!m_container)
        return;
    const QSize size = m_container->size();
    // In a form 1000 pixels wide, an 800-pixel container lands at x = 100; a container wider than
    // the form gets a negative x and overhangs both sides.
    m_container->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}
