#pragma once

#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmApriArchivio;
}

// The catalogue of diaries: lists the archives of the program folder (an
// encrypted one marked with a padlock), opens the chosen diary in the page
// editor, deletes it for good, or converts it: encrypts a diary in the
// clear, decrypts an encrypted one once the access password is typed again.
class TfrmApriArchivio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmApriArchivio(QWidget *parent = nullptr);
    ~TfrmApriArchivio() override;

    // What the next close leads to: the editor with the chosen diary, or
    // the hub.
    bool OpensEditorOnClose() const { return m_closeTo == CloseTo::Editor; }
    // The archive of the diary chosen to open or delete; empty when none.
    QString ChosenArchivePath() const { return m_chosenPath; }

signals:
    // A diary was chosen: its archive path and its name.
    void diaryChosen(const QString &archivePath, const QString &diaryName);
    // The screen closed without opening a diary.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class CloseTo { Hub, Editor };

    void FormShow() override;
    void btnApriClick();
    void btnEliminaClick();
    void btnConvertiClick();
    // The backups: where they go, one made now, a diary brought back.
    void btnCopieClick();
    // Runs a conversion under a progress dialog; false when the user stopped
    // it (then nothing changed).
    bool RunConversion(const QString &archivePath, bool encrypt);

    void BuildList();
    // The listed file name of the selected entry, or empty with the
    // command's warning when there is none to act on.
    QString SelectedEntry(const QString &noSelectionWarning);
    QString ArchivePathOf(const QString &entry) const;
    // Warns, and lists the diaries anew, when the program does not open the
    // diary (see ArchiveRefusal).
    bool Refused(const QString &archivePath);

    std::unique_ptr<Ui::TfrmApriArchivio> ui;
    CloseTo m_closeTo = CloseTo::Hub;
    QString m_chosenPath;
    QString m_chosenEntry;
};
