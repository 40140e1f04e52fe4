#include "invoicing/supplier_form_parts.h"

#include "framework/forms/application.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"

#include <QDialog>
#include <QLineEdit>
#include <QPalette>

namespace invoicing::parts {

void TintRequired(QWidget *w)
{
    QWidget *target = w;
    if (auto *l = qobject_cast<TLookupComboBox *>(w))
        target = l->LineEdit();
    else if (auto *d = qobject_cast<TDateEdit *>(w))
        target = d->LineEdit();
    QPalette p = target->palette();
    p.setColor(QPalette::Base, BlendColor(target->palette().color(QPalette::Window), QColor(0, 255, 0), 0.08));
    target->setPalette(p);
}

void AddColumn(TDataGrid *grid, const QString &field, const QString &title, int width, const QString &format,
               TDataSet *listSource, const QString &listField)
{
    TGridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    c.DisplayFormat = format;
    c.ReadOnly = true;
    if (listSource) {
        c.ListSource = listSource;
        c.ListField = listField;
    }
    grid->AddColumn(c);
}

void FocusField(QWidget *w)
{
    if (auto *l = qobject_cast<TLookupComboBox *>(w))
        l->LineEdit()->setFocus();
    else if (auto *d = qobject_cast<TDateEdit *>(w))
        d->LineEdit()->setFocus();
    else
        w->setFocus();
}

void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

int RunModal(QDialog *dialog, const std::function<int(QDialog *)> &run)
{
    return run ? run(dialog) : dialog->exec();
}

}  // namespace invoicing::parts
