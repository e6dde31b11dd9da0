/*
 * Paints a widget as a rectangle, plain or shaded from top to bottom, with an optional border;
 * each setter stores a colour and schedules a repaint.
 */
#include "platform/Shape.h"

#include <QLinearGradient>
#include <QPainter>

Shape::Shape(QWidget *parent) : QWidget(parent) {}

void Shape::setFill(const QColor &c)
{
    m_fill = c;
    update();
}

void Shape::setGradientEnd(const QColor &c)
{
    m_gradientEnd = c;
    update();
}

void Shape::setBorder(const QColor &c)
{
    m_border = c;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Centres the one-pixel border on whole pixels: a widget 10 wide gives edges at 0.5 and 9.5,
    // both inside it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_gradientEnd.isValid()) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_gradientEnd);
        painter.fillRect(box, gradient);
    } else {
        painter.fillRect(box, m_fill);
    }
    if (m_border.isValid()) {
        painter.setPen(m_border);
        painter.drawRect(box);
    }
}
