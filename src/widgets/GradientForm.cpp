#include "widgets/GradientForm.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>

void GradientBackground::setContainer(QWidget *window, QWidget *container)
{
    m_container = container;
    centreContainer(window);
}

void GradientBackground::paint(QWidget *window) const
{
    QPainter painter(window);
    QLinearGradient gradient(0, 0, 0, window->height());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_bottom);
    painter.fillRect(window->rect(), gradient);
}

void GradientBackground::centreContainer(const QWidget *window) const
{
    if (!m_container)
        return;
    const QSize size = m_container->size();
    m_container->move((window->width() - size.width()) / 2, (window->height() - size.height()) / 2);
}

GradientForm::GradientForm(const QColor &top, const QColor &bottom, QWidget *parent)
    : QWidget(parent), m_background(top, bottom)
{
}

void GradientForm::paintEvent(QPaintEvent *)
{
    m_background.paint(this);
}

void GradientForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background.centreContainer(this);
}

void GradientForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

GradientDialog::GradientDialog(const QColor &top, const QColor &bottom, QWidget *parent)
    : QDialog(parent), m_background(top, bottom)
{
}

void GradientDialog::paintEvent(QPaintEvent *)
{
    m_background.paint(this);
}

void GradientDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_background.centreContainer(this);
}

void GradientDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Enter reaching the window itself was not taken by the control that has the
// focus (a list, a grid, an edit whose Enter means nothing). No button is
// pressed for it: a focused button takes its own Enter before this.
void GradientDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
