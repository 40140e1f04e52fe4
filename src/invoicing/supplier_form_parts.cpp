/*
 * Helpers for the received-invoice screens: widget tinting, grid columns, focus, error guarding, a
 * payment check and a modal run that can be replaced. TintRequired and FocusField both reach the
 * inner line edit of a lookup combo or date edit, so callers can pass the composite widget itself.
 * CheckedPayment shows its own refusal message and moves the focus, so its callers only need to
 * test the optional result.
 */
#include "invoicing/supplier_form_parts.h"

#include "framework/forms/application.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "invoicing/invoice_rules.h"
#include "invoicing/supplier_invoice_rules.h"

#include <QDialog>
#include <QRegularExpressionValidator>
#include <QLineEdit>
#include <QPalette>

namespace invoicing::parts {

void TintRequired(QWidget *w)
{
    // The palette of a composite widget does not colour its text area, so the inner line edit is
    // the one that gets tinted.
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
    // Every column added here is read-only, whatever the caller passes.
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
        // Every exception is caught, including non-standard ones, and handed on as an exception
        // pointer to the shared handler.
        HandleException(std::current_exception());
    }
}

std::optional<double> CheckedPayment(TDateEdit *date, QLineEdit *sum, double remaining)
{
    if (!date->Date().isValid()) {
        CyrMessageDlg(PaymentDateText, mtError, {mbOK});
        FocusField(date);
        return std::nullopt;
    }
    const QString text = sum->text().trimmed();
    const auto typed = ParseNumber(text);
    // An amount that rounds to 0 cents, such as 0.004, is refused in the same way as an empty or
    // non-numeric box.
    if (text.isEmpty() || !typed || MoneyCents(*typed) <= 0) {
        CyrMessageDlg(PaymentSumText, mtError, {mbOK});
        FocusField(sum);
        return std::nullopt;
    }
    const TClampedPayment c = ClampPayment(*typed, remaining);
    // When ClampPayment reports a cut, the box is rewritten so that what the user sees matches the
    // amount returned.
    if (c.cut) {
        CyrMessageDlg(Format(PaymentCutText, remaining), mtInformation, {mbOK});
        sum->setText(FormatMoney(c.amount));
    }
    return c.amount;
}

QLineEdit *MoneyEdit(QWidget *parent, const char *name, int decimals)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(130);
    // The validator must match the whole text. With decimals 2, "12.5", "12." and ".5" pass, while
    // "12.345" and "-3" cannot be typed. The validator is parented to the edit and is deleted with
    // it.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]{0,%1}").arg(decimals)), e));
    return e;
}

int RunModal(QDialog *dialog, const std::function<int(QDialog *)> &run)
{
    // When run is empty, exec() is used, so a test can supply run in place of a real modal loop.
    return run ? run(dialog) : dialog->exec();
}

}  // namespace invoicing::parts
