#pragma once

#include <QPlainTextEdit>

#include <functional>

// A multi-line edit whose text may take at most a number of bytes once
// stored, as a function of the caller measures them (line breaks stored as
// CR LF count two). The limit refuses what would exceed it and never
// removes text that is already there: a typed key that does not fit is
// refused, a paste or drop is cut to what fits; the rest of the text and
// the undo history stay as they are.
class LimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using StoredSize = std::function<qsizetype(const QString &text)>;

    explicit LimitedTextEdit(QWidget *parent = nullptr);

    void setLimit(qsizetype maxStoredBytes, StoredSize storedSize);

    // The text with its line breaks as '\n' and every character as typed
    // (toPlainText() would turn a no-break space into a blank).
    QString exactText() const;
    // The room left for an insertion that replaces the selection.
    qsizetype room() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString fitting(const QString &text) const;

    qsizetype m_limit = -1;
    StoredSize m_storedSize;
};
