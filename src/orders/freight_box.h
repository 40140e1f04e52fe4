#pragma once
// The freight box "НАВЛО" of the order documents (the request to a carrier,
// the confirmation and the contract with a client): currency, rate and the
// amount in it, the net freight in leva with its VAT and gross, the payment
// term with its kind of days, and the arrangements printed under the price.
//
//   Freight = new TFreightBox(dm, *Binder, [this] { return DataSet(); }, body);
//   Freight->SetDayKinds(vocabulary.dayKinds);
//
// Its rules: keys limited to digits and a point (money with two decimals at
// most); entering a leva box with a currency amount and a rate makes the
// leva freight from them; entering the rate box with a currency and no rate
// proposes the rate stored for that currency; leaving it stores the rate
// used, for every workstation.

#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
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
    TFreightBox(TMasterDataDM &dm, TFieldBinder &binder, std::function<TDataSet *()> record, QWidget *parent);

    // The texts of the kinds of days (keys 1, 2) in the document's language.
    void SetDayKinds(const QStringList &kinds);

    // Entering PRICE, PRICE_VAT or PRICE_TOTAL.
    void LevaEnter();
    void RateEnter();
    void RateExit();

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

    TMasterDataDM &FDm;
    TFieldBinder &FBinder;
    std::function<TDataSet *()> FRecord;
};
