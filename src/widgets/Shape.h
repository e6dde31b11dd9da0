#pragma once

#include <QColor>
#include <QWidget>

// A rectangle of the forms' backdrops and frames: a solid fill, or a
// vertical gradient from the fill to gradientEnd, with an optional border,
// itself solid or shading from border to borderEnd (the focus frames'
// outline goes from yellow to white).
class Shape : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor fill READ fill WRITE setFill)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd WRITE setGradientEnd)
    Q_PROPERTY(QColor border READ border WRITE setBorder)
    Q_PROPERTY(QColor borderEnd READ borderEnd WRITE setBorderEnd)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)

public:
    explicit Shape(QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor &c);
    QColor gradientEnd() const { return m_gradientEnd; }
    void setGradientEnd(const QColor &c);
    QColor border() const { return m_border; }
    void setBorder(const QColor &c);
    QColor borderEnd() const { return m_borderEnd; }
    void setBorderEnd(const QColor &c);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_gradientEnd;
    QColor m_border;
    QColor m_borderEnd;
    int m_borderWidth = 1;
};
