#pragma once
// Small pieces the screens of the received invoices share: the tint of a
// required field, a grid column, the focus of a field, a step guarded by
// the application's error box, a modal run that tests can replace.

#include "framework/lists/data_grid.h"

#include <QString>

#include <functional>

class QDialog;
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

// The date columns' format.
inline const QString DateFormat = QStringLiteral("dd'/'mm'/'yyyy");

}  // namespace invoicing::parts
