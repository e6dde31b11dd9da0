/*
 * Draws an SVG source over the whole box of a widget, either a plain one or a button. setSource()
 * loads the renderer and asks for a repaint, and both paintEvent() methods go through paintSvg().
 */
#include "widgets/Picture.h"

#include "widgets/KeyboardCommands.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
void paintSvg(QWidget *widget, QSvgRenderer *renderer)
{
    // With no source yet, or one that failed to load, nothing is drawn.
    if (!renderer->isValid())
        return;
    QPainter painter(widget);
    renderer->render(&painter, QRectF(widget->rect()));
}
} // namespace

Picture::Picture(QWidget *parent) : QWidget(parent), m_renderer(new QSvgRenderer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::setSource(const QString &source)
{
    m_source = source;
    m_renderer->load(source);
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    paintSvg(this, m_renderer);
}

PictureButton::PictureButton(QWidget *parent) : QAbstractButton(parent), m_renderer(new QSvgRenderer(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setSource(const QString &source)
{
    m_source = source;
    m_renderer->load(source);
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    paintSvg(this, m_renderer);
    // The painter inside paintSvg() has ended by now, as a widget takes one active painter at a
    // time.
    QPainter painter(this);
    PaintFocusRing(painter, this);
}
