#pragma once

#include "storage/Page.h"
#include "storage/ReservedCipher.h"
#include "widgets/GradientForm.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace Ui {
class TfrmDiario;
}
class SummaryListDialog;

// The page editor of one open diary: shows, browses, creates and saves its
// pages, and hides the reserved text behind the access password.
class TfrmDiario : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmDiario(QWidget *parent = nullptr);
    ~TfrmDiario() override;

    // Shows the editor for a diary: the path of its archive and its name.
    void ShowDiary(const QString &archivePath, const QString &diaryName);

    // Shows a page and its record number; everything else stays as it is.
    // The page's stored reserved-text field, when it carries one, is what a
    // save writes back while the text is not edited.
    void ShowPage(const Page &page, int recordNumber);
    void ShowPage(const TScheda &record, int recordNumber);
    // Clears the editor for a new page; author and place are kept.
    void PreparaNuovaScheda();

    QString ArchivePath() const { return m_archivePath; }
    QString DiaryName() const;
    // The record number shown, empty for a new page not yet saved.
    QString RecordNumberText() const;
    bool ReservedTextHidden() const;
    // The page as shown, texts as typed; an unedited reserved text carries
    // its stored field.
    Page ShownPage() const;
    // Whether the diary shown keeps its reserved texts encrypted.
    bool Encrypted() const { return m_encrypted; }

signals:
    // The editor closed (its defaults are written): back to the hub.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow() override;
    void cmdSalvaClick();
    void browse(BrowseCommand command);
    void cmdTrovaClick();
    void cmdNonPagatiClick();
    void cmdExcelClick();
    void cmdAnteprimaClick();
    void cmdStampaClick();
    void OpenList(SummaryListDialog &list);
    void btnNascondiClick();
    void cmdOKClick();
    void setReservedTextHidden(bool hidden);
    bool reservedTextEdited() const;
    QString reservedText() const;
    void setReservedText(const QByteArray &storedField, int recordNumber);
    bool unlockKey(const QString &typed);
    qsizetype reservedTextLimit() const;
    void setupStatusHints();
    void setupKeyboard();

    std::unique_ptr<Ui::TfrmDiario> ui;
    QString m_archivePath;
    // The reserved-text field as stored, all its bytes, written back as it
    // is while the user has not edited the text (an encrypted text never
    // unlocked included); empty for a new page.
    QByteArray m_storedField;
    // The text that field holds, as stored bytes: decrypted when the diary is
    // encrypted and unlocked, empty while locked or when it does not open.
    QByteArray m_storedText;
    QString m_shownReservedText;
    bool m_encrypted = false;
    // The diary's data key, from the unlock until the editor leaves the
    // diary; wiped when it goes.
    std::optional<DataKey> m_key;
};
