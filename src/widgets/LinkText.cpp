/*
 * Paints a link as underlined text whose colour follows the mouse, and wires a link, its picture
 * and a closing button into a dialog. The constructor makes the link its own event filter and
 * followPressesOf() adds a picture, so eventFilter() sees the presses of both and hands them to
 * setColour(); paintEvent() then draws with the stored colour. SetUpLinkWindow() needs the link's
 * text to be set already.
 */
#include "widgets/LinkText.h"

#include "platform/OpenURL.h"
#include "widgets/KeyboardCommands.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

LinkText::LinkText(QWidget *parent) : QAbstractButton(parent)
{
    // Every link of the program looks the same: Tahoma of 14 pixels (the
    // forms' design unit), underlined.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    font.setUnderline(true);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
}

void LinkText::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void LinkText::followPressesOf(QWidget *picture)
{
    picture->installEventFilter(this);
}

QSize LinkText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

bool LinkText::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double-click event in place of the second press of a quick pair, so without this
    // case that press would leave the link at rest.
    case QEvent::MouseButtonDblClick:
        setColour(PressedColour);
        break;
    case QEvent::MouseButtonRelease:
        setColour(RestColour);
        break;
    default:
        break;
    }
    // The base filter lets the event through, so a press still reaches the button it was made on
    // and can become a click.
    return QAbstractButton::eventFilter(watched, event);
}

void LinkText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintFocusBackground(painter, this);
    painter.setPen(m_colour);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void SetUpLinkWindow(QDialog *window, LinkText *link, QAbstractButton *picture, QAbstractButton *btnChiudi,
                     std::function<QString()> target, QWidget *first)
{
    link->adjustSize();
    link->followPressesOf(picture);
    const auto open = [link, target = std::move(target)] {
        link->setColour(LinkText::RestColour);
        // Whether anything can open the target is the desktop's business:
        // the window stays as it is either way.
        TMisc::Open(target());
    };
    QObject::connect(link, &QAbstractButton::clicked, window, open);
    QObject::connect(picture, &QAbstractButton::clicked, window, open);
    QObject::connect(btnChiudi, &QAbstractButton::clicked, window, &QDialog::accept);

    auto *keys = new KeyboardCommands(window);
    QList<QWidget *> order{picture, link, btnChiudi};
    if (first)
        order.prepend(first);
    keys->setTabOrder(order);
    keys->setShortcut(btnChiudi, Qt::Key_Escape);
}
