#pragma once
// What the invoice editors share on screen: the tint of a required field
// (8 % green mixed into the window colour).

#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace invoicing {

inline QColor RequiredTint(const QWidget *w)
{
    const QColor base = w->palette().color(QPalette::Window);
    const QColor green(0, 255, 0);
    return QColor(int(base.red() * 0.92 + green.red() * 0.08), int(base.green() * 0.92 + green.green() * 0.08),
                  int(base.blue() * 0.92 + green.blue() * 0.08));
}

inline void TintRequired(QWidget *w)
{
    QWidget *target = w;
    if (auto *l = qobject_cast<TLookupComboBox *>(w))
        target = l->LineEdit();
    else if (auto *d = qobject_cast<TDateEdit *>(w))
        target = d->LineEdit();
    QPalette p = target->palette();
    p.setColor(QPalette::Base, RequiredTint(target));
    target->setPalette(p);
}

}  // namespace invoicing
