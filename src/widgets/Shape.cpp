/*
 * Paints a filled rectangle with an optional border. The setters store a value and ask for a
 * repaint, and paintEvent() chooses between solid and gradient by whether the end colour is valid.
 */
#include "widgets/Shape.h"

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

void Shape::setBorderEnd(const QColor &c)
{
    m_borderEnd = c;
    update();
}

void Shape::setBorderWidth(int width)
{
    m_borderWidth = std::max(1, width);
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pen is centred on the outline, so half its width is taken off each side to keep the
    // stroke inside the widget. With a width of 4 on a 100 by 50 widget the box runs from 2 to 98
    // and from 2 to 48, and the left stroke covers 0 to 4.
    const qreal inset = m_borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (m_gradientEnd.isValid()) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, m_fill);
        gradient.setColorAt(1, m_gradientEnd);
        painter.fillRect(box, gradient);
    } else {
        painter.fillRect(box, m_fill);
    }
    if (m_border.isValid()) {
        if (m_borderEnd.isValid()) {
            QLinearGradient shading(box.topLeft(), box.bottomLeft());
            shading.setColorAt(0, m_border);
            shading.setColorAt(1, m_borderEnd);
            painter.setPen(QPen(QBrush(shading), m_borderWidth));
        } else {
            painter.setPen(QPen(m_border, m_borderWidth));
        }
        painter.drawRect(box);
    }
}
