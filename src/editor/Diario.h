#pragma once

#include "platform/GradientForm.h"
#include "storage/Page.h"

#include <memory>

class QLineEdit;

namespace Ui {
class TfrmDiario;
}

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

    QString ArchivePath() const { return lblFile; }
    QString DiaryName() const;
    // The record number shown, empty for a new page not yet saved.
    QString RecordNumberText() const;
    bool ReservedTextHidden() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void cmdNuovoClick();
    void cmdSalvaClick();
    void browse(BrowseCommand command);
    Page shownPage() const;
    void cmdAnteprimaClick();
    void cmdStampaClick();
    void btnNascondiClick();
    void cmdOKClick();
    void updateOkButton();
    void setReservedTextHidden(bool hidden);
    QString reservedText() const;
    void setReservedText(const QString &archiveText);
    void setupStatusHints();

    std::unique_ptr<Ui::TfrmDiario> ui;
    QString lblFile;           // archive path of the open diary
    QList<QLineEdit *> m_ring; // the Enter ring of the one-line page fields
};
