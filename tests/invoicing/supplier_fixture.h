#pragma once
// The invoice fixture's requests and loads (invoice_fixture.h), made whole
// for the invoices the company receives:
//
//   request 10 (older model, carrier 1, Bulgarian, 2000.00) and request 20
//   (made in this program, carrier 2, foreign, 1500.00); carrier 2 is
//   "Spedition GmbH";
//   charges: load 1000 has LOAD_CHARGES rows (100 + 50.5 and 20 + Null ...
//   = 180.50) and also an RFQ_EXPENSES row that the older rows win over;
//   load 1001 has neither; load 2000 has two deal expenses of different
//   sides (120.00 + 30.25 = 150.25); load 2001 has one (99.99).

#include "invoice_fixture.h"

#include "framework/forms/baseform.h"
#include "masterdata/shared_ops.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <utility>
#include <vector>

// The text fields of a window a user can reach (those inside date and
// lookup boxes too).
inline QList<QLineEdit *> ReachableEdits(QWidget *form)
{
    QList<QLineEdit *> edits;
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        if (e->isVisibleTo(form) && e->isEnabled() && e->focusPolicy() != Qt::NoFocus)
            edits << e;
    return edits;
}

// Puts the window inside host (an active window that stays), the keyboard
// in the field with a character typed there: the window then goes while
// the field still has the focus, as when the window system tells of the
// deactivation only after the window is gone.
inline void FocusIn(QWidget &host, QWidget *form, QWidget *field)
{
    ASSERT_NE(field, nullptr);
    form->setParent(&host, Qt::Widget);
    form->show();
    if (!host.isVisible()) {
        host.show();
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
    QTest::keyClicks(field, QStringLiteral("1"));
}

// Records the change notices that reach a list's owner window.
class TNoticeSink : public TfrmBaseForm
{
public:
    using TfrmBaseForm::TfrmBaseForm;
    std::vector<std::pair<int, int>> received;

protected:
    void FormNotify(QObject *, int action, int kind) override { received.emplace_back(action, kind); }
};

class SupplierFixture : public InvoiceFixture
{
protected:
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        SeedSupplier(dm);
    }

    int Count(const QString &sql) { return dm.QueryInteger(sql); }
    double Float(const QString &sql) { return dm.QueryFloat(sql); }

public:
    // The rows above the invoice fixture's, the lookups open.
    static void SeedSupplier(TMasterDataDM &dm)
    {
        const char *const rows[] = {
            "insert into KARVONELS (ID, NAME, COUNTRY, CITY, ADDRESS, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
            "values (2, 'Spedition GmbH', 2, 2, 'Ring 5', 2, 1)",
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS) "
            "values (10, 110, '2026-03-02', 1, 1, 1, 2000, 1)",
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS) "
            "values (20, 120, '2026-03-03', 2, 1, 1, 1500, 1)",
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS) "
            "values (21, 121, '2026-03-04', 1, 3, 3, 700, 1)",
            "insert into LOAD_CHARGES (ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, MO, STORAGE, TPO, VT, OTHER, FK) "
            "values (1, 10, 201, 1000, 100, 50.5, null, null, null, null)",
            "insert into LOAD_CHARGES (ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, MO, STORAGE, TPO, VT, OTHER, FK) "
            "values (2, 10, 201, 1000, null, null, 10, 5, 5, 10)",
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
            "values (1, 1000, 1, 1, 500, 1, 500)",
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
            "values (2, 2000, 1, 1, 100, 1, 120)",
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
            "values (3, 2000, 2, 1, 30.25, 1, 30.25)",
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
            "values (4, 2001, 3, 1, 99.99, 1, 99.99)",
            "update RFQ_LOADS set LOAD_NUMBER = ID - 999, LOAD_DIMENSIONS = '2x3', LOAD_VOLUME = 12.5, "
            "LOAD_PACKAGE = 4",
        };
        for (const char *sql : rows)
            dm.ExecSQL(QString::fromUtf8(sql));
        dm.IBTransaction.CommitRetaining();
        dm.qRFQ.OnCalcFields = [](TDataSet &q) { CalcRfqFields(q); };
        for (TDataSet *q : {&dm.qRFQ, &dm.qKarvonels, &dm.qCurrencies, &dm.qClients})
            dm.RefreshDataSet(*q);
    }
};
