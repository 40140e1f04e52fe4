#pragma once
// The freight box "НАВЛО" of the order documents (the request to a carrier,
// the confirmation and the contract with a client): currency, rate and the
// amount in it, the net freight in the national currency with its VAT and
// gross, the payment term with its kind of days, and the arrangements printed
// under the price.
//
//   Freight = new TFreightBox(dm, *Binder, [this] { return DataSet(); }, "RFQ_DATE", body);
//   Freight->SetDayKinds(vocabulary.dayKinds);
//   Freight->DocumentLoaded();                 // on every row the editor shows
//   Freight->DocumentDateChanged(eDate, ...);  // when the date field changes
//
// Its rules: keys limited to digits and a point (money with two decimals at
// most); the national boxes and the rate name the national currency of the
// document's date (leva before the euro changeover, euro from it; a document
// without a date yet: today's); entering a national box with a currency
// amount and a rate makes the national freight from them (a currency that is
// itself the national one takes its amount as it is, without a rate);
// entering the rate box with a currency and no rate proposes the rate stored
// for that currency on the date's side of the changeover (for the lev or the
// euro chosen as a foreign currency, the fixed rate when none is stored);
// leaving it stores
// the rate used, for every workstation. A rate of 0, or one typed for the
// national currency itself, is refused: the message, the focus back in the
// box, nothing computed from it and nothing stored.

#include <QDate>
#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TDataSet;
class TFieldBinder;
class TLookupComboBox;
class TMasterDataDM;

class TFreightBox : public QGroupBox
{
    Q_OBJECT
public:
    TFreightBox(TMasterDataDM &dm, TFieldBinder &binder, std::function<TDataSet *()> record,
                const QString &dateField, QWidget *parent);

    // The texts of the kinds of days (keys 1, 2) in the document's language.
    void SetDayKinds(const QStringList &kinds);

    // Entering PRICE, PRICE_VAT or PRICE_TOTAL.
    void LevaEnter();
    void RateEnter();
    void RateExit();

    // The document's date (null when it has none yet).
    QDate DocumentDate() const;
    // The editor shows a row: its date is the one moves are measured from,
    // and the captions follow it.
    void DocumentLoaded();
    // The date field changed. A move across the changeover while a freight is
    // entered, or hasOtherMoney answers true (priced rows, expected entries),
    // is refused with the message, the date put back and the focus in
    // dateEdit; answers false then.
    bool DocumentDateChanged(QWidget *dateEdit, const std::function<bool()> &hasOtherMoney);
    // Why the rate of the record cannot stand (empty when it can, or when no
    // rate is typed).
    QString RateProblem() const;
    // RateProblem shown and the focus in the rate box; false when refused.
    bool CheckRate();

    QLabel *lblRate = nullptr, *lblNet = nullptr, *lblGross = nullptr;

    TLookupComboBox *cbCurrency = nullptr;
    QLineEdit *eCurrencyValue = nullptr, *eCurrencyPayPrice = nullptr, *ePrice = nullptr, *ePriceVat = nullptr,
              *ePriceTotal = nullptr, *ePriceDays = nullptr;
    QCheckBox *chkWithVat = nullptr;
    QComboBox *cbDaysType = nullptr;
    QPlainTextEdit *mArrangements = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refused(QWidget *box);
    void ShowCurrency();
    QString CurrencyCode(const QVariant &currency) const;

    TMasterDataDM &FDm;
    TFieldBinder &FBinder;
    std::function<TDataSet *()> FRecord;
    QString FDateField;
    QDate FAcceptedDate;
    bool FRestoringDate = false;
};
