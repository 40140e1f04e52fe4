#pragma once
// Small pieces the screens of the received invoices share: the tint of a
// required field, a grid column, the focus of a field, a step guarded by
// the application's error box, a modal run that tests can replace.

#include "framework/lists/data_grid.h"

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QLineEdit;
class TDateEdit;
class QWidget;

namespace invoicing::parts {

// Tints the field's editing area as required: the window colour blended
// 8 % towards green.
void TintRequired(QWidget *w);
// Adds a column; with listSource the cell shows listField of the row whose
// ID is the value.
void AddColumn(TDataGrid *grid, const QString &field, const QString &title, int width,
               const QString &format = QString(), TDataSet *listSource = nullptr,
               const QString &listField = QString());
// Focuses the field (the text box of a lookup or date box).
void FocusField(QWidget *w);
// Runs step; an error reaches the application's error box.
void Guard(const std::function<void()> &step);
// Shows the dialog modally through run when given, else exec().
int RunModal(QDialog *dialog, const std::function<int(QDialog *)> &run);

// The checks of a payment dialog: a date ("Моля, попълнете дата на
// плащане!"), an amount above 0 ("Моля, попълнете сума!"), each an error
// that focuses its box; an amount above what is left in cents is cut to it
// with "Попълнената сума за плащане не може да надвишава %.2f!" and the box
// shows the cut amount. Answers the amount to store, nullopt when refused.
std::optional<double> CheckedPayment(TDateEdit *date, QLineEdit *sum, double remaining);
// The box of a payment or due amount: digits and one "." with at most
// decimals decimals.
QLineEdit *MoneyEdit(QWidget *parent, const char *name, int decimals = 2);

// The date columns' format.
inline const QString DateFormat = QStringLiteral("dd'/'mm'/'yyyy");

}  // namespace invoicing::parts
