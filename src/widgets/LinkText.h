#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

class QDialog;

// A clickable text of the help, information and credits windows: underlined,
// dark blue at rest and orange while a mouse button is held down on it or on
// a picture that opens the same link. Being a button it is reachable by
// assistive technology, which reads its text.
class LinkText : public QAbstractButton
{
    Q_OBJECT

public:
    static inline const QColor RestColour{0x00, 0x00, 0x8B};    // dark blue
    static inline const QColor PressedColour{0xFF, 0xA5, 0x00}; // orange

    explicit LinkText(QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

    // Presses and releases of any mouse button on the picture colour this
    // link as they do the link itself; its clicks are the picture's own.
    void followPressesOf(QWidget *picture);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour = RestColour;
};

// What the help, information and credits windows share: a link and the
// picture beside it both hand `target()` to the desktop, the link going
// back to its rest colour first; Chiudi (or Escape) closes the window.
// Tab visits `first` (if any), the picture, the link, then Chiudi. The
// link is sized to the text it holds when this is called.
void SetUpLinkWindow(QDialog *window, LinkText *link, QAbstractButton *picture, QAbstractButton *btnChiudi,
                     std::function<QString()> target, QWidget *first = nullptr);
