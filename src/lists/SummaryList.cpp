#include "lists/SummaryList.h"

#include "lists/ListFilter.h"
#include "lists/SummaryListModel.h"
#include "platform/MessageDlg.h"
#include "widgets/FormBehaviours.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>

namespace {

// Rows as wide as the list's item width, as tall as their text.
class FixedWidthDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(SummaryList::ItemWidth, QStyledItemDelegate::sizeHint(option, index).height());
    }
};

} // namespace

SummaryList::SummaryList(QListView *lstRecords, QLineEdit *txtTrova, QAbstractButton *btnTrova, QWidget *window)
    : QObject(window), m_view(lstRecords), m_txtTrova(txtTrova), m_window(window), m_model(new SummaryListModel(this))
{
    // Every row has the height of the first: a long list is laid out at once
    // and scrolls smoothly.
    m_view->setUniformItemSizes(true);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new FixedWidthDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setLayoutMode(QListView::SinglePass);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    new EnterMovesTo(txtTrova, btnTrova, this);
    connect(btnTrova, &QAbstractButton::clicked, this, &SummaryList::btnTrovaClick);
}

void SummaryList::setLines(SummaryLines lines)
{
    m_model->setLines(std::move(lines));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void SummaryList::clear()
{
    m_model->clear();
}

int SummaryList::count() const
{
    return m_model->rowCount();
}

QStringList SummaryList::Lines() const
{
    return m_model->Lines();
}

int SummaryList::selectedRow() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

std::optional<QString> SummaryList::selectedLine() const
{
    const int row = selectedRow();
    if (row < 0)
        return std::nullopt;
    return m_model->summaryLines().at(row);
}

void SummaryList::resetFilter()
{
    m_remembered.clear();
    m_txtTrova->clear();
}

void SummaryList::btnTrovaClick()
{
    const ListFilterStep step =
        StepListFilter(m_model->summaryLines(), selectedRow(), m_txtTrova->text(), m_remembered);
    if (step.emptyList) {
        MessageDlg::plain(QStringLiteral("Ricerca non applicabile: la lista non contiene nessuna voce."), m_window);
        return;
    }
    // Selected outright: the view's own rule would depend on how Trova was
    // pressed (a key leaves the selection as it was).
    const QModelIndex index = m_model->index(step.row);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index);
    m_remembered = step.remembered;
}

bool SummaryList::eventFilter(QObject *watched, QEvent *event)
{
    // Taken before the list sees it: the line the user double-clicked was
    // selected by the first click, and the list must not act on it further.
    // The type is tested first: the viewport also sends events while the
    // list is being destroyed, when the list may no longer be asked for it.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_view->viewport()) {
        emit recallAsked();
        return true;
    }
    // Enter is the keyboard's double click, on a selected line only; it
    // presses nothing else. Taken here rather than from the view's
    // activated(), which some desktops emit on a single click, and which
    // follows the current line even when none is selected.
    if (IsEnterKey(event) && watched == m_view) {
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat() && selectedRow() >= 0)
            emit recallAsked();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
