#pragma once

#include "lists/SummaryListDialog.h"

#include <QString>

#include <memory>

// The title of the window and of its printed summary.
inline const QString TitoloRiepilogoSegnalati = QStringLiteral("Elenco pagine da completare");

namespace Ui {
class TfrmSegnalati;
}

// The pages of the open diary still to complete, one summary line each
// (see SummaryListDialog), read afresh each time the window shows. A
// double click recalls a page whoever opened it. When another copy of the
// program holds the diary, or it is gone, the window says so over an empty
// list; other read failures keep, silently, the lines read until then.
class TfrmSegnalati : public SummaryListDialog
{
    Q_OBJECT

public:
    TfrmSegnalati(const QString &archivePath, QWidget *parent = nullptr);
    ~TfrmSegnalati() override;

protected:
    void FormShow() override;

private:
    std::unique_ptr<Ui::TfrmSegnalati> ui;
};
