#pragma once

#include "platform/GradientForm.h"

#include <memory>

class QListWidgetItem;

namespace Ui {
class TfrmApriArchivio;
}

// The catalogue of diaries: lists the archives of the program folder, opens
// the chosen diary in the page editor or deletes it for good.
class TfrmApriArchivio : public GradientForm
{
    Q_OBJECT

public:
    explicit TfrmApriArchivio(QWidget *parent = nullptr);
    ~TfrmApriArchivio() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void btnApriClick();
    void btnEliminaClick();
    void btnAnnullaClick();
    void imgGuidaClick();

    void BuildList();
    // The selected entry, or null; the warning of the command when there is
    // none to act on.
    QListWidgetItem *SelectedEntry(const QString &noSelectionWarning);
    QString ArchivePathOf(const QListWidgetItem *entry) const;

    std::unique_ptr<Ui::TfrmApriArchivio> ui;
};
