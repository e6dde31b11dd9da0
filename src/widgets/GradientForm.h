#pragma once

#include <QColor>
#include <QDialog>
#include <QWidget>

// The look every window shares: a vertical gradient behind the controls,
// which lie in one fixed-size container (the form's panContainer) kept
// centred in the window.
class GradientBackground
{
public:
    GradientBackground(const QColor &top, const QColor &bottom) : m_top(top), m_bottom(bottom) {}

    void setContainer(QWidget *window, QWidget *container);
    void paint(QWidget *window) const;
    void centreContainer(const QWidget *window) const;

private:
    QColor m_top;
    QColor m_bottom;
    QWidget *m_container = nullptr;
};

// A long-lived screen.
class GradientForm : public QWidget
{
    Q_OBJECT

public:
    GradientForm(const QColor &top, const QColor &bottom, QWidget *parent = nullptr);

protected:
    // What the window does each time the program shows it (centring, a
    // fresh list, the first field focused). A restore from minimised is a
    // spontaneous show and runs none of it.
    virtual void FormShow() {}

    void setContainer(QWidget *container) { m_background.setContainer(this, container); }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    GradientBackground m_background;
};

// A window opened modally over a screen, created for each opening. Enter
// presses only the button that has the focus: no button is the window's
// default.
class GradientDialog : public QDialog
{
    Q_OBJECT

public:
    GradientDialog(const QColor &top, const QColor &bottom, QWidget *parent = nullptr);

protected:
    // As GradientForm's: once per opening, not on a restore from minimised.
    virtual void FormShow() {}

    void setContainer(QWidget *container) { m_background.setContainer(this, container); }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    GradientBackground m_background;
};
