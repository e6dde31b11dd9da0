#pragma once

#include "storage/Page.h"
#include "widgets/GradientForm.h"

#include <QByteArray>
#include <memory>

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
    void ShowPage(const TScheda &record, int recordNumber);
    // Clears the editor for a new page; author and place are kept.
    void PreparaNuovaScheda();

    QString ArchivePath() const { return m_archivePath; }
    QString DiaryName() const;
    // The record number shown, empty for a new page not yet saved.
    QString RecordNumberText() const;
    bool ReservedTextHidden() const;
    // The page as shown, texts as typed.
    Page ShownPage() const;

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
    void setReservedText(QByteArrayView storedBytes);
    void setupStatusHints();
    void setupKeyboard();

    std::unique_ptr<Ui::TfrmDiario> ui;
    QString m_archivePath;
    // The reserved text as stored, written back as it is while the user
    // has not edited it.
    QByteArray m_storedReservedText;
    QString m_shownReservedText;
};
