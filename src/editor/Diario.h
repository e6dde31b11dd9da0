#pragma once

#include "storage/Diary.h"
#include "widgets/GradientForm.h"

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

    // Shows a page of the diary and its record number, its reserved text
    // opened; everything else stays as it is. The page's stored
    // reserved-text field is what a save writes back while the text is not
    // edited.
    void ShowPage(const Page &page, int recordNumber);
    // Clears the editor for a new page; author and place are kept.
    void PreparaNuovaScheda();

    QString ArchivePath() const { return m_diary.path(); }
    QString DiaryName() const;
    // The record number shown, empty for a new page not yet saved.
    QString RecordNumberText() const;
    bool ReservedTextHidden() const;
    // The page as shown, texts as typed; an unedited reserved text carries
    // its stored field.
    Page ShownPage() const;
    // Whether the diary shown keeps its reserved texts encrypted.
    bool Encrypted() const { return m_diary.encrypted(); }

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
    bool reservedTextShownFor(const QString &what);
    void setReservedText(const Page &page);
    bool unlock(const QString &typed);
    void tellDiaryState();
    void setupStatusHints();
    void setupKeyboard();

    std::unique_ptr<Ui::TfrmDiario> ui;
    Diary m_diary;
    // The page shown as it is stored: its reserved text opened, and its
    // stored field, written back as it is while the user has not edited the
    // text (an encrypted text never unlocked included).
    Page m_page;
    // The reserved text as the edit showed it, to tell an edit.
    QString m_shownReservedText;
    bool m_keyMissingTold = false;
    bool m_clearPagesTold = false;
};
