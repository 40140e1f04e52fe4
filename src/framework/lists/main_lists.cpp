/*
 * Opens a dataset in the plain list window as a modal dialog, either to browse it or to pick one
 * row. The window is made as a child form of the owner with a settings section when the owner has
 * settings, and it is deleted when exec returns. Picking passes its request and answer through
 * named global values under "LIST_FORM::". All of these values are dropped afterwards, whether or
 * not the list read them.
 */
#include "framework/lists/main_lists.h"

#include "framework/forms/globalvalues.h"
#include "framework/lists/list_form.h"
#include "framework/settings/settings.h"

#include <QToolButton>

#include <memory>

namespace {
// TakeGlobalValue returns this when no selection was stored, so finding it means nothing was
// picked.
const QString EmptySelection = QStringLiteral("-EMPTY-");
const QString ListFormName = QStringLiteral("LIST_FORM");

// The window is deleted when exec returns, and also if exec throws.
void RunModal(TfrmList *list)
{
    std::unique_ptr<TfrmList> owned(list);
    list->exec();
}
} // namespace

TfrmList *CreateDatasetList(TfrmBaseForm *owner, TDataSet *dataSet, const QString &caption,
                            const QString &section)
{
    // The settings node stays empty when there is no owner or the owner has no settings. Without
    // an owner the window has no parent.
    std::unique_ptr<TXMLSettings> node;
    if (owner && owner->HasSettings())
        node = owner->Settings()->OpenSection(section);
    TfrmList *list = owner ? owner->CreateChildFormIn<TfrmList>(std::move(node)) : new TfrmList(nullptr);
    list->setWindowTitle(caption);
    list->BaseCaption = caption;
    list->SetDataSet(dataSet);
    return list;
}

void ShowDatasetList(TfrmBaseForm *owner, TDataSet *dataSet, const QString &caption, const QString &section,
                     const std::function<void(TfrmList *)> &prepare)
{
    TfrmList *list = CreateDatasetList(owner, dataSet, caption, section);
    if (prepare)
        prepare(list);
    RunModal(list);
}

bool PickFromDatasetList(TfrmBaseForm *owner, TDataSet *dataSet, const QString &caption, QVariant &key,
                         const QString &section, const std::function<void(TfrmList *)> &prepare)
{
    // The request values are in place before the window is made and shown.
    PutGlobalValue(ListFormName + QStringLiteral("::SHOWCMD"), QStringLiteral("POS"));
    PutGlobalValue(ListFormName + QStringLiteral("::KEY"), key);
    PutGlobalValue(ListFormName + QStringLiteral("::RETURN_SELECTION"), QStringLiteral("1"));
    TfrmList *list = nullptr;
    // If making or preparing the window throws, the window is freed, the request values are
    // dropped and the exception is passed on; deleting a list that was never made does nothing.
    try {
        list = CreateDatasetList(owner, dataSet, caption, section);
        if (prepare)
            prepare(list);
    } catch (...) {
        delete list;
        DropGlobalValues(ListFormName);
        throw;
    }
    RunModal(list);
    const QVariant selection = TakeGlobalValue(ListFormName + QStringLiteral("::SELECTION"), EmptySelection);
    // A request the list never read does not reach the next one.
    DropGlobalValues(ListFormName);
    // Only a string equal to the marker means nothing was picked, so a key of another type is
    // always returned.
    if (selection.typeId() == QMetaType::QString && selection.toString() == EmptySelection)
        return false;
    key = selection;
    return true;
}

void ShowReferenceList(TfrmBaseForm *owner, TDataSet *dataSet, const QString &caption, const QString &section,
                       const std::function<void(TfrmList *)> &prepare)
{
    // prepare is captured by reference, which holds because ShowDatasetList calls the lambda
    // before returning. The caller's prepare runs after the buttons are hidden, so it can adjust
    // them again.
    ShowDatasetList(owner, dataSet, caption, section, [&prepare](TfrmList *list) {
        list->HasLists = false;
        list->CanFind = false;
        list->CanFilter = false;
        for (QToolButton *b : {list->btnLists, list->btnFind, list->btnFindNext, list->btnFilter, list->btnFilter_Remove})
            if (b)
                b->hide();
        if (prepare)
            prepare(list);
    });
}
