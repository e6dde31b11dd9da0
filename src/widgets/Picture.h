#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QSvgRenderer;

// A picture drawn from an SVG resource, scaled to the widget's box.
class Picture : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource)

public:
    explicit Picture(QWidget *parent = nullptr);
    QString source() const { return m_source; }
    void setSource(const QString &source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_source;
    QSvgRenderer *m_renderer;
};

// A clickable picture: a button whose face is an SVG resource. Being a
// button it is reachable by assistive technology, which reads its
// accessible name and description.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource)

public:
    explicit PictureButton(QWidget *parent = nullptr);
    QString source() const { return m_source; }
    void setSource(const QString &source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_source;
    QSvgRenderer *m_renderer;
};
