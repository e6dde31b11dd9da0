#pragma once

#include "storage/Backup.h"
#include "widgets/GradientForm.h"

#include <memory>

namespace Ui {
class TfrmCopie;
class TfrmRipristina;
} // namespace Ui

class QTreeWidgetItem;

// The backups of the program folder's diaries: where they go, when the last
// one was made and the room they take; a copy made at once, a diary brought
// back from one, and the choice of their folder (or the default one again).
class TfrmCopie : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmCopie(QWidget *parent = nullptr);
    ~TfrmCopie() override;

    // Whether a diary was brought back while the window was open.
    bool Restored() const { return m_restored; }

protected:
    void FormShow() override;

private:
    void ShowState();
    void btnCopiaClick();
    void btnRipristinaClick();
    void btnScegliClick();
    void btnPredefinitaClick();
    void Choose(const QString &folder);

    std::unique_ptr<Ui::TfrmCopie> ui;
    bool m_restored = false;
};

// The sets of the backup folder, newest first, each with its diaries and
// their pages; the chosen diary comes back under a new name, once its copy
// matched the set's list. An encrypted diary whose key the current password
// no longer opens asks for the password of the copy's time.
class TfrmRipristina : public GradientDialog
{
    Q_OBJECT

public:
    explicit TfrmRipristina(const QList<Backup::Set> &sets, QWidget *parent = nullptr);
    ~TfrmRipristina() override;

    // The name the diary came back under; empty when none did.
    QString RestoredName() const { return m_restoredName; }

protected:
    void FormShow() override;

private:
    void btnRipristinaClick();
    // Wraps a restored diary's key under the current password; false when
    // the user gave up (the diary then stays, and does not open).
    bool RewrapKey(const Backup::Restored &restored);

    std::unique_ptr<Ui::TfrmRipristina> ui;
    QList<Backup::Set> m_sets;
    QString m_restoredName;
};
